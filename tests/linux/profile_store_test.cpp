// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts it back afterwards.
class ScopedEnv {
  public:
    // The old value is copied into a string at once, because a later setenv may invalidate the
    // pointer from getenv. The name is kept only as a pointer and must outlive the object, as the
    // string literals used here do.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Set(value);
    }
    // An empty optional means the variable was not set before, so it is removed again; one that
    // was set but empty comes back as empty.
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    // A null pointer clears the variable, while "" sets it to an empty value. The folder lookup
    // test relies on these being two different states.
    void Set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Takes the overrides of file permissions out of this thread's effective capabilities for its
// lifetime, so that permission bits stop root as they stop everyone else. They stay permitted,
// so they can be put back.
class WithoutPermissionOverrides {
  public:
    // If either system call fails, active_ stays false and the destructor changes nothing. Callers
    // must check Active() before they rely on permission bits.
    WithoutPermissionOverrides() {
        if (syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        // Version 3 of the capability interface spreads the sets over two 32-bit words, so two
        // structures are copied. Both overrides have numbers below 32 and so lie in the first one.
        // Only the effective set is lowered.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutPermissionOverrides() {
        if (active_) {
            syscall(SYS_capset, &header_, saved_);
        }
    }
    bool Active() const { return active_; }

  private:
    // Process id 0 means the calling thread, so other threads keep their capabilities.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// Runs the check in a child process whose user has no passwd entry and hands back what it
// returns: the child maps this user to an unlisted id in a user namespace of its own, or, as
// root, becomes that id. Nothing when neither way is open.
std::optional<std::string> AsUserWithoutPasswdEntry(const std::function<std::string()>& check) {
    constexpr uid_t UNLISTED = 3999999999u;
    // The child ends in _exit and shares no memory with the parent, so its answer travels through
    // this pipe.
    int channel[2];
    if (pipe(channel) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        // This must be read before unshare: in a new user namespace without a mapping, getuid
        // reports the overflow id and no longer the real one.
        const uid_t outer = getuid();
        bool unlisted = false;
        if (unshare(CLONE_NEWUSER) == 0) {
            // The fields are the id inside, the id outside and the length of the range. For user
            // 1000 the line is "3999999999 1000 1", and mapping just one's own id needs no
            // privilege in the parent namespace.
            const std::string map = std::to_string(UNLISTED) + " " + std::to_string(outer) + " 1";
            const int fd = open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC);
            unlisted = fd >= 0 && write(fd, map.data(), map.size()) == ssize_t(map.size());
            close(fd);
        } else if (outer == 0) {
            unlisted = setuid(UNLISTED) == 0;
        }
        // The "ran " prefix tells a check that returned an empty string from one that never ran:
        // the first sends "ran ", the second sends nothing. The getpwuid call confirms that the id
        // really has no entry.
        const std::string result =
            unlisted && getpwuid(getuid()) == nullptr ? "ran " + check() : std::string();
        const bool sent = write(channel[1], result.data(), result.size()) == ssize_t(result.size());
        // _exit skips exit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise print test output twice.
        _exit(sent ? 0 : 1);
    }
    // While the parent holds its own copy of the write end, read never reports the end of the data
    // and the loop below would not finish.
    close(channel[1]);
    std::string result;
    char buffer[512];
    // Reading comes before waitpid, because a child with more output than the pipe holds would
    // block in write while the parent waited for it to end.
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, size_t(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // This also covers a failed fork: the write end is then closed everywhere, the loop reads
    // nothing, and the negative id gives no result.
    if (child < 0 || result.rfind("ran ", 0) != 0) {
        return std::nullopt;
    }
    return result.substr(4);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Missing parent folders are made first, and an existing file is cut to the new bytes. The stream
// is a temporary, so it is flushed and closed before the function returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The order of a directory listing is unspecified, so callers expecting more than one name must
// sort. The entries "." and ".." do not appear.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// The zero byte in front and the 0xFF at the end would expose storage that treats the value as
// text, for example by stopping at the first zero. The fill character tells one record from
// another.
std::string Record(char fill) {
    std::string bytes(32, fill);
    bytes[0] = '\0';
    bytes[31] = '\xFF';
    return bytes;
}

BOOL Write(const std::string& bytes, const char* app = "Corvane", const char* key = "Options") {
    return WinWriteProfileData(0, app, key, bytes.data(), ULONG(bytes.size()));
}

struct ReadResult {
    BOOL ok;
    ULONG count;
    std::string bytes;
};

// The count goes in as the capacity and comes back as the number of bytes delivered. The substr
// cuts the buffer to that number, so the zero padding behind short values does not reach the
// comparisons.
ReadResult Read(ULONG capacity, const char* app = "Corvane", const char* key = "Options") {
    std::string buffer(capacity, '\0');
    ULONG count = capacity;
    const BOOL ok = WinQueryProfileData(0, app, key, buffer.data(), &count);
    return {ok, count, buffer.substr(0, count)};
}

class ProfileStoreTest : public ::testing::Test {
  protected:
    // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array. The config
    // folder is only named here and not created, which leaves making it to the store or to the
    // test.
    void SetUp() override {
        char pattern[] = "/tmp/corvane-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        config_ = root_ / "config";
        xdg_.Set(config_.c_str());
        home_.Set((root_ / "home").c_str());
    }
    // Some tests take write permission from the settings folder, and its entries could not be
    // deleted until that is given back. Errors are dropped because the folder need not exist in
    // every test.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(config_ / "Corvane", fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
    }

    // This matches the default names of Write and Read, so tests can look at the file behind those
    // calls directly.
    fs::path Value() const { return config_ / "Corvane" / "Options"; }

    fs::path root_;
    fs::path config_;
    // Both variables are cleared as soon as the fixture is built, before SetUp points them into
    // the test's own folder, so the real settings of whoever runs the test stay out of reach. They
    // are restored after TearDown, when the members are destroyed.
    ScopedEnv xdg_{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv home_{"HOME", nullptr};
};

TEST_F(ProfileStoreTest, WritesRawBytesIntoAPrivateFolderAndReadsThemBack) {
    const std::string first = Record('a');
    ASSERT_EQ(Write(first), TRUE);
    EXPECT_EQ(ReadFile(Value()), first);
    EXPECT_EQ(fs::status(config_ / "Corvane").permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string second = Record('b');
    ASSERT_EQ(Write(second), TRUE);
    const ReadResult read = Read(32);
    EXPECT_EQ(read.ok, TRUE);
    EXPECT_EQ(read.count, 32u);
    EXPECT_EQ(read.bytes, second);
    // The temporary file went into the rename; nothing else is left beside the value.
    EXPECT_EQ(FolderEntries(config_ / "Corvane"), std::vector<std::string>{"Options"});
}

// A missing and an empty value deliver the same zero bytes and differ only in the result. With a
// capacity of 32, a value of 33 bytes fails, yet its first 32 bytes are still delivered.
TEST_F(ProfileStoreTest, ReadDeliversAtMostTheCapacityAndRefusesWhatDoesNotFit) {
    const std::string stored = Record('c') + "tail";
    struct Case {
        const char* name;
        std::optional<std::string> value;
        BOOL ok;
        std::string delivered;
    };
    const Case cases[] = {
        {"missing", std::nullopt, FALSE, ""},
        {"empty", std::string(), TRUE, ""},
        {"short", stored.substr(0, 31), TRUE, stored.substr(0, 31)},
        {"exact", stored.substr(0, 32), TRUE, stored.substr(0, 32)},
        {"one over", stored.substr(0, 33), FALSE, stored.substr(0, 32)},
        {"far over", stored, FALSE, stored.substr(0, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the file of the previous case would still be there for a case that makes
        // none.
        fs::remove_all(config_);
        if (c.value) {
            WriteFile(Value(), *c.value);
        }
        const ReadResult read = Read(32);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.bytes, c.delivered);
    }
}

// A missing value fails like the others but leaves the error text empty, so a caller can tell a
// first start from a file that exists and cannot be read.
TEST_F(ProfileStoreTest, ValueThatCannotBeReadIsAFailureThatNamesTheFileAndWhy) {
    const std::string path = Value().string();
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string error;
    };
    const Case cases[] = {
        {"missing", [] {}, ""},
        {"a folder", [&] { fs::create_directories(Value()); }, path + ": not a regular file"},
        // Opening a FIFO for reading waits for a writer unless the open refuses to wait.
        {"a FIFO",
         [&] {
             fs::create_directories(Value().parent_path());
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         path + ": not a regular file"},
        {"a link to itself",
         [&] {
             fs::create_directories(Value().parent_path());
             fs::create_symlink("Options", Value());
         },
         path + ": " + std::strerror(ELOOP)},
        {"a file where the folder belongs", [&] { WriteFile(config_ / "Corvane", "not a folder"); },
         path + ": " + std::strerror(ENOTDIR)},
        // Permission bits hold for root as well once the overrides are out of the thread's set.
        {"no read permission",
         [&] {
             WriteFile(Value(), Record('p'));
             fs::permissions(Value(), fs::perms::none);
         },
         path + ": " + std::strerror(EACCES)},
    };
    // The object lives to the end of the test body, so the overrides are back before TearDown
    // removes the files.
    WithoutPermissionOverrides permissionsHold;
    ASSERT_TRUE(permissionsHold.Active());
    // A read that waited would otherwise hang the test instead of failing it.
    alarm(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(config_);
        c.make();
        const ReadResult read = Read(32);
        EXPECT_EQ(read.ok, FALSE);
        EXPECT_EQ(read.count, 0u);
        EXPECT_EQ(std::string(WinQueryProfileReadError()), c.error);
    }
    alarm(0);

    // The last case left an error text behind. A read that succeeds has to clear it, or a caller
    // would see an old failure beside a good value.
    fs::remove_all(config_);
    WriteFile(Value(), Record('v'));
    EXPECT_EQ(Read(32).ok, TRUE);
    EXPECT_EQ(std::string(WinQueryProfileReadError()), "");
}

TEST_F(ProfileStoreTest, FindsTheFolderFromTheEnvironment) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const fs::path nested = root_ / "a" / "b";
    const Case cases[] = {
        {"absolute XDG_CONFIG_HOME, folders made as needed", nested.string(), nested},
        {"relative XDG_CONFIG_HOME is ignored", std::string("relative/config"),
         root_ / "home" / ".config"},
        {"empty XDG_CONFIG_HOME", std::string(), root_ / "home" / ".config"},
        {"no XDG_CONFIG_HOME", std::nullopt, root_ / "home" / ".config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xdg_.Set(c.xdg ? c.xdg->c_str() : nullptr);
        // The fill is the first letter of the case's name, so the four records differ. Three cases
        // share one target file, and a write that went elsewhere would leave the previous record
        // there and be noticed.
        const std::string bytes = Record(c.name[0]);
        ASSERT_EQ(Write(bytes), TRUE);
        EXPECT_EQ(ReadFile(c.expected / "Corvane" / "Options"), bytes);
        EXPECT_EQ(Read(32).bytes, bytes);
    }
    // Had the relative value been used, the folder would have appeared under the current
    // directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST_F(ProfileStoreTest, FailedWriteLeavesTheOldValueAndNamesTheFile) {
    const std::string old = Record('o');
    ASSERT_EQ(Write(old), TRUE);

    // A file size limit stops the write part way, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit is lowered, since a process without privilege could not raise the hard
    // one again. Ten bytes lie below the 32 of a record, so the write cannot complete.
    small.rlim_cur = 10;
    // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG instead,
    // which is the error expected below.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL ok = Write(Record('n'));
    // The limit is lifted before the checks, whose own output may go to a file and would run into
    // it.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ok, FALSE);
    EXPECT_EQ(std::string(WinQueryProfileWriteError()),
              Value().string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadFile(Value()), old);
    EXPECT_EQ(FolderEntries(config_ / "Corvane"), std::vector<std::string>{"Options"});
}

// A regular file already has the folder's name, so no folder can be made and the path through it
// fails with ENOTDIR.
TEST_F(ProfileStoreTest, WriteFailsWhereTheFolderCannotBe) {
    WriteFile(config_ / "Corvane", "a file where the folder belongs");
    EXPECT_EQ(Write(Record('x')), FALSE);
    EXPECT_EQ(std::string(WinQueryProfileWriteError()),
              Value().string() + ": " + std::strerror(ENOTDIR));
}

TEST_F(ProfileStoreTest, ReadOnlyFolderKeepsTheOldValue) {
    const std::string old = Record('o');
    ASSERT_EQ(Write(old), TRUE);
    // The folder can still be listed and entered, but no name in it can be created or replaced.
    // The value file itself stays writable, so overwriting it in place would succeed and show up
    // as a changed value.
    fs::permissions(config_ / "Corvane", fs::perms::owner_read | fs::perms::owner_exec);

    WithoutPermissionOverrides permissionsHold;
    ASSERT_TRUE(permissionsHold.Active());
    EXPECT_EQ(Write(Record('n')), FALSE);
    EXPECT_EQ(std::string(WinQueryProfileWriteError()),
              Value().string() + ": " + std::strerror(EACCES));
    EXPECT_EQ(ReadFile(Value()), old);
}

TEST_F(ProfileStoreTest, WithoutAHomeTheWriteSaysSoAndTheReadFindsNothing) {
    // The check runs in a forked child, so clearing the variables there does not affect this
    // process. The missing passwd entry matters because the user's home could otherwise come from
    // there.
    const std::optional<std::string> outcome = AsUserWithoutPasswdEntry([] {
        unsetenv("HOME");
        unsetenv("XDG_CONFIG_HOME");
        const BOOL written = Write(Record('h'));
        const std::string writeError = WinQueryProfileWriteError();
        const BOOL read = Read(32).ok;
        return std::to_string(written) + " " + writeError + " | " + std::to_string(read) + " " +
               WinQueryProfileReadError();
    });
    if (!outcome) {
        GTEST_SKIP()
            << "no way to run as a user without passwd entry: no user namespaces, not root";
    }
    // Each half is a result followed by its error text. The string ends in a space because the
    // read fails with an empty error, as it does for a value that is simply missing.
    EXPECT_EQ(*outcome,
              "0 no home folder, and neither HOME nor an absolute XDG_CONFIG_HOME is set | 0 ");
}

// Each case needs the links to survive, the target to hold the new bytes and no temporary file to
// stay beside it. An existing target keeps its mode of 0644, while a new one gets 0600.
TEST_F(ProfileStoreTest, LinkedValueIsWrittenThroughTheLinkBesideItsTarget) {
    const fs::path shared = root_ / "dotfiles" / "corvane";
    const fs::path target = shared / "Options.real";
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links;  // (link, what it points to)
        bool targetExists;
    };
    // The relative link counts from the folder that holds it: from config/Corvane, two steps up
    // lead to the test's root, and from there down into dotfiles/corvane.
    const Case cases[] = {
        {"relative link", {{Value(), "../../dotfiles/corvane/Options.real"}}, true},
        {"absolute link", {{Value(), target}}, true},
        {"link to a link", {{Value(), root_ / "hop"}, {root_ / "hop", target}}, true},
        {"link to a file not made yet", {{Value(), target}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(config_);
        fs::remove_all(root_ / "dotfiles");
        // This removes the link itself and not what it points to, and does nothing in cases where
        // there is no such link.
        fs::remove(root_ / "hop");
        fs::create_directories(Value().parent_path());
        fs::create_directories(shared);
        for (const auto& [link, to] : c.links) {
            fs::create_symlink(to, link);
        }
        if (c.targetExists) {
            WriteFile(target, Record('o'));
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
        }
        // The settings folder takes no temporary file, so the write happens beside the target.
        fs::permissions(Value().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);

        {
            // The inner block puts the overrides back right after the write. If an assertion
            // leaves the test here, TearDown makes the folder writable again.
            WithoutPermissionOverrides permissionsHold;
            ASSERT_TRUE(permissionsHold.Active());
            ASSERT_EQ(Write(Record('n')), TRUE) << WinQueryProfileWriteError();
        }
        fs::permissions(Value().parent_path(), fs::perms::owner_all);

        EXPECT_TRUE(fs::is_symlink(Value()));
        EXPECT_EQ(ReadFile(target), Record('n'));
        EXPECT_EQ(Read(32).bytes, Record('n'));
        EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"Options.real"});
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  c.targetExists ? fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read
                                 : fs::perms::owner_read | fs::perms::owner_write);
    }
}

// The link names itself, so following it never reaches a file and ends in ELOOP. The write must
// report that and leave the link in place, not replace it with a regular file.
TEST_F(ProfileStoreTest, LinkThatLeadsNowhereIsAFailedWrite) {
    fs::create_directories(Value().parent_path());
    fs::create_symlink("Options", Value());
    EXPECT_EQ(Write(Record('l')), FALSE);
    EXPECT_EQ(std::string(WinQueryProfileWriteError()),
              Value().string() + ": " + std::strerror(ELOOP));
    EXPECT_EQ(FolderEntries(Value().parent_path()), std::vector<std::string>{"Options"});
}

// Puts a file there as a write killed half way through would have left it.
void LeaveTemporary(const fs::path& path) {
    WriteFile(path, Record('t').substr(0, 12));
}

// A read triggers the removal. What goes is a regular file of this user named with a dot, the
// value's file name, another dot and exactly six letters or digits.
TEST_F(ProfileStoreTest, StartRemovesTheWritesLeftoversAndNothingElse) {
    const fs::path folder = Value().parent_path();
    const fs::path outside = root_ / "outside";
    WriteFile(Value(), Record('v'));
    WriteFile(outside, "kept");
    const std::vector<std::string> leftovers = {".Options.AbC123", ".Options.zz9YX0"};
    // Each name misses the pattern in one respect: five characters, seven, a hyphen, another key,
    // no leading dot, and one dot too many.
    const std::vector<std::string> otherNames = {".Options.AbC12",  ".Options.AbC1234",
                                                 ".Options.AbC-12", ".Other.AbC123",
                                                 "Options.AbC123",  "..Options.AbC123"};
    for (const std::string& name : leftovers) {
        LeaveTemporary(folder / name);
    }
    for (const std::string& name : otherNames) {
        LeaveTemporary(folder / name);
    }
    std::vector<std::string> kept = otherNames;
    // These three names fit the pattern, but they belong to a link, a folder and a FIFO, so the
    // kind of file has to protect them.
    kept.insert(kept.end(), {"Options", ".Options.Lnk123", ".Options.Dir123", ".Options.Fif123"});
    fs::create_symlink(outside, folder / ".Options.Lnk123");
    fs::create_directory(folder / ".Options.Dir123");
    ASSERT_EQ(mkfifo((folder / ".Options.Fif123").c_str(), 0600), 0);
    // Only root can hand a file to another user.
    if (geteuid() == 0) {
        LeaveTemporary(folder / ".Options.Own123");
        // The name and kind both fit here, so only the owner can keep this file from being
        // removed.
        ASSERT_EQ(chown((folder / ".Options.Own123").c_str(), 65534, 65534), 0);
        kept.push_back(".Options.Own123");
    }

    EXPECT_EQ(Read(32).bytes, Record('v'));

    std::vector<std::string> entries = FolderEntries(folder);
    // Both lists are sorted because the listing has no fixed order, and comparing them whole also
    // catches a file too many.
    std::sort(entries.begin(), entries.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries, kept);
    EXPECT_EQ(ReadFile(outside), "kept");
}

// For a linked value, the leftover carries the target's file name, Options.real, and lies in the
// target's folder, so the cleanup has to follow the link before it builds the pattern.
TEST_F(ProfileStoreTest, StartRemovesTheLeftoversOfALinkedValueBesideItsTarget) {
    const fs::path shared = root_ / "dotfiles";
    fs::create_directories(Value().parent_path());
    WriteFile(shared / "Options.real", Record('v'));
    fs::create_symlink(shared / "Options.real", Value());
    LeaveTemporary(shared / ".Options.real.Q1w2E3");

    EXPECT_EQ(Read(32).bytes, Record('v'));

    EXPECT_EQ(FolderEntries(shared), std::vector<std::string>{"Options.real"});
}

TEST_F(ProfileStoreTest, StartLeavesTheTemporaryOfASaveInProgress) {
    const fs::path folder = Value().parent_path();
    WriteFile(Value(), Record('v'));
    LeaveTemporary(folder / ".Options.AbC123");
    // What a save holds from before it makes its temporary file until after the rename.
    const int saving = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saving, 0);
    // The shared lock makes the reader skip the cleanup without waiting: the read below succeeds
    // while the lock is still held by this same thread.
    ASSERT_EQ(flock(saving, LOCK_SH), 0);

    EXPECT_EQ(Read(32).ok, TRUE);
    EXPECT_TRUE(fs::exists(folder / ".Options.AbC123"));

    // Closing the only descriptor of this open folder releases the lock, so the next read may
    // remove the file.
    close(saving);
    EXPECT_EQ(Read(32).ok, TRUE);
    EXPECT_FALSE(fs::exists(folder / ".Options.AbC123"));
}

// Each round a child process saves one record after another until it is killed; the kill
// lands at any point of a save. After every kill the value is one whole record, and the next
// start leaves no temporary file.
TEST_F(ProfileStoreTest, KilledSavesNeverTearTheValueNorLeaveTemporariesPastTheNextStart) {
    constexpr int KILLS = 50;
    const fs::path folder = Value().parent_path();
    // Each byte is one more than the byte before, modulo 256, starting at the round: round 250
    // gives 250 to 255 and then 0 to 25. Bytes mixed from two different rounds break that run.
    const auto recordOf = [](unsigned round) {
        std::string bytes(32, '\0');
        for (unsigned i = 0; i < 32; ++i) {
            bytes[i] = char(round + i);
        }
        return bytes;
    };
    // The first byte alone fixes the other 31, so a record can be judged without knowing which
    // round was the last to finish. The cast wraps just as it does in recordOf.
    const auto whole = [](const std::string& bytes) {
        if (bytes.size() != 32) {
            return false;
        }
        for (unsigned i = 1; i < 32; ++i) {
            if (bytes[i] != char(bytes[0] + i)) {
                return false;
            }
        }
        return true;
    };
    ASSERT_EQ(Write(recordOf(0)), TRUE);
    size_t temporariesSeen = 0;
    // The counter hides the function of the same name, so the call below has to be written as
    // ::kill.
    for (int kill = 0; kill < KILLS; ++kill) {
        int progress[2];
        ASSERT_EQ(pipe(progress), 0);
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            close(progress[0]);
            for (unsigned round = 1;; ++round) {
                // One byte is sent after each finished save. A save that fails ends the child with
                // a normal exit, which the parent's check for SIGKILL then reports.
                if (!Write(recordOf(round)) || write(progress[1], "s", 1) != 1) {
                    _exit(1);
                }
            }
        }
        // With its own copy closed, the parent gets an end of file if the child dies early,
        // instead of waiting forever.
        close(progress[1]);
        // A few whole saves first, a different number each round, then the kill mid-way
        // through whichever save runs then.
        char done[8];
        // This runs from 1 to 8 and starts over: kill 7 waits for 8 saves, kill 8 for 1 again. The
        // maximum equals the size of the buffer.
        const size_t wanted = size_t(1 + kill % 8);
        size_t got = 0;
        for (ssize_t n; got < wanted && (n = read(progress[0], done, wanted - got)) > 0;) {
            got += size_t(n);
        }
        ::kill(saver, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        close(progress[0]);
        // These checks come after the kill and the wait, so a failing one leaves no child running.
        ASSERT_EQ(got, wanted);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        // The file is read directly, because a read through the store would clear away the
        // temporary files counted next.
        EXPECT_TRUE(whole(ReadFile(Value()))) << "after kill " << kill;
        // The one entry taken off is the value itself. This is the number lying in the folder
        // after the latest kill, not a sum over the rounds.
        temporariesSeen = FolderEntries(folder).size() - 1;
    }
    // The number depends on where the kills happened to land, so it is printed and not checked.
    std::cout << temporariesSeen << " temporary files left by " << KILLS << " kills\n";

    const ReadResult start = Read(32);
    EXPECT_EQ(start.ok, TRUE);
    EXPECT_TRUE(whole(start.bytes));
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Options"});
}

// Each pair has an application or key that is empty, a dot name or contains a slash. Both
// directions must refuse it, and a refused write must leave an error text.
TEST_F(ProfileStoreTest, RefusesNamesThatAreNotOneFileName) {
    const std::pair<const char*, const char*> names[] = {
        {"", "Options"},         {"Corvane", ""},  {".", "Options"},  {"..", "Options"},
        {"Cor/vane", "Options"}, {"Corvane", "."}, {"Corvane", ".."}, {"Corvane", "../Options"},
    };
    // The folder exists beforehand, so a name that climbs out of its place would find somewhere to
    // write, and the listings below have a folder to open.
    fs::create_directories(config_);
    for (const auto& [app, key] : names) {
        SCOPED_TRACE(std::string(app) + " | " + key);
        EXPECT_EQ(Write(Record('r'), app, key), FALSE);
        EXPECT_NE(std::string(WinQueryProfileWriteError()), "");
        EXPECT_EQ(Read(32, app, key).ok, FALSE);
    }
    // A file made under the application "." or the key "../Options" would show up in this folder.
    // One made under the application ".." would land a level higher, which the next check covers.
    EXPECT_TRUE(FolderEntries(config_).empty());
    EXPECT_EQ(FolderEntries(root_), (std::vector<std::string>{"config"}));
}

}  // namespace

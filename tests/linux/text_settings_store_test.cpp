// SPDX-License-Identifier: MIT
// The keyed settings text through the real profile store, in a temporary XDG_CONFIG_HOME.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "settings/text_settings.h"

namespace {

namespace fs = std::filesystem;

// Runs settings saves and loads against real files, each test in its own temporary folder. The
// fixture points XDG_CONFIG_HOME at that folder before a test and restores the old value after it,
// so the store calls and the path helpers reach the same files. One test saves and loads back, one
// makes a write fail midway, and one carries the keep flag from a load into the exit save. Files
// are compared byte for byte, so this header must match what a save writes.
constexpr const char* HEADER = "# corvane settings, one key=value a line\n";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call looks at it.
    std::ofstream(path, std::ios::binary) << bytes;
}

class TextSettingsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char pattern[] = "/tmp/corvane-text-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            // Copied before setenv, which may invalidate the pointer getenv gave. It stays empty
            // if the variable was unset, and TearDown then unsets it again.
            oldXdg_ = old;
        }
        setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    }
    void TearDown() override {
        if (oldXdg_) {
            setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        // With an error code remove_all reports a failure here instead of throwing out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path Value() const { return root_ / "Corvane" / "Settings"; }
    fs::path Options() const { return root_ / "Corvane" / "Options"; }

    fs::path root_;
    std::optional<std::string> oldXdg_;
};

TEST_F(TextSettingsFileTest, SavesBesideTheRecordAndLoadsBackTheSame) {
    // A neighbouring file of 32 known bytes, which the save below must leave untouched.
    WriteFile(Options(), std::string(32, 'o'));
    TextSettings record;
    EXPECT_EQ(LoadTextSettings(0, TEXT_SETTINGS_KEY, record).status, TEXT_NONE_STORED);
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
    ASSERT_TRUE(SetTextSettingNumber(record, "notify.stall_percent", 40));
    const TextSaveOutcome saved = SaveTextSettings(0, TEXT_SETTINGS_KEY, record);
    ASSERT_EQ(saved.status, TEXT_SAVED) << saved.message;
    // The notify key comes first in the file although it was set second.
    EXPECT_EQ(ReadFile(Value()),
              std::string(HEADER) + "notify.stall_percent=40\nzswpout.shown=1\n");
    EXPECT_EQ(ReadFile(Options()), std::string(32, 'o'));

    TextSettings loaded;
    const TextLoadOutcome outcome = LoadTextSettings(0, TEXT_SETTINGS_KEY, loaded);
    EXPECT_EQ(outcome.status, TEXT_LOADED);
    EXPECT_FALSE(outcome.keepStoredValue);
    EXPECT_STREQ(outcome.message, "");
    EXPECT_TRUE(SameTextSettings(record, loaded));
}

TEST_F(TextSettingsFileTest, FailedWriteLeavesTheOldFileAndSaysWhy) {
    WriteFile(Value(), "old=1\n");
    TextSettings record;
    // 200 characters are within the 256 a value may have, so the record takes them and only the
    // write can fail.
    ASSERT_TRUE(SetTextSetting(record, "new", std::string(200, 'n').c_str()));

    // A file size limit stops the write part way, whoever runs the test.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // The header line alone is longer than 10 bytes, so the file cannot be completed.
    small.rlim_cur = 10;
    // By default SIGXFSZ ends the process; ignored, the write fails with EFBIG instead. This has
    // to come before the limit is lowered.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TextSaveOutcome outcome = SaveTextSettings(0, TEXT_SETTINGS_KEY, record);
    // The limit covers the whole process, so it is lifted before the checks read files or report
    // anything.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(outcome.status, TEXT_SAVE_FAILED);
    EXPECT_EQ(std::string(outcome.message),
              "Settings not saved: " + Value().string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(ReadFile(Value()), "old=1\n");
    // One entry means the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(fs::directory_iterator(Value().parent_path()), {}), 1);
}

// Whatever stands at the value's place and was not read whole stays as it was through the exit
// save; the user's own save replaces it.
TEST_F(TextSettingsFileTest, ExitSaveKeepsWhatCouldNotBeRead) {
    const std::string path = Value().string();
    struct Case {
        const char* name;
        std::function<void()> make;
        TextLoadStatus status;
        std::string message;
        // Whether the thing left in place is still as it was made.
        std::function<bool()> unchanged;
    };
    const std::string large = std::string(1 << 20, '#');
    const std::string newer = "a=1\nnotify.text=" + std::string(300, 'x') + "\n";
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(Value()); }, TEXT_UNREADABLE,
         "Settings not read; the file is left as it is: " + path + ": not a regular file",
         [&] { return fs::is_directory(Value()); }},
        {"a FIFO",
         [&] {
             fs::create_directories(Value().parent_path());
             // A failed assertion leaves only this lambda, not the test.
             ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         },
         TEXT_UNREADABLE,
         "Settings not read; the file is left as it is: " + path + ": not a regular file",
         [&] { return fs::is_fifo(Value()); }},
        {"a megabyte", [&] { WriteFile(Value(), large); }, TEXT_REFUSED,
         "Settings not used; the file is left as it is: The settings take more than the 16384 "
         "bytes they may.",
         [&] { return ReadFile(Value()) == large; }},
        {"a newer version's longer value", [&] { WriteFile(Value(), newer); }, TEXT_LOADED,
         "Settings partly read; the file is left as it is: Line 2 skipped: the value is longer "
         "than 256 bytes.",
         [&] { return ReadFile(Value()) == newer; }},
    };
    // A read that waited on the FIFO would otherwise hang the test instead of failing it.
    alarm(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case made, so each one starts without the folder.
        fs::remove_all(root_ / "Corvane");
        c.make();
        TextSettings record;
        const TextLoadOutcome loaded = LoadTextSettings(0, TEXT_SETTINGS_KEY, record);
        EXPECT_EQ(loaded.status, c.status);
        EXPECT_TRUE(loaded.keepStoredValue);
        EXPECT_EQ(std::string(loaded.message), c.message);

        ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
        EXPECT_EQ(
            SaveTextSettingsOnExit(0, TEXT_SETTINGS_KEY, record, loaded.keepStoredValue).status,
            TEXT_LEFT_AS_IS);
        EXPECT_TRUE(c.unchanged());
    }
    // Cancels the pending alarm, which would otherwise kill the process during a later test.
    alarm(0);

    // A file the user's save can replace, as the rename replaces a FIFO or a file.
    TextSettings record;
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
    EXPECT_EQ(SaveTextSettings(0, TEXT_SETTINGS_KEY, record).status, TEXT_SAVED);
    // The last case's file is replaced whole: its a=1 line is gone, since this record was never
    // loaded from it.
    EXPECT_EQ(ReadFile(Value()), std::string(HEADER) + "zswpout.shown=1\n");
}

}  // namespace

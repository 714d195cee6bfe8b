// SPDX-License-Identifier: MIT
// Sweeps of swap users over a temporary folder laid out as /proc and as the unified cgroup
// hierarchy, with processes that end, are replaced or hide their status between sweeps, with
// fewer open files than processes, and once over the machine's own /proc.
#include "platform/swap_users.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// More than the 18 files a hard limit of 530 leaves a sweep.
constexpr ULONG FEW_FILES_PROCESSES = 40;

uint64_t BootTicksNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t perSecond = uint64_t(sysconf(_SC_CLK_TCK));
    return uint64_t(now.tv_sec) * perSecond + uint64_t(now.tv_nsec) / (1000000000 / perSecond);
}

int64_t MonotonicSecondsAgo(int seconds) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec - seconds) * 1000000000 + now.tv_nsec;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

class SwapUsersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvane-swap-users-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        proc = root / "proc";
        cgroup = root / "cgroup";
        fs::create_directories(proc);
        fs::create_directories(cgroup);
    }
    void TearDown() override {
        if (open) {
            CloseSwapUsers(slot);
        }
        fs::remove_all(root);
    }

    // A process as /proc shows it: its status (nothing of its swap for a kernel thread) and stat.
    void Process(ULONG pid, const std::string& name, int64_t swapKiB, uint64_t startTicks) {
        const fs::path folder = proc / std::to_string(pid);
        std::string status =
            "Name:\t" + name + "\nState:\tS (sleeping)\nPid:\t" + std::to_string(pid) + "\n";
        if (swapKiB >= 0) {
            status += "VmRSS:\t    1024 kB\nVmSwap:\t" + std::to_string(swapKiB) + " kB\n";
        }
        Write(folder / "status", status + "Threads:\t1\n");
        Write(folder / "statm", swapKiB >= 0 ? "2000 256 100 5 0 300 0\n" : "0 0 0 0 0 0 0\n");
        Write(folder / "stat", std::to_string(pid) + " (" + name +
                                   ") S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 " +
                                   std::to_string(startTicks) + " 3133440 390\n");
    }
    // Rewritten in place, as the kernel's text changes under a kept file: the swap, and the
    // resident pages it moved with.
    void Swap(ULONG pid, const std::string& name, int64_t swapKiB) {
        const fs::path folder = proc / std::to_string(pid);
        std::ofstream(folder / "status", std::ios::trunc)
            << "Name:\t" << name << "\nVmSwap:\t" << swapKiB << " kB\n";
        std::ofstream(folder / "statm", std::ios::trunc)
            << "2000 " << 100000 - swapKiB << " 100 5 0 300 0\n";
    }

    // Exits 0 when every process is read at two sweeps with files for only some of them.
    void SweepWithFewFiles() {
        const rlimit few{530, 530};
        setrlimit(RLIMIT_NOFILE, &few);
        ULONG own = 0;
        const SWAPUSER* users = nullptr;
        int64_t ns = 0;
        if (OpenSwapUsers(proc.c_str(), cgroup.c_str(), 0, &own) != 0 ||
            SweepSwapUsers(own, &users, &ns) != 0) {
            std::exit(2);
        }
        for (ULONG p = 1; p <= FEW_FILES_PROCESSES; ++p) {
            Swap(1000 + p, "p", 2 * p);
        }
        SweepSwapUsers(own, &users, &ns);
        for (ULONG p = 1; p <= FEW_FILES_PROCESSES; ++p) {
            const SWAPUSER* user = Find(users, 1000 + p);
            if (user == nullptr || user->swapBytes != 2 * p * 1024) {
                std::exit(3);
            }
        }
        std::exit(0);
    }

    void Open() {
        ASSERT_EQ(OpenSwapUsers(proc.c_str(), cgroup.c_str(), 0, &slot), 0);
        open = true;
    }
    const SWAPUSER* Sweep() {
        const SWAPUSER* users = nullptr;
        int64_t ns = 0;
        EXPECT_EQ(SweepSwapUsers(slot, &users, &ns), 0);
        return users;
    }
    // The process slot holding pid, nullptr where none does.
    static const SWAPUSER* Find(const SWAPUSER* users, ULONG pid) {
        for (ULONG s = 0; s < SWAP_USER_PROCESSES; ++s) {
            if (users[s].serial != 0 && users[s].pid == pid) {
                return &users[s];
            }
        }
        return nullptr;
    }
    static const SWAPUSER* FindGroup(const SWAPUSER* users, const std::string& name) {
        for (ULONG s = SWAP_USER_PROCESSES; s < SWAP_USER_SLOTS; ++s) {
            if (users[s].serial != 0 && users[s].name == name) {
                return &users[s];
            }
        }
        return nullptr;
    }

    fs::path root;
    fs::path proc;
    fs::path cgroup;
    ULONG slot = 0;
    bool open = false;
};

TEST_F(SwapUsersTest, ProcessesThatEndAreReplacedOrHideTheirStatusAreLeftOut) {
    Process(100, "python3", 1000, 50);
    Process(200, "bash", 0, 60);
    Process(300, "kthreadd", -1, 1);
    Process(400, "secret", 7, 70);
    Open();
    const SWAPUSER* users = Sweep();
    ASSERT_NE(Find(users, 100), nullptr);
    EXPECT_EQ(Find(users, 100)->swapBytes, 1000u * 1024);
    EXPECT_EQ(Find(users, 100)->found, SWAP_USER_SWAP);
    EXPECT_STREQ(Find(users, 100)->name, "python3");
    const uint64_t python = Find(users, 100)->serial;
    const uint64_t bash = Find(users, 200)->serial;
    ASSERT_NE(Find(users, 300), nullptr);
    EXPECT_EQ(Find(users, 300)->found, 0) << "a kernel thread has no swap to follow";
    EXPECT_EQ(Find(users, 400)->found, SWAP_USER_SWAP);

    // The swap grows under the kept file; bash ends; a new process takes pid 200; the secret
    // one's status goes.
    Swap(100, "python3", 5000);
    fs::remove_all(proc / "200");
    Process(200, "sh", 3, 65);
    // Hidden: its kept files read nothing, as the kernel's of a gone process do, and they
    // cannot be opened anew.
    for (const char* file : {"status", "statm"}) {
        std::ofstream(proc / "400" / file, std::ios::trunc).close();
        fs::remove(proc / "400" / file);
    }
    users = Sweep();
    EXPECT_EQ(Find(users, 100)->serial, python);
    EXPECT_EQ(Find(users, 100)->swapBytes, 5000u * 1024);
    ASSERT_NE(Find(users, 200), nullptr);
    EXPECT_NE(Find(users, 200)->serial, bash) << "a pid used again is another process";
    EXPECT_STREQ(Find(users, 200)->name, "sh");
    EXPECT_EQ(Find(users, 200)->swapBytes, 3u * 1024);
    const SWAPUSER* hidden = Find(users, 400);
    EXPECT_TRUE(hidden == nullptr || (hidden->found & SWAP_USER_SWAP) == 0);

    // The folder made anew for the same process (same start) keeps its serial.
    fs::remove_all(proc / "100");
    Process(100, "python3", 6000, 50);
    fs::remove_all(proc / "300");
    users = Sweep();
    EXPECT_EQ(Find(users, 100)->serial, python);
    EXPECT_EQ(Find(users, 100)->swapBytes, 6000u * 1024);
    EXPECT_EQ(Find(users, 300), nullptr);
}

// The status is read again only once the resident pages moved, as they do with every swap-out
// and swap-in.
TEST_F(SwapUsersTest, AProcessWhoseResidentPagesStayIsNotReadAgain) {
    Process(100, "python3", 1000, 50);
    Open();
    EXPECT_EQ(Find(Sweep(), 100)->swapBytes, 1000u * 1024);
    std::ofstream(proc / "100" / "status", std::ios::trunc) << "Name:\tpython3\nVmSwap:\t9 kB\n";
    EXPECT_EQ(Find(Sweep(), 100)->swapBytes, 1000u * 1024);
    std::ofstream(proc / "100" / "statm", std::ios::trunc) << "2000 200 100 5 0 300 0\n";
    EXPECT_EQ(Find(Sweep(), 100)->swapBytes, 9u * 1024);
}

TEST_F(SwapUsersTest, AProcessStartedSinceThePreviousSweepIsNewborn) {
    Process(100, "old", 10, 5);
    Open();
    const SWAPUSER* users = Sweep();
    EXPECT_EQ(Find(users, 100)->found & SWAP_USER_NEWBORN, 0) << "nothing is newborn at first";
    Process(101, "young", 20, BootTicksNow() + 1);
    users = Sweep();
    EXPECT_EQ(Find(users, 100)->found & SWAP_USER_NEWBORN, 0);
    EXPECT_NE(Find(users, 101)->found & SWAP_USER_NEWBORN, 0);
    users = Sweep();
    EXPECT_EQ(Find(users, 101)->found & SWAP_USER_NEWBORN, 0) << "only at its first sweep";
}

TEST_F(SwapUsersTest, AProcessStartedSinceTheWatchBeganIsNewbornAtTheFirstSweep) {
    Process(100, "old", 10, 5);
    Process(101, "young", 20, BootTicksNow() - 2 * uint64_t(sysconf(_SC_CLK_TCK)));
    ASSERT_EQ(OpenSwapUsers(proc.c_str(), cgroup.c_str(), MonotonicSecondsAgo(10), &slot), 0);
    open = true;
    const SWAPUSER* users = Sweep();
    EXPECT_EQ(Find(users, 100)->found & SWAP_USER_NEWBORN, 0);
    EXPECT_NE(Find(users, 101)->found & SWAP_USER_NEWBORN, 0);
}

// A sweep takes up a share of the processes it does not follow yet, the newest first; one that
// started since the last sweep that took up every one is newborn when its turn comes.
TEST_F(SwapUsersTest, ProcessesAreTakenUpAShareASweepTheNewestFirst) {
    constexpr ULONG PROCESSES = 300;
    for (ULONG p = 1; p <= PROCESSES; ++p) {
        Process(p, "old", 1, 5);
    }
    ASSERT_EQ(OpenSwapUsers(proc.c_str(), cgroup.c_str(), MonotonicSecondsAgo(10), &slot), 0);
    open = true;
    const auto followed = [](const SWAPUSER* users) {
        ULONG count = 0;
        for (ULONG p = 1; p <= PROCESSES + 1; ++p) {
            count += Find(users, p) != nullptr;
        }
        return count;
    };
    const SWAPUSER* users = Sweep();
    EXPECT_EQ(followed(users), 128u);
    EXPECT_NE(Find(users, PROCESSES), nullptr);
    EXPECT_EQ(Find(users, 1), nullptr);
    users = Sweep();
    EXPECT_EQ(followed(users), 256u);
    Process(PROCESSES + 1, "young", 7, BootTicksNow() + 1);
    fs::remove_all(proc / "300");
    users = Sweep();
    EXPECT_EQ(followed(users), PROCESSES);
    EXPECT_EQ(Find(users, 1)->found & SWAP_USER_NEWBORN, 0);
    EXPECT_NE(Find(users, PROCESSES + 1)->found & SWAP_USER_NEWBORN, 0);
}

TEST_F(SwapUsersTest, LeafCgroupsGiveTheirStallAndPages) {
    Write(cgroup / "cgroup.controllers", "cpu memory pids\n");
    Write(cgroup / "memory.pressure", "some avg10=0.00 avg60=0.00 avg300=0.00 total=999\n");
    const fs::path firefox = cgroup / "user.slice" / "app-firefox.scope";
    Write(cgroup / "user.slice" / "memory.pressure", "some avg10=0.00 total=900\n");
    Write(firefox / "memory.pressure",
          "some avg10=41.00 avg60=0.00 avg300=0.00 total=410000\n"
          "full avg10=0.00 avg60=0.00 avg300=0.00 total=1\n");
    Write(firefox / "memory.stat", "anon 1\npswpin 12\npswpout 345\n");
    Write(cgroup / "init.scope" / "memory.pressure", "some avg10=0.00 total=\n");
    Write(cgroup / "init.scope" / "memory.stat", "anon 1\n");
    Open();
    const SWAPUSER* users = Sweep();
    const SWAPUSER* scope = FindGroup(users, "app-firefox.scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->found, SWAP_USER_GROUP | SWAP_USER_STALL | SWAP_USER_PAGES);
    EXPECT_EQ(scope->stallUs, 410000u);
    EXPECT_EQ(scope->pagesOut, 345u);
    EXPECT_EQ(scope->pagesIn, 12u);
    ASSERT_NE(FindGroup(users, "init.scope"), nullptr);
    EXPECT_EQ(FindGroup(users, "init.scope")->found, SWAP_USER_GROUP) << "malformed: nothing";
    EXPECT_EQ(FindGroup(users, "user.slice"), nullptr) << "a parent adds up its children";

    const uint64_t serial = scope->serial;
    fs::remove_all(cgroup / "init.scope");
    users = Sweep();
    EXPECT_EQ(FindGroup(users, "app-firefox.scope")->serial, serial);
    EXPECT_EQ(FindGroup(users, "init.scope"), nullptr);
}

TEST_F(SwapUsersTest, AHierarchyThatIsNotUnifiedGivesNoCgroups) {
    Write(cgroup / "memory" / "memory.stat", "pswpin 1\npswpout 2\n");
    Open();
    const SWAPUSER* users = Sweep();
    for (ULONG s = SWAP_USER_PROCESSES; s < SWAP_USER_SLOTS; ++s) {
        EXPECT_EQ(users[s].serial, 0u);
    }
}

// With fewer open files than processes, those beyond are opened anew at each sweep: every one
// is still read. In a child, since the hard limit lowered cannot be raised again.
TEST_F(SwapUsersTest, BeyondTheOpenFilesAllowedProcessesAreOpenedAnew) {
    for (ULONG p = 1; p <= FEW_FILES_PROCESSES; ++p) {
        Process(1000 + p, std::string("p").append(std::to_string(p)), p, 10);
    }
    EXPECT_EXIT(SweepWithFewFiles(), ::testing::ExitedWithCode(0), "");
}

TEST(SwapUsersMachineTest, FindsThisProcessInTheRealProc) {
    ULONG slot = 0;
    ASSERT_EQ(OpenSwapUsers(nullptr, nullptr, 0, &slot), 0);
    const SWAPUSER* users = nullptr;
    int64_t ns = 0;
    // Each sweep takes up a share of the processes not yet followed.
    bool found = false;
    for (int sweep = 0; sweep < int(SWAP_USER_PROCESSES) / 100 && !found; ++sweep) {
        ASSERT_EQ(SweepSwapUsers(slot, &users, &ns), 0);
        for (ULONG s = 0; s < SWAP_USER_PROCESSES; ++s) {
            if (users[s].serial != 0 && users[s].pid == ULONG(getpid())) {
                found = (users[s].found & SWAP_USER_SWAP) != 0;
            }
        }
    }
    EXPECT_TRUE(found);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_TRUE(limit.rlim_cur == limit.rlim_max || limit.rlim_cur > 4096)
        << "the soft limit is raised toward the hard one";
    EXPECT_EQ(CloseSwapUsers(slot), 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// This machine's counter source: its real /proc/vmstat, and stand-in files for a missing, odd,
// incomplete or older kernel's one.
#include "platform/counters.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/linux/counter_files.h"

namespace {

const char* const NAMES[] = {COUNTER_PSWPOUT, COUNTER_PGSTEAL_FILE, COUNTER_PSWPIN};

int64_t MonotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class CountersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(folder), nullptr);
        path = std::string(folder) + "/vmstat";
    }
    void TearDown() override {
        ResetCounterSources();
        SetCounterFiles(nullptr);
        unlink(path.c_str());
        rmdir(path.c_str());
        rmdir(folder);
    }
    // Rewrites the stand-in in place, so a descriptor already open sees the new text.
    void Write(const std::string& text) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    }
    // A source of the first count names reading the stand-in.
    HCOUNTERS OpenStandIn(ULONG count = 2) {
        SetCounterFiles(path.c_str());
        HCOUNTERS handle = 0;
        EXPECT_EQ(DosOpenCounters(nullptr, NAMES, count, &handle), 0);
        return handle;
    }
    static std::string Error(HCOUNTERS handle) {
        char text[256];
        DosQueryCounterError(handle, text, sizeof text);
        return text;
    }
    static std::string Missing(HCOUNTERS handle, ULONG index) {
        char text[256];
        DosQueryCounterMissing(handle, index, text, sizeof text);
        return text;
    }

    char folder[32] = "/tmp/corvane-counters-XXXXXX";
    std::string path;
};

// One pass over the file per read, however the kernel chunks it: its chunks up to the last
// counter wanted, or to the end where one is not there as itself (the stand-in for pgsteal_file
// is only known at the end).
TEST_F(CountersTest, ThisMachinesCountersAreReadInOnePassEach) {
    HCOUNTERS handle = 0;
    ASSERT_EQ(DosOpenCounters(nullptr, NAMES, 2, &handle), 0) << Error(0);
    COUNTERREAD first{};
    COUNTERREAD second{};
    const int64_t before = MonotonicNow();
    ASSERT_EQ(DosReadCounters(handle, &first), 0) << Error(handle);
    ASSERT_EQ(DosReadCounters(handle, &second), 0) << Error(handle);

    EXPECT_EQ(first.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(first.counters[1].state, COUNTER_PRESENT) << Missing(handle, 1);
    EXPECT_GE(second.counters[0].value, first.counters[0].value);
    EXPECT_GE(first.monotonicNs, before);
    EXPECT_GE(second.monotonicNs, first.monotonicNs);
    EXPECT_LE(second.monotonicNs, MonotonicNow());
    const FileReadCounts reads = CounterFileReads(handle);
    EXPECT_EQ(reads.passes, 2u);
    const bool allThemselves = first.counters[1].origin == 0 && second.counters[1].origin == 0;
    EXPECT_EQ(reads.endReads, allThemselves ? 0u : 2u);
    EXPECT_GE(reads.preads, allThemselves ? 2u : 4u);
    EXPECT_EQ(Error(handle), "");
    EXPECT_EQ(DosCloseCounters(handle), 0);
    EXPECT_NE(DosReadCounters(handle, &first), 0);
}

TEST_F(CountersTest, CountersAreReadAfreshByNameInSixtyFourBits) {
    Write("pswpin 1\npswpout 10\npgsteal_file 20\n");
    const HCOUNTERS handle = OpenStandIn(3);
    COUNTERREAD read{};
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[0].value, 10u);
    EXPECT_EQ(read.counters[2].value, 1u);

    Write("pgsteal_file 4294967302\npswpout 11\npswpin 2\n");
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[0].value, 11u);
    EXPECT_EQ(read.counters[1].value, 4294967302u);
    EXPECT_EQ(read.counters[1].origin, 0);
    EXPECT_EQ(read.counters[2].value, 2u);
}

// Any counter the file may hold is read by its own name, and one it lacks (zswap's on a kernel
// without it) is missing with its reason, as the monitor's own three are.
TEST_F(CountersTest, AnyCounterOfTheFileIsReadByName) {
    Write("pgmajfault 7\nzswpout 40\npswpout 10\n");
    SetCounterFiles(path.c_str());
    const char* names[] = {"zswpout", "pgmajfault", "zswpin"};
    HCOUNTERS handle = 0;
    ASSERT_EQ(DosOpenCounters(nullptr, names, 3, &handle), 0);
    COUNTERREAD read{};
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[0].value, 40u);
    EXPECT_EQ(read.counters[1].value, 7u);
    EXPECT_EQ(read.counters[2].state, COUNTER_MISSING);
    EXPECT_EQ(Missing(handle, 2), path + " has no zswpin counter");
    DosCloseCounters(handle);
}

// An older kernel's discard counter is the reclaim sum, another series than pgsteal_file.
TEST_F(CountersTest, OlderKernelsDiscardCounterIsTheReclaimSumOfAnotherOrigin) {
    Write("pswpout 1\npgsteal_kswapd_normal 7\npgsteal_direct_normal 5\n");
    const HCOUNTERS handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 12u);
    EXPECT_EQ(read.counters[1].origin, 1);
}

enum class Stand { File, Nothing, Fifo, Folder };

struct UnreadableCase {
    const char* name;
    Stand stand;  // what stands at the path
    const char* detail;
};

class UnreadableCountersTest : public CountersTest,
                               public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableCountersTest, SaysWhyAndKeepsSayingIt) {
    const UnreadableCase& c = GetParam();
    if (c.stand == Stand::File) {
        Write(std::string(16384, '\n') + "pswpout 1\npgsteal_file 2\n");
    } else if (c.stand == Stand::Fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (c.stand == Stand::Folder) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    const HCOUNTERS handle = OpenStandIn();
    COUNTERREAD read{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(DosReadCounters(handle, &read), 0);
        EXPECT_EQ(Error(handle), "Cannot read " + path + ": " + c.detail);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableCountersTest,
    ::testing::Values(UnreadableCase{"NoFile", Stand::Nothing, "No such file or directory"},
                      // Neither may hold the open or the read: a FIFO without a writer would
                      // block both.
                      UnreadableCase{"Fifo", Stand::Fifo, "it is not a regular file"},
                      UnreadableCase{"Folder", Stand::Folder, "it is not a regular file"},
                      UnreadableCase{"TooLarge", Stand::File, "it is larger than the read buffer"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file without one counter is read: that counter is missing, with its reason, and the other is
// there.
TEST_F(CountersTest, ACounterTheFileLacksIsMissingAndTheOtherIsRead) {
    Write("pswpin 1\npgsteal_file 2\n");
    const HCOUNTERS handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[0].state, COUNTER_MISSING);
    EXPECT_EQ(Missing(handle, 0), path + " has no pswpout counter");
    EXPECT_EQ(read.counters[1].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[1].value, 2u);
    EXPECT_EQ(Missing(handle, 1), "");
}

// The file is kept open while it can be read; after a failed read the next one opens it by name
// again, so counters that come back are found, and the reason goes with the outage.
TEST_F(CountersTest, CountersThatDisappearAndComeBackAreReadAgain) {
    Write("pswpout 1\npgsteal_file 2\n");
    const HCOUNTERS handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(DosReadCounters(handle, &read), 0);

    Write("");
    EXPECT_NE(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(Error(handle), path + " has no pswpout counter");
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_NE(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(Error(handle), "Cannot read " + path + ": No such file or directory");

    Write("pswpout 40\npgsteal_file 50\n");
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[0].value, 40u);
    EXPECT_EQ(read.counters[1].value, 50u);
    EXPECT_EQ(Error(handle), "");
}

// The memory stall comes from its own file, read beside /proc/vmstat in the same read: both
// totals where the kernel gives both; where it has no "full" line, or no pressure file at all,
// those counters are missing with their reason and the paging counters are read as ever.
TEST_F(CountersTest, TheMemoryStallIsReadFromItsOwnFileOrMissingWithItsReason) {
    const std::string pressure = std::string(folder) + "/pressure";
    const auto writePressure = [&](const std::string& text) {
        const int fd = open(pressure.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
    };
    Write("pswpout 10\npgsteal_file 20\n");
    SetCounterFiles(path.c_str(), pressure.c_str());
    const char* names[] = {COUNTER_PSWPOUT, COUNTER_MEMORY_SOME, COUNTER_MEMORY_FULL};
    HCOUNTERS handle = 0;
    ASSERT_EQ(DosOpenCounters(nullptr, names, 3, &handle), 0) << Error(0);
    COUNTERREAD read{};

    writePressure(
        "some avg10=1.00 avg60=0.50 avg300=0.10 total=8589934592123\n"
        "full avg10=0.90 avg60=0.40 avg300=0.05 total=77\n");
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 8589934592123u);
    EXPECT_EQ(read.counters[2].value, 77u);
    EXPECT_EQ(read.counters[2].state, COUNTER_PRESENT);

    writePressure("some avg10=1.00 avg60=0.50 avg300=0.10 total=900\n");
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 900u);
    EXPECT_EQ(read.counters[2].state, COUNTER_MISSING);
    EXPECT_EQ(Missing(handle, 2), pressure + " has no full line");

    ASSERT_EQ(unlink(pressure.c_str()), 0);
    DosCloseCounters(handle);
    ASSERT_EQ(DosOpenCounters(nullptr, names, 3, &handle), 0);
    ASSERT_EQ(DosReadCounters(handle, &read), 0) << "the paging counters are read as ever";
    EXPECT_EQ(read.counters[0].value, 10u);
    for (ULONG i : {1u, 2u}) {
        EXPECT_EQ(read.counters[i].state, COUNTER_MISSING);
        EXPECT_EQ(Missing(handle, i), "Cannot read " + pressure + ": No such file or directory");
    }
    ASSERT_EQ(DosReadCounters(handle, &read), 0);
    EXPECT_EQ(read.counters[1].state, COUNTER_MISSING);
}

TEST_F(CountersTest, AnOpenThatCannotBeServedIsRefusedWithItsReason) {
    HCOUNTERS handle = 7;
    for (const char* bad : {"pgmajfault ", "PSWPOUT", "", "pg/fault"}) {
        const char* unknown[] = {"pswpout", bad};
        EXPECT_NE(DosOpenCounters(nullptr, unknown, 2, &handle), 0) << bad;
        EXPECT_EQ(handle, 0u);
        EXPECT_EQ(Error(0), std::string("No counter is called ") + bad);
    }
    const char* many[MAX_COUNTERS + 1] = {};
    EXPECT_NE(DosOpenCounters(nullptr, many, MAX_COUNTERS + 1, &handle), 0);
    EXPECT_EQ(Error(0), "Too many counters asked of one source");
    COUNTERREAD read{};
    EXPECT_NE(DosReadCounters(0, &read), 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// This machine's counter source: its real /proc/vmstat, and stand-in files for a missing, odd,
// incomplete or older kernel's one.
#include "platform/counter_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/linux/counter_files.h"
#include "platform/linux/node_counter_source.h"
#include "series/series_catalogue.h"

namespace {

// pswpout, pgsteal_file and pswpin, as the monitor asks for them.
const CounterDescription* const DESCRIPTIONS = MeasuredDescriptions.data();

// A counter of /proc/vmstat with no stand-in.
constexpr CounterDescription Description(const char* name) {
    return CounterDescription{name, "", "", CounterUnit::PAGES, nullptr, 0};
}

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
    // This machine's source, with the open's reason in openReason.
    USHORT Open(const CounterDescription* descriptions, ULONG count, CounterHandle* handle) {
        return OpenCounterSource(nullptr, descriptions, count, handle, openReason,
                                 sizeof openReason);
    }
    // A source of the first count descriptions reading the stand-in.
    CounterHandle OpenStandIn(ULONG count = 2) {
        SetCounterFiles(path.c_str());
        CounterHandle handle{};
        EXPECT_EQ(Open(DESCRIPTIONS, count, &handle), 0);
        return handle;
    }
    static std::string Error(CounterHandle handle) {
        char text[256];
        CounterSourceError(handle, text, sizeof text);
        return text;
    }
    static std::string Missing(CounterHandle handle, ULONG index) {
        char text[256];
        CounterSourceMissing(handle, index, text, sizeof text);
        return text;
    }

    char openReason[256] = "";
    char folder[32] = "/tmp/corvane-counters-XXXXXX";
    std::string path;
};

// One pass over the file per read, however the kernel chunks it: its chunks up to the last
// counter wanted, or to the end where one is not there as itself (the stand-in for pgsteal_file
// is only known at the end).
TEST_F(CountersTest, ThisMachinesCountersAreReadInOnePassEach) {
    CounterHandle handle{};
    ASSERT_EQ(Open(DESCRIPTIONS, 2, &handle), 0) << std::string(openReason);
    COUNTERREAD first{};
    COUNTERREAD second{};
    const int64_t before = MonotonicNow();
    ASSERT_EQ(ReadCounterSource(handle, &first), 0) << Error(handle);
    ASSERT_EQ(ReadCounterSource(handle, &second), 0) << Error(handle);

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
    EXPECT_EQ(CloseCounterSource(handle), 0);
    EXPECT_NE(ReadCounterSource(handle, &first), 0);
}

TEST_F(CountersTest, CountersAreReadAfreshByNameInSixtyFourBits) {
    Write("pswpin 1\npswpout 10\npgsteal_file 20\n");
    const CounterHandle handle = OpenStandIn(3);
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[0].value, 10u);
    EXPECT_EQ(read.counters[2].value, 1u);

    Write("pgsteal_file 4294967302\npswpout 11\npswpin 2\n");
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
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
    const CounterDescription names[] = {Description("zswpout"), Description("pgmajfault"),
                                        Description("zswpin")};
    CounterHandle handle{};
    ASSERT_EQ(Open(names, 3, &handle), 0);
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[0].value, 40u);
    EXPECT_EQ(read.counters[1].value, 7u);
    EXPECT_EQ(read.counters[2].state, COUNTER_MISSING);
    EXPECT_EQ(Missing(handle, 2), path + " has no zswpin counter");
    CloseCounterSource(handle);
}

// An older kernel's discard counter is the reclaim sum, another series than pgsteal_file.
TEST_F(CountersTest, OlderKernelsDiscardCounterIsTheReclaimSumOfAnotherOrigin) {
    Write("pswpout 1\npgsteal_kswapd_normal 7\npgsteal_direct_normal 5\n");
    const CounterHandle handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 12u);
    EXPECT_EQ(read.counters[1].origin, 1);
}

// Stand-ins are the description's own: any counter may name the lines whose sum stands in for it,
// and one that names none stays missing.
TEST_F(CountersTest, StandInsAreTheLinesTheDescriptionNames) {
    Write("pswpout 1\nzswpout_a 3\npgsteal_kswapd 9\nzswpout_b 4\n");
    SetCounterFiles(path.c_str());
    const char* const parts[] = {"zswpout_"};
    const CounterDescription descriptions[] = {{"zswpout", "", "", CounterUnit::PAGES, parts, 1},
                                               Description("pgsteal_file"),
                                               MeasuredDescriptions[SERIES_PGSTEAL_FILE]};
    CounterHandle handle{};
    ASSERT_EQ(Open(descriptions, 3, &handle), 0) << openReason;
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[0].value, 7u);
    EXPECT_EQ(read.counters[0].origin, 1);
    EXPECT_EQ(read.counters[1].state, COUNTER_MISSING);
    EXPECT_EQ(read.counters[2].value, 9u);
    EXPECT_EQ(read.counters[2].origin, 1);
    CloseCounterSource(handle);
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
    const CounterHandle handle = OpenStandIn();
    COUNTERREAD read{};
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_NE(ReadCounterSource(handle, &read), 0);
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
    const CounterHandle handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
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
    const CounterHandle handle = OpenStandIn();
    COUNTERREAD read{};
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);

    Write("");
    EXPECT_NE(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(Error(handle), path + " has no pswpout counter");
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_NE(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(Error(handle), "Cannot read " + path + ": No such file or directory");

    Write("pswpout 40\npgsteal_file 50\n");
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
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
    const CounterDescription names[] = {MeasuredDescriptions[SERIES_PSWPOUT],
                                        MeasuredDescriptions[SERIES_MEMORY_SOME],
                                        MeasuredDescriptions[SERIES_MEMORY_FULL]};
    CounterHandle handle{};
    ASSERT_EQ(Open(names, 3, &handle), 0) << std::string(openReason);
    COUNTERREAD read{};

    writePressure(
        "some avg10=1.00 avg60=0.50 avg300=0.10 total=8589934592123\n"
        "full avg10=0.90 avg60=0.40 avg300=0.05 total=77\n");
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 8589934592123u);
    EXPECT_EQ(read.counters[2].value, 77u);
    EXPECT_EQ(read.counters[2].state, COUNTER_PRESENT);

    writePressure("some avg10=1.00 avg60=0.50 avg300=0.10 total=900\n");
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[1].value, 900u);
    EXPECT_EQ(read.counters[2].state, COUNTER_MISSING);
    EXPECT_EQ(Missing(handle, 2), pressure + " has no full line");

    ASSERT_EQ(unlink(pressure.c_str()), 0);
    CloseCounterSource(handle);
    ASSERT_EQ(Open(names, 3, &handle), 0);
    ASSERT_EQ(ReadCounterSource(handle, &read), 0) << "the paging counters are read as ever";
    EXPECT_EQ(read.counters[0].value, 10u);
    for (ULONG i : {1u, 2u}) {
        EXPECT_EQ(read.counters[i].state, COUNTER_MISSING);
        EXPECT_EQ(Missing(handle, i), "Cannot read " + pressure + ": No such file or directory");
    }
    ASSERT_EQ(ReadCounterSource(handle, &read), 0);
    EXPECT_EQ(read.counters[1].state, COUNTER_MISSING);
}

TEST_F(CountersTest, AnOpenThatCannotBeServedIsRefusedWithItsReason) {
    CounterHandle handle{&LocalCounterSource, 7};
    for (const char* bad : {"pgmajfault ", "PSWPOUT", "", "pg/fault"}) {
        const CounterDescription unknown[] = {Description("pswpout"), Description(bad)};
        EXPECT_NE(Open(unknown, 2, &handle), 0) << bad;
        EXPECT_EQ(handle.source, nullptr);
        EXPECT_EQ(std::string(openReason), std::string("No counter is called ") + bad);
    }
    const CounterDescription stall[] = {
        {"memory_most", "", "", CounterUnit::STALL_MICROSECONDS, nullptr, 0}};
    EXPECT_NE(Open(stall, 1, &handle), 0);
    EXPECT_EQ(std::string(openReason), "No counter is called memory_most");
    const char* const tooLong[] = {""};
    const CounterDescription badStandIn[] = {{"pswpout", "", "", CounterUnit::PAGES, tooLong, 1}};
    EXPECT_NE(Open(badStandIn, 1, &handle), 0);
    const CounterDescription many[MAX_COUNTERS + 1] = {};
    EXPECT_NE(Open(many, MAX_COUNTERS + 1, &handle), 0);
    EXPECT_EQ(std::string(openReason), "Too many counters asked of one source");
    COUNTERREAD read{};
    EXPECT_NE(LocalCounterSource.read(0, &read), 0);
}

// The address alone chooses the kind of source; anything but nothing or a web address is
// refused in words that never quote it.
TEST(CounterAddressTest, TheAddressChoosesTheKindOfSource) {
    struct AddressCase {
        const char* address;
        const CounterSource* source;
    };
    const AddressCase cases[] = {
        {nullptr, &LocalCounterSource},
        {"", &LocalCounterSource},
        {"http://n:9100", &NodeCounterSource},
        {"HTTPS://n/metrics", &NodeCounterSource},
        {"ftp://alice:secret@n:9100", nullptr},
        {"n:9100", nullptr},
        {"http:/n", nullptr},
        {" http://n", nullptr},
    };
    for (const AddressCase& c : cases) {
        const char* shown = c.address != nullptr ? c.address : "nullptr";
        const CounterSource* source = &LocalCounterSource;
        char reason[128] = "x";
        EXPECT_EQ(ParseCounterAddress(c.address, &source, reason, sizeof reason) == 0,
                  c.source != nullptr)
            << shown;
        EXPECT_EQ(source, c.source) << shown;
        EXPECT_STREQ(reason, c.source != nullptr
                                 ? ""
                                 : "The node's address must begin with http:// or https://.")
            << shown;
    }
}

}  // namespace

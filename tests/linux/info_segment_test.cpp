// The information segment on Linux: this machine's /proc/vmstat and clock, and stand-in files
// for a missing, incomplete or older kernel's /proc/vmstat.
#include "platform/linux/info_segment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/doscalls.h"

namespace {

class InfoSegTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(folder), nullptr);
        path = std::string(folder) + "/vmstat";
    }
    void TearDown() override {
        ResetInfoSeg();
        unlink(path.c_str());
        rmdir(path.c_str());
        rmdir(folder);
    }
    // Rewrites the stand-in file in place, so a descriptor already open sees the new text, and
    // lets a tick pass, so the next counter read reads it.
    void Write(const std::string& text) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        ExpireInfoSegSnapshot();
    }
    // Serves text as /proc/vmstat and obtains the segment.
    void StartWith(const std::string& text) {
        Write(text);
        ResetInfoSeg(path.c_str());
        SEL global = 0;
        SEL local = 0;
        ASSERT_EQ(DosGetInfoSeg(&global, &local), 0) << Error();
    }
    static USHORT Counter(USHORT offset, ULONG* value) {
        return DosReadInfoSegULong(1, offset, value);
    }
    static std::string Error() {
        char text[256];
        DosQueryInfoSegError(text, sizeof text);
        return text;
    }

    char folder[32] = "/tmp/corvane-infoseg-XXXXXX";
    std::string path;
};

TEST_F(InfoSegTest, ThisMachinesCountersAndClockCanBeRead) {
    ResetInfoSeg();
    SEL global = 0;
    SEL local = 0;
    ASSERT_EQ(DosGetInfoSeg(&global, &local), 0) << Error();
    EXPECT_EQ(global, 1);
    EXPECT_EQ(local, 2);
    EXPECT_EQ(DosGetInfoSeg(&global, &local), 0);
    EXPECT_EQ(Error(), "");

    EXPECT_NE(DosReadInfoSegByte(global, INFOSEG_MINOR_VERSION), INFOSEG_SHIFTED_COUNTERS_VERSION);
    ULONG swap = 0;
    ULONG discard = 0;
    EXPECT_EQ(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Counter(INFOSEG_DISCARD_COUNTER, &discard), 0);
    EXPECT_EQ(DosReadInfoSegUShort(local, INFOSEG_LOCAL_PID), USHORT(getpid()));

    ULONG before = 0;
    ULONG after = 0;
    DosReadInfoSegULong(global, INFOSEG_MSEC_CLOCK, &before);
    DosSleep(20);
    DosReadInfoSegULong(global, INFOSEG_MSEC_CLOCK, &after);
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 10000u);
}

TEST_F(InfoSegTest, CountersAreReadAfreshByName) {
    StartWith("pswpin 1\npswpout 10\npgsteal_file 20\n");

    Write("pgsteal_file 4294967302\npswpout 11\n");
    ULONG swap = 0;
    ULONG discard = 0;
    EXPECT_EQ(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Counter(INFOSEG_DISCARD_COUNTER, &discard), 0);
    EXPECT_EQ(swap, 11u);
    EXPECT_EQ(discard, 6u);
    // Fields the layer does not serve read 0.
    EXPECT_EQ(Counter(INFOSEG_SWAP_COUNTER_SHIFTED, &swap), 0);
    EXPECT_EQ(swap, 0u);
}

TEST_F(InfoSegTest, OlderKernelsDiscardCounterIsTheReclaimSum) {
    StartWith("pswpout 1\npgsteal_kswapd_normal 7\npgsteal_direct_normal 5\n");
    ULONG discard = 0;
    EXPECT_EQ(Counter(INFOSEG_DISCARD_COUNTER, &discard), 0);
    EXPECT_EQ(discard, 12u);
}

enum class Stand { File, Nothing, Fifo, Folder };

struct UnavailableCase {
    const char* name;
    Stand stand;       // what stands at the path
    const char* text;  // the file's text
    bool cannotRead;   // else a counter is missing
    const char* detail;
};

class InfoSegUnavailableTest : public InfoSegTest,
                               public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(InfoSegUnavailableTest, SaysWhyAndKeepsSayingIt) {
    const UnavailableCase& c = GetParam();
    if (c.stand == Stand::File) {
        Write(c.text);
    } else if (c.stand == Stand::Fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (c.stand == Stand::Folder) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    ResetInfoSeg(path.c_str());
    SEL global = 0;
    SEL local = 0;

    EXPECT_NE(DosGetInfoSeg(&global, &local), 0);
    std::string expected = c.cannotRead ? "Cannot read " + path + ": " + c.detail
                                        : path + " has no " + c.detail + " counter";
    EXPECT_EQ(Error(), expected);
    EXPECT_NE(DosGetInfoSeg(&global, &local), 0);
    ULONG swap = 1;
    EXPECT_NE(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(swap, 0u);
    // The local segment is there regardless.
    EXPECT_EQ(local, 2);
    EXPECT_EQ(DosReadInfoSegUShort(local, INFOSEG_LOCAL_PID), USHORT(getpid()));
}

const std::string tooLarge = "pswpout 1\npgsteal_file 2\n" + std::string(16384, '\n');

INSTANTIATE_TEST_SUITE_P(
    Cases, InfoSegUnavailableTest,
    ::testing::Values(
        UnavailableCase{"NoFile", Stand::Nothing, "", true, "No such file or directory"},
        // Neither may hold the open or the read: a FIFO without a writer would block both.
        UnavailableCase{"Fifo", Stand::Fifo, "", true, "it is not a regular file"},
        UnavailableCase{"Folder", Stand::Folder, "", true, "it is not a regular file"},
        UnavailableCase{"NoSwapCounter", Stand::File, "pswpin 1\npgsteal_file 2\n", false,
                        "pswpout"},
        UnavailableCase{"NoDiscardCounter", Stand::File, "pswpout 1\npgsteal_anon 2\n", false,
                        "pgsteal_file"},
        UnavailableCase{"TooLarge", Stand::File, tooLarge.c_str(), true,
                        "it is larger than the read buffer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InfoSegTest, CounterLostAfterStartIsReportedOnItsRead) {
    StartWith("pswpout 1\npgsteal_file 2\n");

    Write("pgsteal_file 3\n");
    ULONG swap = 0;
    EXPECT_NE(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Error(), path + " has no pswpout counter");
}

// The file is kept open while it can be read; after a failed read the next one opens it by
// name again, so counters that come back are found, and the reason goes with the outage.
TEST_F(InfoSegTest, CountersThatDisappearAndComeBackAreReadAgain) {
    StartWith("pswpout 1\npgsteal_file 2\n");
    ULONG swap = 0;

    Write("");
    EXPECT_NE(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Error(), path + " has no pswpout counter");
    ASSERT_EQ(unlink(path.c_str()), 0);
    // No snapshot after a failure: the next read goes to the file at once.
    EXPECT_NE(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Error(), "Cannot read " + path + ": No such file or directory");

    Write("pswpout 40\npgsteal_file 50\n");
    ULONG discard = 0;
    EXPECT_EQ(Counter(INFOSEG_SWAP_COUNTER, &swap), 0);
    EXPECT_EQ(Counter(INFOSEG_DISCARD_COUNTER, &discard), 0);
    EXPECT_EQ(swap, 40u);
    EXPECT_EQ(discard, 50u);
    EXPECT_EQ(Error(), "");
}

// Reads within one tick are one snapshot: one file read of two preads (the text, then its end),
// whichever counters are read and how often.
TEST_F(InfoSegTest, ReadsWithinATickShareOneFileRead) {
    StartWith("pswpout 1\npgsteal_file 2\n");
    const InfoSegReadCounts atStart = InfoSegReads();
    EXPECT_EQ(atStart.fileReads, 1u);
    EXPECT_EQ(atStart.preads, 2u);

    Write("pswpout 3\npgsteal_file 4\n");
    ULONG values[4] = {};
    Counter(INFOSEG_SWAP_COUNTER, &values[0]);
    Counter(INFOSEG_DISCARD_COUNTER, &values[1]);
    Counter(INFOSEG_SWAP_COUNTER, &values[2]);
    Write("pswpout 5\npgsteal_file 6\n");
    Counter(INFOSEG_DISCARD_COUNTER, &values[3]);
    EXPECT_EQ(values[0], 3u);
    EXPECT_EQ(values[1], 4u);
    EXPECT_EQ(values[2], 3u);
    EXPECT_EQ(values[3], 6u);
    EXPECT_EQ(InfoSegReads().fileReads, 3u);
    EXPECT_EQ(InfoSegReads().preads, 6u);
}

// The local offset follows summer time to the second it changes, though it is looked up only
// once per quarter hour. Berlin went to summer time at 2026-03-29 01:00:00 UTC.
TEST(InfoSegZoneTest, OffsetFollowsSummerTimeAtItsChange) {
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    ResetInfoSeg();
    constexpr time_t change = 1774746000;
    struct Case {
        time_t utc;
        SHORT minutesWest;
    };
    // In this order: a later moment of a quarter first, then an earlier one of the same
    // quarter, across the change and back.
    const Case cases[] = {
        {change - 1, -60},    {change - 15 * 60, -60}, {change, -120},
        {change + 899, -120}, {change - 1, -60},       {change + 24 * 3600, -120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoSegMinutesWestAt(c.utc), c.minutesWest) << c.utc;
    }
    if (before != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ResetInfoSeg();
}

}  // namespace

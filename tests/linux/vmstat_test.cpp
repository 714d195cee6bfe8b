// SPDX-License-Identifier: MIT
// Finding the paging counters in /proc/vmstat text by name, and reading the file whole in one
// pass.
#include "platform/linux/vmstat.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    // What pswpout and pgsteal_file read as: present with value and origin, or missing (-1).
    int64_t swap;
    int64_t discard;
    USHORT discardOrigin;
};

class ParseCountersTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCountersTest, FindsEachCounterByNameInOneWalk) {
    const ParseCase& c = GetParam();
    const char* const standIns[] = {"pgsteal_kswapd", "pgsteal_direct"};
    const CounterDescription descriptions[] = {
        {"pswpout", "", "", CounterUnit::PAGES, nullptr, 0},
        {"pgsteal_file", "", "", CounterUnit::PAGES, standIns, 2}};
    COUNTERVALUE values[2];
    ParseVmstatCounters(c.text, descriptions, 2, values);
    const int64_t expected[] = {c.swap, c.discard};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(descriptions[i].name);
        EXPECT_EQ(values[i].state, expected[i] < 0 ? COUNTER_MISSING : COUNTER_PRESENT);
        if (expected[i] >= 0) {
            EXPECT_EQ(values[i].value, uint64_t(expected[i]));
        }
    }
    if (c.discard >= 0) {
        EXPECT_EQ(values[1].origin, c.discardOrigin);
    }
    EXPECT_EQ(values[0].origin, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCountersTest,
    ::testing::Values(
        ParseCase{"Plain", "pswpin 3\npswpout 12\npgfault 99\npgsteal_file 40\n", 12, 40, 0},
        ParseCase{"LongerNameFirst", "pswpout_x 5\npswpout 7\n", 7, -1, 0},
        ParseCase{"OnlyLongerNames", "pswpout_x 5\nxpswpout 6\n", -1, -1, 0},
        ParseCase{"Empty", "", -1, -1, 0},
        ParseCase{"LastLineWithoutNewline", "pswpin 3\npswpout 9", 9, -1, 0},
        ParseCase{"BeyondThirtyTwoBits", "pswpout 4294967297\n", 4294967297, -1, 0},
        ParseCase{"BeyondSixtyFourBitsKeepsTheLowBits", "pswpout 18446744073709551621\n", 5, -1, 0},
        ParseCase{"NoNumber", "pswpout \npgfault 2\n", -1, -1, 0},
        ParseCase{"NotANumber", "pswpout 12a\n", -1, -1, 0},
        ParseCase{"NameAlone", "pswpout\n", -1, -1, 0},
        ParseCase{"FileCounterOverTheReclaimSum",
                  "pgsteal_kswapd 10\npgsteal_direct 5\npgsteal_anon 3\npgsteal_file 40\n", -1, 40,
                  0},
        // Kernels before 5.8 have no pgsteal_file: the reclaim sum stands in, marked so.
        ParseCase{"NodeSumStandsIn",
                  "pgsteal_kswapd 10\npgsteal_direct 5\npgsteal_khugepaged 100\n", -1, 15, 1},
        ParseCase{"ZoneSumStandsIn",
                  "pgsteal_kswapd_dma 1\npgsteal_kswapd_normal 2\npgsteal_direct_normal 3\n"
                  "pgsteal_direct_movable 4\npgscan_kswapd_normal 50\n",
                  -1, 10, 1},
        ParseCase{"NoneOfThem", "pgsteal_anon 5\npgscan_direct 7\n", -1, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadVmstatTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fd = mkstemp(path);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        close(fd);
        unlink(path);
    }
    void Write(const std::string& text) {
        ASSERT_EQ(ftruncate(fd, 0), 0);
        ASSERT_EQ(pwrite(fd, text.data(), text.size(), 0), ssize_t(text.size()));
    }

    char path[32] = "/tmp/corvane-vmstat-XXXXXX";
    int fd = -1;
    char buffer[16];
};

TEST_F(ReadVmstatTest, ReadsTheWholeFileAfreshEachTime) {
    std::string_view text;
    FileReadCounts counts{};
    Write("pswpout 123\n");
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text, &counts), 0);
    EXPECT_EQ(text, "pswpout 123\n");

    Write("pswpout 4\n");
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text, &counts), 0);
    EXPECT_EQ(text, "pswpout 4\n");
    // A pass is the text's chunks and one read that finds the end.
    EXPECT_EQ(counts.passes, 2u);
    EXPECT_EQ(counts.endReads, 2u);
    EXPECT_EQ(counts.preads, 4u);
}

// Given what the reader wants, a pass ends at the first chunk whose whole lines hold it: the text
// is those lines, a line cut by the chunk is left out, and a file larger than the buffer is no
// error then. What never holds reads on to the end, and past the buffer is an error as before.
TEST_F(ReadVmstatTest, APassEndsAtTheWholeLinesThatHoldWhatIsWanted) {
    const auto hasPswpout = [](std::string_view lines, void*) {
        return lines.find("pswpout ") != std::string_view::npos;
    };
    const auto never = [](std::string_view, void*) { return false; };
    std::string_view text;
    FileReadCounts counts{};
    // The buffer takes 16 bytes a chunk: "pswpout 123\npgs" and so on.
    Write("pswpout 123\npgsteal_file 5\npgfault 9\n");
    const ReadEnough wanted{hasPswpout, nullptr};
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text, &counts, &wanted), 0);
    EXPECT_EQ(text, "pswpout 123\n");
    EXPECT_EQ(counts.preads, 1u);
    EXPECT_EQ(counts.endReads, 0u);

    const ReadEnough unheld{never, nullptr};
    EXPECT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text, &counts, &unheld), EFBIG);
    Write("pgfault 9\n");
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text, &counts, &unheld), 0);
    EXPECT_EQ(text, "pgfault 9\n");
    EXPECT_EQ(counts.endReads, 1u);
}

TEST_F(ReadVmstatTest, FileFillingTheBufferExactlyFits) {
    std::string_view text;
    Write(std::string(sizeof buffer, 'a'));
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text), 0);
    EXPECT_EQ(text.size(), sizeof buffer);
}

TEST_F(ReadVmstatTest, FileLargerThanTheBufferIsAnError) {
    std::string_view text = "untouched";
    Write(std::string(sizeof buffer + 1, 'a'));
    EXPECT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text), EFBIG);
    EXPECT_EQ(text, "untouched");
}

TEST(ReadVmstatErrorTest, ClosedFileGivesItsErrno) {
    char buffer[16];
    std::string_view text;
    EXPECT_EQ(ReadVmstat(-1, buffer, sizeof buffer, &text), EBADF);
}

}  // namespace

// Finding the paging counters in /proc/vmstat text by name, and reading the file whole.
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
    bool (*parse)(std::string_view, ULONG*);
    const char* text;
    bool found;
    ULONG value;
};

class ParseCounterTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCounterTest, FindsTheCounterByName) {
    const ParseCase& c = GetParam();
    ULONG value = 0xDEAD;
    EXPECT_EQ(c.parse(c.text, &value), c.found);
    EXPECT_EQ(value, c.found ? c.value : 0xDEAD);
}

auto* const swap = ParseSwapCounter;
auto* const discard = ParseDiscardCounter;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCounterTest,
    ::testing::Values(
        ParseCase{"Plain", swap, "pswpin 3\npswpout 12\npgfault 99\n", true, 12},
        ParseCase{"LongerNameFirst", swap, "pswpout_x 5\npswpout 7\n", true, 7},
        ParseCase{"OnlyLongerNames", swap, "pswpout_x 5\nxpswpout 6\n", false, 0},
        ParseCase{"Missing", swap, "pswpin 3\npgfault 99\n", false, 0},
        ParseCase{"Empty", swap, "", false, 0},
        ParseCase{"LastLineWithoutNewline", swap, "pswpin 3\npswpout 9", true, 9},
        ParseCase{"Above32Bits", swap, "pswpout 4294967297\n", true, 1},
        ParseCase{"Above64Bits", swap, "pswpout 18446744073709551621\n", true, 5},
        ParseCase{"NoNumber", swap, "pswpout \npgfault 2\n", false, 0},
        ParseCase{"NotANumber", swap, "pswpout 12a\n", false, 0},
        ParseCase{"NameAlone", swap, "pswpout\n", false, 0},
        ParseCase{"FileCounter", discard,
                  "pgsteal_kswapd 10\npgsteal_direct 5\npgsteal_anon 3\npgsteal_file 40\n", true,
                  40},
        ParseCase{"NodeSum", discard,
                  "pgsteal_kswapd 10\npgsteal_direct 5\npgsteal_khugepaged 100\n", true, 15},
        ParseCase{"ZoneSum", discard,
                  "pgsteal_kswapd_dma 1\npgsteal_kswapd_normal 2\npgsteal_direct_normal 3\n"
                  "pgsteal_direct_movable 4\npgscan_kswapd_normal 50\n",
                  true, 10},
        ParseCase{"SumKeepsLow32Bits", discard, "pgsteal_kswapd 4294967295\npgsteal_direct 2\n",
                  true, 1},
        ParseCase{"NoneOfThem", discard, "pgsteal_anon 5\npgscan_direct 7\n", false, 0}),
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
    Write("pswpout 123\n");
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text), 0);
    EXPECT_EQ(text, "pswpout 123\n");

    Write("pswpout 4\n");
    ASSERT_EQ(ReadVmstat(fd, buffer, sizeof buffer, &text), 0);
    EXPECT_EQ(text, "pswpout 4\n");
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

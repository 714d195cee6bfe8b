// SPDX-License-Identifier: MIT
// The texts a sweep of swap users reads, good and hostile: a process's status and stat, and a
// cgroup's memory.stat.
#include "platform/linux/swap_user_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint64_t UNTOUCHED = 0xDEAD;

struct StatusCase {
    const char* name;
    std::string text;
    bool found;
    const char* processName;
    uint64_t swapBytes;
};

class ProcessStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ProcessStatusTest, GivesTheNameAndTheSwapOrNothing) {
    const StatusCase& c = GetParam();
    char name[16] = "untouched";
    uint64_t swapBytes = UNTOUCHED;
    EXPECT_EQ(ParseProcessStatus(c.text, name, sizeof name, &swapBytes), c.found);
    EXPECT_EQ(swapBytes, c.found ? c.swapBytes : UNTOUCHED);
    if (c.found) {
        EXPECT_STREQ(name, c.processName);
    }
}

const std::string STATUS_HEAD = "Name:\tpython3\nUmask:\t0022\nState:\tS (sleeping)\nPid:\t1234\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessStatusTest,
    ::testing::Values(
        StatusCase{"AsTheKernelWritesIt",
                   STATUS_HEAD + "VmRSS:\t  131072 kB\nVmSwap:\t  634880 kB\nThreads:\t1\n", true,
                   "python3", 634880ull * 1024},
        StatusCase{"NoSwapYet", STATUS_HEAD + "VmSwap:\t       0 kB\n", true, "python3", 0},
        StatusCase{"LastLineWithoutNewline", STATUS_HEAD + "VmSwap:\t12 kB", true, "python3",
                   12 * 1024},
        StatusCase{"KernelThreadHasNoSwapLine", "Name:\tkworker/0:1\nState:\tI (idle)\n", false, "",
                   0},
        StatusCase{"NoNameLine", "Pid:\t1\nVmSwap:\t4 kB\n", false, "", 0},
        StatusCase{"Empty", "", false, "", 0},
        StatusCase{"SwapTwice", STATUS_HEAD + "VmSwap:\t4 kB\nVmSwap:\t8 kB\n", false, "", 0},
        StatusCase{"NameTwice", STATUS_HEAD + "Name:\tother\nVmSwap:\t4 kB\n", false, "", 0},
        StatusCase{"SwapWithoutUnit", STATUS_HEAD + "VmSwap:\t4\n", false, "", 0},
        StatusCase{"SwapInAnotherUnit", STATUS_HEAD + "VmSwap:\t4 MB\n", false, "", 0},
        StatusCase{"SwapNegative", STATUS_HEAD + "VmSwap:\t-4 kB\n", false, "", 0},
        StatusCase{"SwapNotDigits", STATUS_HEAD + "VmSwap:\t4x kB\n", false, "", 0},
        StatusCase{"SwapBeyond64Bits", STATUS_HEAD + "VmSwap:\t18446744073709551616 kB\n", false,
                   "", 0},
        StatusCase{"SwapBytesBeyond64Bits", STATUS_HEAD + "VmSwap:\t18014398509481984 kB\n", false,
                   "", 0},
        StatusCase{"LargestSwapThatFits", STATUS_HEAD + "VmSwap:\t18014398509481983 kB\n", true,
                   "python3", 18014398509481983ull * 1024},
        StatusCase{"NameIsMadePrintableAndCut",
                   std::string("Name:\tev\x01l\x1b[2J\xff name that runs on\nVmSwap:\t1 kB\n"),
                   true, "ev?l?[2J? name ", 1024},
        StatusCase{"NameWithColons", "Name:\ta:b:c\nVmSwap:\t1 kB\n", true, "a:b:c", 1024},
        StatusCase{"EmptyName", "Name:\t\nVmSwap:\t1 kB\n", true, "", 1024},
        StatusCase{"NulBytesInTheText", std::string("Name:\tx\0y\nVmSwap:\t2 kB\n", 23), true,
                   "x?y", 2048}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

struct StartCase {
    const char* name;
    std::string text;
    bool found;
    uint64_t ticks;
};

class StatStartTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StatStartTest, GivesTheStartTimeAfterTheName) {
    const StartCase& c = GetParam();
    uint64_t ticks = UNTOUCHED;
    EXPECT_EQ(ParseStatStartTime(c.text, &ticks), c.found);
    EXPECT_EQ(ticks, c.found ? c.ticks : UNTOUCHED);
}

const std::string STAT_TAIL = " 3133440 390 18446744073709551615 94320468938752 0\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StatStartTest,
    ::testing::Values(
        StartCase{"AsTheKernelWritesIt",
                  "10377 (cat) R 10369 10369 14700 0 -1 4194304 99 0 0 0 0 0 0 0 20 0 1 0 2086325" +
                      STAT_TAIL,
                  true, 2086325},
        StartCase{"NameWithBlanksAndParentheses",
                  "7 (a) b (c d)) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99" + STAT_TAIL, true,
                  99},
        StartCase{"EndsAtTheStartTime", "7 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 42", true,
                  42},
        StartCase{"TooFewFields", "7 (x) S 1 1 1 0 -1 0 0 0", false, 0},
        StartCase{"NoParenthesis", "7 x S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 42", false, 0},
        StartCase{"StartNotDigits", "7 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 4a2", false, 0},
        StartCase{"StartBeyond64Bits",
                  "7 (x) S 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 18446744073709551616", false, 0},
        StartCase{"Empty", "", false, 0}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

struct MemoryStatCase {
    const char* name;
    std::string text;
    bool found;
    uint64_t pagesOut;
    uint64_t pagesIn;
};

class MemoryStatTest : public ::testing::TestWithParam<MemoryStatCase> {};

TEST_P(MemoryStatTest, GivesBothSwapCountsOrNothing) {
    const MemoryStatCase& c = GetParam();
    uint64_t out = UNTOUCHED;
    uint64_t in = UNTOUCHED;
    EXPECT_EQ(ParseMemoryStatSwaps(c.text, &out, &in), c.found);
    EXPECT_EQ(out, c.found ? c.pagesOut : UNTOUCHED);
    EXPECT_EQ(in, c.found ? c.pagesIn : UNTOUCHED);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStatTest,
    ::testing::Values(
        MemoryStatCase{"AsTheKernelWritesIt",
                       "anon 134217728\nfile 4096\npswpin 3072\npswpout 158720\nzswpin 0\n", true,
                       158720, 3072},
        MemoryStatCase{"OlderKernelWithoutThem", "anon 1\nfile 2\npgfault 3\n", false, 0, 0},
        MemoryStatCase{"OnlyOne", "pswpout 5\n", false, 0, 0},
        MemoryStatCase{"Twice", "pswpout 5\npswpin 1\npswpout 6\n", false, 0, 0},
        MemoryStatCase{"PrefixIsNotTheName", "pswpout_x 5\npswpin 1\npswpout 6\n", true, 6, 1},
        MemoryStatCase{"NotDigits", "pswpout five\npswpin 1\n", false, 0, 0},
        MemoryStatCase{"Beyond64Bits", "pswpout 18446744073709551616\npswpin 1\n", false, 0, 0},
        MemoryStatCase{"Empty", "", false, 0, 0}),
    [](const ::testing::TestParamInfo<MemoryStatCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace

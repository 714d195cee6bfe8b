// SPDX-License-Identifier: MIT
// Finding the cumulative memory stall of /proc/pressure/memory text, and the machine's own file.
#include "platform/linux/pressure.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each output starts from this odd value, so a lookup that fails and still writes something, even
// 0, is caught.
constexpr uint64_t UNTOUCHED = 0xDEAD;

// One text with the outcome expected for each kind. The numbers some and full count only where
// their found flag is true; elsewhere the 0 is filler, and the test compares against UNTOUCHED.
struct PressureCase {
    const char* name;
    const char* text;
    bool someFound;
    uint64_t some;
    bool fullFound;
    uint64_t full;
};

class PressureTotalTest : public ::testing::TestWithParam<PressureCase> {};

// Both kinds are looked up separately in the same text, so a damaged line of one kind has to fail
// by itself and leave the other kind's result intact.
TEST_P(PressureTotalTest, FindsEachLinesTotalOrNothing) {
    const PressureCase& c = GetParam();
    uint64_t some = UNTOUCHED;
    uint64_t full = UNTOUCHED;
    EXPECT_EQ(FindPressureTotal(c.text, "some", &some), c.someFound);
    EXPECT_EQ(some, c.someFound ? c.some : UNTOUCHED);
    EXPECT_EQ(FindPressureTotal(c.text, "full", &full), c.fullFound);
    EXPECT_EQ(full, c.fullFound ? c.full : UNTOUCHED);
}

// The limits sit side by side: 18446744073709551615 is the largest uint64_t and must be found,
// while one more must be refused and not wrapped to 0. A kind with two totals, on one line or
// spread over two, counts as not found, because neither can be preferred. The closing lambda turns
// each case's name into part of the test name, so names must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PressureTotalTest,
    ::testing::Values(
        PressureCase{"BothLines",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=21591949\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=21452587\n",
                     true, 21591949, true, 21452587},
        PressureCase{"NoFullLine", "some avg10=62.10 avg60=30.00 avg300=9.75 total=1234\n", true,
                     1234, false, 0},
        PressureCase{"MissingNewline",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=5\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=4",
                     true, 5, true, 4},
        PressureCase{"Empty", "", false, 0, false, 0},
        PressureCase{"HugeTotals",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551615\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=4294967296000\n",
                     true, 18446744073709551615u, true, 4294967296000},
        PressureCase{"TotalBeyond64BitsIsNotWrapped",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=18446744073709551616\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=99999999999999999999\n",
                     false, 0, false, 0},
        PressureCase{"ExtraFieldsAnywhere",
                     "some avg10=0.00 total=77 avg60=0.00 avg300=0.00 avg3600=1.5\n"
                     "full\tavg10=0.00  avg60=0.00 avg300=0.00 total=66 spikes=3\n",
                     true, 77, true, 66},
        PressureCase{"TotalFirstAndOtherLines",
                     "cpu total=1\nsome total=9\nfull total=8\nsomething total=7\n", true, 9, true,
                     8},
        PressureCase{"GarbageNumber",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=12x4\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=-3\n",
                     false, 0, false, 0},
        PressureCase{"EmptyNumberAndSign",
                     "some avg10=0.00 avg60=0.00 avg300=0.00 total=\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=+3\n",
                     false, 0, false, 0},
        PressureCase{"NoTotal",
                     "some avg10=0.00 avg60=0.00 avg300=0.00\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 totals=5\n",
                     false, 0, false, 0},
        PressureCase{"FieldWithoutValue",
                     "some avg10=0.00 garbage total=10\n"
                     "full avg10=0.00 =1 total=10\n",
                     false, 0, false, 0},
        PressureCase{"TotalTwiceOnOneLine", "some total=1 total=2\nfull total=3\n", false, 0, true,
                     3},
        PressureCase{"KindOnTwoLines", "some total=1\nfull total=3\nsome total=2\n", false, 0, true,
                     3},
        PressureCase{"KindMustBeTheWholeFirstWord",
                     "somewhat total=1\nfull_ total=3\n xsome total=2\n", false, 0, false, 0},
        PressureCase{"GarbageLineOfOneKindLeavesTheOther",
                     "some \x01\x02 avg10\n"
                     "full avg10=0.00 avg60=0.00 avg300=0.00 total=42\n",
                     false, 0, true, 42},
        PressureCase{"BinaryNoise", "\x7f\xff\xfe\n\n\n=\n", false, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The second line begins with a space, so the text before its first separator is empty, just like
// the kind asked for. A plain comparison of the two would match and deliver 5.
TEST(PressureKindTest, AnEmptyKindFindsNothing) {
    uint64_t total = UNTOUCHED;
    EXPECT_FALSE(FindPressureTotal("\n total=5\n", "", &total));
    EXPECT_EQ(total, UNTOUCHED);
}

// The kernel's own text, where this machine has stall information.
TEST(PressureFileTest, ThisMachinesFileGivesTheSomeTotal) {
    std::ifstream file("/proc/pressure/memory");
    std::ostringstream text;
    text << file.rdbuf();
    // A file that did not open leaves its stream in the failed state. One that opens but yields
    // nothing marks the string stream as failed and not the file, so the empty text needs its own
    // check.
    if (!file || text.str().empty()) {
        GTEST_SKIP() << "no memory stall information on this kernel";
    }
    // The number differs between machines and moments, so only the finding is checked, and the
    // text is printed if that fails.
    uint64_t some = 0;
    EXPECT_TRUE(FindPressureTotal(text.str(), "some", &some)) << text.str();
}

}  // namespace

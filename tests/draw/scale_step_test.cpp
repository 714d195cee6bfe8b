// SPDX-License-Identifier: MIT
// The automatic Y maximum for the points in view, the step between its labels and the labels'
// texts in columns of 4 to 7 characters.
#include "draw/scale_step.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint64_t ULONG_TOP = std::numeric_limits<ULONG>::max();
constexpr uint64_t UINT64_TOP = std::numeric_limits<uint64_t>::max();

// Every round maximum, 10 to 10^19, ascending.
std::vector<uint64_t> RoundMaxima() {
    std::vector<uint64_t> maxima;
    for (uint64_t power = 10;; power *= 10) {
        maxima.push_back(power);
        if (power == AUTO_AXIS_LIMIT) {
            return maxima;
        }
        maxima.push_back(2 * power);
        maxima.push_back(5 * power);
    }
}

// The labels of the column from 0 up, blank-separated.
std::string Labels(uint64_t axisMax, uint64_t step, int width) {
    std::string labels;
    for (uint64_t value = 0;; value += step) {
        if (!labels.empty()) {
            labels += ' ';
        }
        labels += ScaleLabelText(value, axisMax, width).text;
        if (axisMax - value < step) {
            return labels;
        }
    }
}

struct ViewCase {
    const char* name;
    std::vector<ULONG> view;
    uint64_t axisMax;
    USHORT divisions;
    int width;
    const char* labels;
};

class ViewScaleTest : public ::testing::TestWithParam<ViewCase> {};

TEST_P(ViewScaleTest, GivesTheMaximumAndItsLabels) {
    const ViewCase& c = GetParam();
    const uint64_t axisMax = AutoAxisMax(c.view);
    EXPECT_EQ(axisMax, c.axisMax);
    EXPECT_EQ(Labels(axisMax, LabelStep(axisMax, c.divisions, c.width), c.width), c.labels);
}

INSTANTIATE_TEST_SUITE_P(
    Views, ViewScaleTest,
    ::testing::Values(
        ViewCase{"Empty", {}, 10, 10, 4, "0 1 2 3 4 5 6 7 8 9 10"},
        ViewCase{"AllZero", {0, 0, 0}, 10, 5, 4, "0 2 4 6 8 10"},
        ViewCase{"Seven", {0, 7, 3}, 10, 4, 7, "0 5 10"},
        ViewCase{"TenStaysTen", {10}, 10, 2, 4, "0 5 10"},
        ViewCase{"ElevenTakesTheNextStep", {11}, 20, 4, 4, "0 5 10 15 20"},
        ViewCase{"QuarterSteps", {99, 1}, 100, 4, 4, "0 25 50 75 100"},
        ViewCase{"AboveTheOldLimitIn4",
                 {3, 65001, 12},
                 100000,
                 10,
                 4,
                 "0 10k 20k 30k 40k 50k 60k 70k 80k 90k 100k"},
        ViewCase{"AboveTheOldLimitIn5",
                 {65001},
                 100000,
                 10,
                 5,
                 "0 10k 20k 30k 40k 50k 60k 70k 80k 90k 100k"},
        ViewCase{"AboveTheOldLimitIn6", {65001}, 100000, 5, 6, "0 20000 40000 60000 80000 100000"},
        ViewCase{"AboveTheOldLimitIn7", {65001}, 100000, 4, 7, "0 25000 50000 75000 100000"},
        ViewCase{"MillionIn4",
                 {1000000},
                 1000000,
                 10,
                 4,
                 "0 100k 200k 300k 400k 500k 600k 700k 800k 900k 1M"},
        ViewCase{"MillionIn4By4", {1000000}, 1000000, 4, 4, "0 250k 500k 750k 1M"},
        ViewCase{"MillionIn6", {999999, 1000000}, 1000000, 2, 6, "0 500k 1M"},
        ViewCase{"MillionIn7", {1000000}, 1000000, 5, 7, "0 200000 400000 600000 800000 1000000"},
        ViewCase{"MillionAndOneIn5",
                 {1000001},
                 2000000,
                 10,
                 5,
                 "0 200k 400k 600k 800k 1M 1.2M 1.4M 1.6M 1.8M 2M"},
        ViewCase{"Largest32BitIn4",
                 {ULONG(ULONG_TOP)},
                 5000000000,
                 10,
                 4,
                 "0 500M 1G 1.5G 2G 2.5G 3G 3.5G 4G 4.5G 5G"},
        ViewCase{"Largest32BitIn5By5", {ULONG(ULONG_TOP)}, 5000000000, 5, 5, "0 1G 2G 3G 4G 5G"},
        ViewCase{"Largest32BitIn6By4", {ULONG(ULONG_TOP)}, 5000000000, 4, 6, "0 2.5G 5G"},
        ViewCase{"Largest32BitIn7By2", {0, ULONG(ULONG_TOP)}, 5000000000, 2, 7, "0 2.5G 5G"},
        // A spike takes the scale up while it is in view and down once it has scrolled out.
        ViewCase{"SpikeInView", {5, 90000, 3}, 100000, 2, 4, "0 50k 100k"},
        ViewCase{"SpikeScrolledOut", {5, 3}, 10, 2, 4, "0 5 10"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoAxisMaxTest, RoundsUpToTheNextRoundValue) {
    struct Case {
        uint64_t largest;
        uint64_t axisMax;
    };
    for (const Case c :
         {Case{0, 10}, Case{1, 10}, Case{19, 20}, Case{20, 20}, Case{21, 50}, Case{51, 100},
          Case{65000, 100000}, Case{1999999, 2000000}, Case{ULONG_TOP, 5000000000},
          Case{2000000000000000001, 5000000000000000000},
          Case{5000000000000000001, AUTO_AXIS_LIMIT}, Case{AUTO_AXIS_LIMIT, AUTO_AXIS_LIMIT},
          // No round value beyond 10^19 fits 64 bits: the top of the scale holds.
          Case{AUTO_AXIS_LIMIT + 1, AUTO_AXIS_LIMIT}, Case{UINT64_TOP, AUTO_AXIS_LIMIT}}) {
        EXPECT_EQ(AutoAxisMax(c.largest), c.axisMax) << c.largest;
    }
}

// Around every round value: itself is its own maximum, one less still needs it, one more the
// next one.
TEST(AutoAxisMaxTest, EveryRoundValueIsTheMaximumUpToItself) {
    const std::vector<uint64_t> maxima = RoundMaxima();
    for (size_t i = 0; i < maxima.size(); ++i) {
        EXPECT_EQ(AutoAxisMax(maxima[i]), maxima[i]);
        EXPECT_EQ(AutoAxisMax(maxima[i] - 1), maxima[i]);
        if (i + 1 < maxima.size()) {
            EXPECT_EQ(AutoAxisMax(maxima[i] + 1), maxima[i + 1]);
        }
    }
}

TEST(LabelStepTest, ChoosesARoundStepThatFits) {
    struct Case {
        uint64_t axisMax;
        USHORT divisions;
        int width;
        uint64_t step;
    };
    for (const Case c : {
             Case{10, 10, 4, 1},
             Case{10, 5, 4, 2},
             // 2.5 is no whole step: the next round one.
             Case{10, 4, 4, 5},
             Case{10, 1, 4, 10},
             Case{10, 0, 4, 10},
             Case{100, 4, 4, 25},
             Case{10000000, 4, 4, 2500000},
             // "2.5M" needs 4 characters: in 3 the labels are 0, 5M, 10M.
             Case{10000000, 4, 3, 5000000},
             // "500M" needs 4: in 3, whole gigapages.
             Case{5000000000, 10, 3, 1000000000},
             Case{AUTO_AXIS_LIMIT, 10, 4, 1000000000000000000},
             // No round step fits 2 characters: the smallest round one.
             Case{100000, 10, 2, 10000},
             // Fixed maxima that no round step divides in few enough steps: the grid's divisor.
             Case{123, 10, 4, 41},
             Case{97, 10, 4, 97},
             Case{65000, 10, 6, 6500},
             Case{7, 10, 4, 1},
             Case{3, 5, 4, 1},
             Case{0, 10, 4, 1},
         }) {
        EXPECT_EQ(LabelStep(c.axisMax, c.divisions, c.width), c.step)
            << c.axisMax << " in " << c.divisions << " divisions, width " << c.width;
    }
}

// On every automatic maximum, with any number of divisions the layout gives and any column from
// 4 characters: the step divides the maximum in at most that many steps and every label is
// exact and fits.
TEST(LabelStepTest, EveryRoundMaximumGetsExactLabelsThatFit) {
    for (const uint64_t axisMax : RoundMaxima()) {
        for (USHORT divisions = 1; divisions <= 10; ++divisions) {
            for (int width = 4; width <= 7; ++width) {
                const uint64_t step = LabelStep(axisMax, divisions, width);
                ASSERT_EQ(axisMax % step, 0u) << axisMax << " " << divisions << " " << width;
                ASSERT_LE(axisMax / step, divisions) << axisMax << " " << width;
                for (uint64_t value = 0;; value += step) {
                    const ScaleLabel label = ScaleLabelText(value, axisMax, width);
                    ASSERT_TRUE(label.exact) << value << " of " << axisMax << ": " << label.text;
                    ASSERT_LE(label.length, width) << value << " of " << axisMax;
                    if (axisMax - value < step) {
                        break;
                    }
                }
            }
        }
    }
}

struct LabelCase {
    uint64_t value;
    uint64_t axisMax;
    int width;
    const char* text;
    bool exact;
};

TEST(ScaleLabelTextTest, FitsTheColumnExactlyWhereItCan) {
    for (const LabelCase c : {
             LabelCase{0, 100000, 4, "0", true},
             LabelCase{65000, 65000, 5, "65000", true},
             LabelCase{65000, 65000, 4, "65k", true},
             LabelCase{200000, 1000000, 4, "200k", true},
             LabelCase{1500000, 2000000, 4, "1.5M", true},
             LabelCase{1500000, 2000000, 5, "1.5M", true},
             LabelCase{1500000, 2000000, 6, "1.5M", true},
             LabelCase{1500000, 2000000, 7, "1500000", true},
             // One column, one form: where the top label needs a suffix, all from 1000 take one.
             LabelCase{90000, 100000, 5, "90k", true},
             LabelCase{90000, 90000, 5, "90000", true},
             LabelCase{999, 100000, 4, "999", true},
             LabelCase{1000, 100000, 5, "1k", true},
             LabelCase{1250000, 5000000, 6, "1.25M", true},
             LabelCase{AUTO_AXIS_LIMIT, AUTO_AXIS_LIMIT, 4, "10E", true},
             // Rounded, as precise as the column allows.
             LabelCase{1234567, 1234567, 4, "1.2M", false},
             LabelCase{1234567, 1234567, 5, "1.23M", false},
             LabelCase{1234567, 1234567, 6, "1.235M", false},
             LabelCase{1234567, 1234567, 7, "1234567", true},
             LabelCase{ULONG_TOP, ULONG_TOP, 4, "4.3G", false},
             LabelCase{ULONG_TOP, ULONG_TOP, 5, "4.29G", false},
             LabelCase{ULONG_TOP, ULONG_TOP, 6, "4.295G", false},
             LabelCase{ULONG_TOP, ULONG_TOP, 7, "4.295G", false},
             LabelCase{UINT64_TOP, UINT64_TOP, 4, "18E", false},
             LabelCase{UINT64_TOP, UINT64_TOP, 20, "18446744073709551615", true},
             // Rounding that carries to a thousand goes on to the next suffix.
             LabelCase{999999, 999999, 4, "1M", false},
             LabelCase{999500, 1000000, 6, "999.5k", true},
             LabelCase{999500, 999500, 5, "1M", false},
             LabelCase{1500, 1500, 3, "2k", false},
             // Too narrow for any form: the shortest, never "0M" or "1k" for 500.
             LabelCase{100000, 100000, 3, "100k", false},
             LabelCase{500, 500, 2, "500", true},
         }) {
        const ScaleLabel label = ScaleLabelText(c.value, c.axisMax, c.width);
        EXPECT_STREQ(label.text, c.text) << c.value << " in " << c.width;
        EXPECT_EQ(label.length, int(std::string(c.text).size())) << c.value;
        EXPECT_EQ(label.exact, c.exact) << c.value << " in " << c.width;
    }
}

}  // namespace

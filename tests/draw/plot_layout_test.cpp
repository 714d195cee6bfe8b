// SPDX-License-Identifier: MIT
#include "draw/plot_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/grid_path.h"
#include "draw/paint.h"
#include "history/graph_history.h"
#include "tests/draw/draw_fixture.h"

namespace {

using LayoutTest = DrawTest;

// One row of the layout table: the client and character sizes in pixels and the axis maximum that
// go in, then the margins, divisions and page size that must come out. Rows are filled by
// position, so a new field needs its value at the same place in each row.
struct LayoutCase {
    const char* name;
    LONG width, height, charWidth, charHeight;
    USHORT yAxisMax;
    USHORT labelDigits, charWidthUnits, plotLeft, plotBottom, hGridDivisions, labelsSuppressed;
    LONG pageWidth, pageHeight;
};

// The rows share two sums: page width is plotLeft + 100 + charWidthUnits, page height is 2 *
// plotBottom + yAxisMax + 1. For client350x200 that is 13 + 100 + 2 = 115 and 46 + 100 + 1 = 147.
// A margin without room falls to one unit, not zero: 5 digits of 8 pixels fill a client 40 pixels
// wide, so plotLeft is 1 there while plotBottom keeps its 23.
const LayoutCase LAYOUT_CASES[] = {
    {"client350x200", 350, 200, 8, 16, 100, 5, 2, 13, 23, 5, 0, 115, 147},
    {"client640x400max65000", 640, 400, 10, 20, 65000, 7, 1, 13, 10000, 10, 0, 114, 85001},
    {"tooShortForLabels", 350, 90, 8, 16, 100, 5, 1, 1, 1, 10, 1, 102, 103},
    {"zeroVerticalScale", 350, 120, 8, 16, 65000, 7, 2, 20, 1, 2, 0, 122, 65003},
    {"widthEqualsLabelColumn", 40, 200, 8, 16, 100, 5, 1, 1, 23, 5, 0, 102, 147},
    {"narrowerThanLabelColumn", 39, 200, 8, 16, 100, 5, 1, 1, 23, 5, 0, 102, 147},
    {"emptyClient", 0, 0, 8, 16, 100, 5, 1, 1, 1, 10, 1, 102, 103},
    // The vertical scale is held in 32 bits: two character heights are less than one unit,
    // and the bottom margin keeps one unit for title and labels.
    {"yAxisMax1InTallClient", 350, 400, 8, 16, 1, 3, 2, 8, 1, 10, 0, 110, 4},
    {"yAxisMax5InTallClient", 350, 400, 8, 16, 5, 3, 2, 8, 1, 10, 0, 110, 8},
    // Margins beyond 16 bits stop at 65535 units instead of wrapping.
    {"bottomMarginSaturates", 800, 240, 8, 40, 65000, 7, 1, 8, 65535, 2, 0, 109, 196071},
    {"leftMarginSaturates", 65535, 400, 9362, 16, 65000, 7, 65535, 65535, 6400, 10, 0, 131170,
     77801},
    {"zeroCharacterSize", 350, 200, 0, 0, 100, 5, 1, 1, 1, 10, 0, 102, 103},
    {"hugeCharacterSize", 350, 200, 1000000000, 1000000000, 100, 5, 1, 1, 1, 10, 1, 102, 103},
};

class LayoutCases : public DrawTest, public ::testing::WithParamInterface<LayoutCase> {};

// Checks the layout's own fields first and then the fake presentation space, since a right number
// in layout does not prove that it reached GPI.
TEST_P(LayoutCases, GivesTheMarginsPageAndDivisions) {
    const LayoutCase& c = GetParam();
    settings.options.yAxisMax = c.yAxisMax;
    Layout(c.width, c.height, c.charWidth, c.charHeight);

    EXPECT_EQ(layout.labelDigits, c.labelDigits);
    EXPECT_EQ(layout.charWidthUnits, c.charWidthUnits);
    EXPECT_EQ(layout.plotLeft, c.plotLeft);
    EXPECT_EQ(layout.plotBottom, c.plotBottom);
    EXPECT_EQ(layout.hGridDivisions, c.hGridDivisions);
    EXPECT_EQ(layout.labelsSuppressed, c.labelsSuppressed);
    EXPECT_EQ(layout.pageSize.cx, c.pageWidth);
    EXPECT_EQ(layout.pageSize.cy, c.pageHeight);

    const FakePS& ps = fakeGpi.spaces.at(GraphPS);
    EXPECT_EQ(ps.page.cx, c.pageWidth);
    EXPECT_EQ(ps.page.cy, c.pageHeight);
    EXPECT_EQ(ps.viewport.xRight, c.width);
    EXPECT_EQ(ps.viewport.yTop, c.height);
    // The translation equals the two margins, so model point (0, 0) lands on page unit (13, 23)
    // for client350x200.
    EXPECT_EQ(ps.transform.lM31, c.plotLeft);
    EXPECT_EQ(ps.transform.lM32, c.plotBottom);
    EXPECT_TRUE(fakeGpi.faults.empty());
}

// GoogleTest makes the row's name part of the test name, so it must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Clients, LayoutCases, ::testing::ValuesIn(LAYOUT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct ThresholdCase {
    LONG height;
    USHORT hGridDivisions;
    USHORT labelsSuppressed;
};

// Character height 16; each row follows a layout at 143 pixels, which chose 4 divisions.
const ThresholdCase THRESHOLD_CASES[] = {
    {14 * 16, 10, 0}, {14 * 16 - 1, 5, 0}, {9 * 16, 5, 0}, {9 * 16 - 1, 4, 0},
    {8 * 16, 4, 0},   {8 * 16 - 1, 2, 0},  {6 * 16, 2, 0}, {6 * 16 - 1, 4, 1},
};

class ThresholdCases : public DrawTest, public ::testing::WithParamInterface<ThresholdCase> {};

// With characters 16 pixels high, 14, 9, 8 and 6 character heights are the least for 10, 5, 4 and
// 2 divisions: 224 pixels give 10, and 223 give 5. Below 6 characters the labels are suppressed.
TEST_P(ThresholdCases, HeightInCharactersChoosesDivisionsOrSuppressesLabels) {
    const ThresholdCase& c = GetParam();
    // Puts a known 4 into hGridDivisions, as 143 pixels is just under 9 characters. The row of 95
    // pixels expects that 4 again, which shows that suppressing the labels leaves the earlier
    // count alone.
    Layout(350, 143);
    ASSERT_EQ(layout.hGridDivisions, 4);
    Layout(350, c.height);
    EXPECT_EQ(layout.hGridDivisions, c.hGridDivisions);
    EXPECT_EQ(layout.labelsSuppressed, c.labelsSuppressed);
    if (c.labelsSuppressed) {
        EXPECT_EQ(layout.plotLeft, 1);
        EXPECT_EQ(layout.charWidthUnits, 1);
        EXPECT_EQ(layout.plotBottom, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, ThresholdCases, ::testing::ValuesIn(THRESHOLD_CASES),
                         [](const auto& info) {
                             // The heights in the table differ, so the height alone gives a unique
                             // test name.
                             return "height" + std::to_string(info.param.height);
                         });

// Follows a first layout to all it leaves behind: space, region, matrix, graph font size and one
// invalidation. The numbers hold for a maximum of 100, as 2 * 23 + 100 + 1 = 147.
TEST_F(LayoutTest, FirstLayoutCreatesThePresentationSpaceRegionAndInvalidates) {
    Layout(350, 200);
    // The space as it stands: a page of 115 x 147 units over the 350 x 200 client, top edge
    // clipped at the ceiling, model coordinates at the plot's corner.
    const FakePS& space = fakeGpi.spaces.at(GraphPS);
    EXPECT_EQ(space.hdc, window.ClientDC);
    EXPECT_EQ(space.page.cx, 115);
    EXPECT_EQ(space.page.cy, 147);
    EXPECT_EQ(space.options, 0x5004u);
    EXPECT_EQ((std::vector<LONG>{space.viewport.xLeft, space.viewport.yBottom,
                                 space.viewport.xRight, space.viewport.yTop}),
              (std::vector<LONG>{0, 0, 350, 200}));
    EXPECT_EQ(space.ceiling, 1);
    EXPECT_EQ(space.transform.lM31, 13);
    EXPECT_EQ(space.transform.lM32, 23);
    // Device (344, 167) is the plot's corner; the region's one rectangle includes it.
    const std::vector<RECTL>& rects = fakeGpi.regions.at(ClipRegion).rects;
    ASSERT_EQ(rects.size(), 1u);
    // The plot's far corner is page point (113, 123): 113 * 350 / 115 rounds to 344 and 123 * 200
    // / 147 to 167. The rectangle's upper bounds are exclusive, hence one more on each axis.
    EXPECT_EQ((std::vector<LONG>{rects[0].xLeft, rects[0].yBottom, rects[0].xRight, rects[0].yTop}),
              (std::vector<LONG>{0, 0, 345, 168}));
    EXPECT_EQ(fakeLog.Count("WinInvalidateRect"), 1u);
    EXPECT_TRUE(fakeGpi.faults.empty());
    EXPECT_EQ(layout.plotMatrix.lM31, 13);
    EXPECT_EQ(layout.plotMatrix.lM32, 23);
    // The 8 x 16 screen font on a page of 115 x 147 units over 350 x 200 pixels.
    EXPECT_EQ(layout.graphCharWidth, 3);
    EXPECT_EQ(layout.graphCharHeight, 12);
    EXPECT_EQ(fakeGpi.regions.at(ClipRegion).owner, GraphPS);
    // The region exists but is not left selected into the space.
    EXPECT_EQ(fakeGpi.spaces.at(GraphPS).clip, 0u);
}

TEST_F(LayoutTest, NextLayoutReleasesClipRegionAndSpaceBeforeCreatingNewOnes) {
    Layout(350, 200);
    // Both handles are saved as numbers because the next Layout overwrites the variables.
    const LONG oldPS = LONG(GraphPS);
    const LONG oldRegion = LONG(ClipRegion);
    fakeLog.Clear();
    Layout(640, 400);
    // Stops the test on a shorter log, where the iterator range below would run past the end.
    ASSERT_GE(fakeLog.calls.size(), 4u);
    const std::vector<FakeCall> release(fakeLog.calls.begin(), fakeLog.calls.begin() + 4);
    // The order matters: GPI refuses to destroy a region that is the current clip region, and the
    // region belongs to its space. So it is deselected, then destroyed, then the space goes, and
    // only then is the next one created.
    const std::vector<FakeCall> expected = {
        {"GpiSetClipRegion", {oldPS, 0}, ""},
        {"GpiDestroyRegion", {oldPS, oldRegion}, ""},
        {"GpiDestroyPS", {oldPS}, ""},
        {"GpiCreatePS", {LONG(TEST_HAB), LONG(window.ClientDC), 108, 119, 0x5004}, ""},
    };
    EXPECT_EQ(release, expected);
    EXPECT_NE(LONG(GraphPS), oldPS);
}

// The first layout shows labels and leaves 5 digits and 5 divisions. Hiding them drops the margins
// to one unit, for a page of 1 + 100 + 1 by 2 + 100 + 1, while digits and divisions keep their
// earlier values.
TEST_F(LayoutTest, HiddenLabelsGiveUnitMarginsAndKeepLabelState) {
    Layout(350, 200);
    SetFlag(DF_HIDE_LABELS, true);
    fakeLog.Clear();
    Layout(350, 200);

    EXPECT_EQ(layout.plotLeft, 1);
    EXPECT_EQ(layout.charWidthUnits, 1);
    EXPECT_EQ(layout.plotBottom, 1);
    EXPECT_EQ(layout.pageSize.cx, 102);
    EXPECT_EQ(layout.pageSize.cy, 103);
    EXPECT_EQ(layout.plotMatrix.lM31, 1);
    EXPECT_EQ(layout.plotMatrix.lM32, 1);
    EXPECT_EQ(layout.labelDigits, 5);
    EXPECT_EQ(layout.hGridDivisions, 5);
    const std::vector<FakeCall> converts = CallsOf("GpiConvert");
    // The one conversion takes the points (0, 0) and (101, 101); with margins of one unit the
    // plot's far corner is 1 + 100 on both axes.
    ASSERT_EQ(converts.size(), 1u);
    EXPECT_EQ(converts[0].args, (std::vector<LONG>{LONG(GraphPS), 4, 5, 2, 0, 0, 101, 101}));
}

TEST_F(LayoutTest, ShowingLabelsAgainRecomputesFromTheCurrentWindow) {
    Layout(350, 90);
    ASSERT_EQ(layout.labelsSuppressed, 1);
    SetFlag(DF_HIDE_LABELS, true);
    // While labels are hidden, a new maximum and a taller client leave the label fields alone:
    // 65000 needs 7 digits and 200 pixels would end the suppression, but both show only in the
    // layout after the labels return.
    settings.options.yAxisMax = 65000;
    Layout(350, 200);
    EXPECT_EQ(layout.labelsSuppressed, 1);
    EXPECT_EQ(layout.labelDigits, 5);
    EXPECT_EQ(layout.hGridDivisions, 10);

    SetFlag(DF_HIDE_LABELS, false);
    Layout(350, 200);
    EXPECT_EQ(layout.labelsSuppressed, 0);
    EXPECT_EQ(layout.labelDigits, 7);
    EXPECT_EQ(layout.hGridDivisions, 5);
}

// Each grid line takes two path points, so line n ends at index 2n - 1. A height of 200 pixels
// asks for 5 divisions, but neither 5 nor 4 divides 123. With 3 the lines stand 41 apart and the
// top one ends at index 5.
TEST_F(LayoutTest, GridsAreRebuiltToTheCurrentTopOfThePlot) {
    SetFlag(DF_HORZ_GRID, true);
    SetFlag(DF_VERT_GRID, true);
    settings.options.yAxisMax = 123;
    Layout(350, 200);
    EXPECT_EQ(layout.hGridDivisions, 3);
    EXPECT_EQ(hGridPath[5].y, 123);
    EXPECT_EQ(vGridPath[17].y, 123);

    // 200 divides by 5, so the top line now ends at index 9. The ninth vertical line, at x = 90,
    // must grow as well; a path left from the layout before would still end at 123.
    settings.options.yAxisMax = 200;
    Layout(350, 200);
    EXPECT_EQ(layout.hGridDivisions, 5);
    EXPECT_EQ(hGridPath[9].y, 200);
    EXPECT_EQ(vGridPath[17].x, 90);
    EXPECT_EQ(vGridPath[17].y, 200);
}

// With no grid asked for, the 5 divisions need not divide 123, and both paths still read zero
// because they are not built.
TEST_F(LayoutTest, DivisionsFollowTheWindowOnlyWhileTheHorizontalGridIsOff) {
    settings.options.yAxisMax = 123;
    Layout(350, 200);
    EXPECT_EQ(layout.hGridDivisions, 5);
    EXPECT_EQ(hGridPath[0].y, 0);
    EXPECT_EQ(vGridPath[0].x, 0);
}

// Varies size, maximum and flags and paints on odd passes, to catch a handle that a layout or a
// paint leaves behind. The first client, 50 pixels high, is too low for labels; the last is 947
// high.
TEST_F(LayoutTest, ManyLayoutsAndPaintsLeaveOneSpaceAndOneRegion) {
    SetFlag(DF_HORZ_GRID, true);
    for (int i = 0; i < 40; ++i) {
        SetFlag(DF_HIDE_LABELS, i % 3 == 0);
        SetFlag(DF_VERT_GRID, i % 2 == 0);
        // The last pass gives 1 + 39 * 1601 = 62440, which still fits a USHORT.
        settings.options.yAxisMax = USHORT(1 + i * 1601);
        Layout(100 + 37 * i, 50 + 23 * i);
        if (i % 2) {
            PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window,
                        ClipRegion);
        }
        // Asserting inside the loop names the layout at which the count first went wrong.
        ASSERT_EQ(fakeGpi.spaces.size(), 1u) << "layout " << i;
        ASSERT_EQ(fakeGpi.spaces.count(GraphPS), 1u);
        ASSERT_EQ(fakeGpi.regions.size(), 1u);
        ASSERT_EQ(fakeGpi.regions.at(ClipRegion).owner, GraphPS);
    }
    // The message, and with it front(), is evaluated only when the expectation fails, so an empty
    // list is not read.
    EXPECT_TRUE(fakeGpi.faults.empty()) << fakeGpi.faults.front();
}

// Start-up reads the metrics and builds the region once more after its first layout, which may
// not have happened when the frame placement changed no size.
TEST_F(LayoutTest, StartUpStepsDoNothingWithoutAPresentationSpace) {
    QueryGraphFontMetrics(layout, GraphPS);
    BuildClipRegion(layout, GraphPS, ClipRegion);
    EXPECT_TRUE(fakeLog.calls.empty());
    EXPECT_EQ(ClipRegion, 0u);

    Layout(350, 200);
    const HRGN first = ClipRegion;
    // A changed handle with a count still at one means the earlier region was destroyed, not just
    // forgotten.
    BuildClipRegion(layout, GraphPS, ClipRegion);
    EXPECT_NE(ClipRegion, first);
    EXPECT_EQ(fakeGpi.regions.size(), 1u);
    EXPECT_TRUE(fakeGpi.faults.empty());
}

}  // namespace

namespace {

// Points in view and the scale they must give, where plotTop is axisMax / valueUnit. axisMax has
// 64 bits because the largest count rounds up to 5000000000, beyond a ULONG.
struct ScaleCase {
    const char* name;
    std::vector<ULONG> view;  // graph 0's points; graph 1 stays at 0
    uint64_t axisMax;
    ULONG valueUnit;
    ULONG plotTop;
};

class AutomaticScaleCases : public DrawTest, public ::testing::WithParamInterface<ScaleCase> {};

// The automatic maximum is the round value above the largest point in view; beyond 65000 the
// plot counts in units of a power of ten, so page and device coordinates stay as small as for a
// fixed maximum, and the points' heights follow.
TEST_P(AutomaticScaleCases, FollowTheLargestPointInView) {
    const ScaleCase& c = GetParam();
    SetFlag(DF_AUTO_YMAX, true);
    SetFlag(DF_HORZ_GRID, true);
    // The points go in before Layout, which takes the scale from the history and brings the points
    // to plot units.
    for (const ULONG value : c.view) {
        history.intervalValue[0] = value;
        AdvanceHistory(history);
    }
    Layout(350, 300);
    EXPECT_EQ(layout.axisMax, c.axisMax);
    EXPECT_EQ(layout.valueUnit, c.valueUnit);
    EXPECT_EQ(layout.plotTop, c.plotTop);
    EXPECT_EQ(layout.labelDigits, AUTO_LABEL_DIGITS);
    EXPECT_EQ(layout.pageSize.cy, 2 * LONG(layout.plotBottom) + LONG(c.plotTop) + 1);
    // Divisions that did not divide plotTop would leave the last grid line off the top of the
    // plot.
    EXPECT_EQ(c.plotTop % layout.hGridDivisions, 0u);
    EXPECT_EQ(hGridPath[2 * layout.hGridDivisions - 1].y, LONG(c.plotTop));
    // Heights round down: in units of 10, 65001 becomes 6500 and 5 becomes 0.
    for (size_t k = 0; k < c.view.size(); ++k) {
        EXPECT_EQ(history.points[0][k].y, LONG(c.view[k] / c.valueUnit)) << k;
    }
    // A scale just laid out must count as current, or a caller that lays out whenever it is out of
    // date would not come to rest.
    EXPECT_FALSE(ScaleOutOfDate(layout, history, settings));
}

// The unit is the smallest power of ten that brings the maximum to 65000 or less: 1000000 takes
// 100 for 10000 units, and 5000000000 takes 100000 for 50000.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutomaticScaleCases,
    ::testing::Values(ScaleCase{"Empty", {}, 10, 1, 10}, ScaleCase{"AllZero", {0, 0, 0}, 10, 1, 10},
                      ScaleCase{"Seven", {3, 7}, 10, 1, 10},
                      ScaleCase{"Above65000", {5, 65001}, 100000, 10, 10000},
                      ScaleCase{"AMillion", {1000000, 20}, 1000000, 100, 10000},
                      ScaleCase{"TheLargestCount", {UINT32_MAX}, 5000000000u, 100000, 50000}),
    [](const auto& info) { return std::string(info.param.name); });

// A spike that scrolls out takes the scale down with it; a fixed maximum stands whatever comes.
TEST_F(LayoutTest, ASpikeThatScrollsOutTakesTheAutomaticScaleDown) {
    SetFlag(DF_AUTO_YMAX, true);
    history.intervalValue[0] = 4000;
    AdvanceHistory(history);
    Layout(350, 200);
    EXPECT_EQ(layout.axisMax, 5000u);
    history.intervalValue[0] = 30;
    // After HISTORY_POINTS - 1 further values the 4000 is the oldest point still in view, so 5000
    // must hold. The advance after the loop pushes it out, and the remaining 30s round up to 50.
    for (int i = 0; i < HISTORY_POINTS - 1; ++i) {
        AdvanceHistory(history);
        ASSERT_FALSE(ScaleOutOfDate(layout, history, settings)) << i;
    }
    AdvanceHistory(history);
    EXPECT_TRUE(ScaleOutOfDate(layout, history, settings));
    Layout(350, 200);
    EXPECT_EQ(layout.axisMax, 50u);

    SetFlag(DF_AUTO_YMAX, false);
    // 20 lies below the 30s in view, which the automatic scale would call out of date.
    settings.options.yAxisMax = 20;
    Layout(350, 200);
    EXPECT_EQ(layout.axisMax, 20u);
    EXPECT_FALSE(ScaleOutOfDate(layout, history, settings));
}

}  // namespace

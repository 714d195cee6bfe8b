// SPDX-License-Identifier: MIT
#include "draw/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/graph_history.h"
#include "tests/draw/draw_fixture.h"
#include "tests/draw/log_picture.h"

namespace {

// A lattice over the whole page the layout chose.
LogPicture PagePicture() {
    LogPicture picture;
    picture.width = layout.pageSize.cx + 1;
    picture.height = layout.pageSize.cy + 1;
    return picture;
}

// What the logged calls show, drawn over a page nothing was drawn on.
LogPicture Shown() {
    LogPicture picture = PagePicture();
    picture.Replay(fakeLog.calls);
    return picture;
}

// The grids the flags ask for, through the plot's own paths from its lower-left corner.
void AddGrids(LogPicture& picture, LONG color) {
    const USHORT flags = settings.options.displayFlags;
    if (flags & DF_VERT_GRID) {
        picture.position = {0, 0};
        picture.PolyLine(std::vector<POINTL>(vGridPath, vGridPath + VGRID_DRAWN_POINTS), color);
    }
    if (flags & DF_HORZ_GRID) {
        picture.position = {0, 0};
        picture.PolyLine(
            std::vector<POINTL>(hGridPath, hGridPath + 2 * LONG(layout.hGridDivisions)), color);
    }
}

// A whole repaint without title or labels: background, box, grids, curves.
LogPicture WholePlot() {
    LogPicture picture = PagePicture();
    const POINTL corner{layout.plotLeft, layout.plotBottom};
    picture.Fill(0, 0, layout.clientRect.xRight, layout.clientRect.yTop, BACKGROUND);
    picture.Outline(corner, {corner.x + 100, corner.y + LONG(layout.plotTop)}, TITLE);
    picture.shift = corner;
    AddGrids(picture, TITLE);
    TraceHistoryCurves(picture, corner);
    return picture;
}

// Adds two short curves to the drawing set-up. Each has three points whose x is their index, and
// the first curve ends at 130, above the maximum of 100, so the tests also cover a value that
// leaves the plot.
class PaintTest : public DrawTest {
  protected:
    void SetUp() override {
        // Must come first, since the base set-up replaces the whole history and would wipe the
        // points stored below.
        DrawTest::SetUp();
        history.points[0][0] = {0, 5};
        history.points[0][1] = {1, 7};
        history.points[0][2] = {2, 130};
        history.points[1][0] = {0, 1};
        history.points[1][1] = {1, 2};
        history.points[1][2] = {2, 3};
        // While the history is still filling, this is the number of points in each polyline.
        history.fillPos = 3;
    }

    // The texts of the Y-axis labels of one paint (every string after the title).
    static std::vector<FakeCall> Labels() {
        std::vector<FakeCall> strings = CallsOf("GpiCharStringAt");
        // Hidden or suppressed labels take the title with them, so there may be no string at all,
        // and erasing the first element of an empty vector is undefined.
        if (!strings.empty()) {
            strings.erase(strings.begin());
        }
        return strings;
    }
};

TEST_F(PaintTest, RepaintOfTheFirstExampleDrawsEverythingInOrder) {
    SetFlag(DF_HORZ_GRID, true);
    SetFlag(DF_VERT_GRID, true);
    Layout(350, 200);
    ASSERT_EQ(layout.graphCharWidth, 3);
    ASSERT_EQ(layout.graphCharHeight, 12);
    fakeLog.Clear();

    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);

    // Background, then title and labels, box and grids in the title colour, and each curve in
    // its own over them.
    LogPicture expected = PagePicture();
    expected.Fill(0, 0, 350, 200, BACKGROUND);
    expected.texts.push_back({14, 129, TITLE, "Swapping/Discarding Monitor"});
    const char* labels[] = {"   0", "  20", "  40", "  60", "  80", " 100"};
    for (int k = 0; k < 6; ++k) {
        expected.texts.push_back({1, 17 + 20 * k, TITLE, labels[k]});
    }
    expected.Outline({13, 23}, {113, 123}, TITLE);
    for (LONG x = 23; x <= 103; x += 10) {
        expected.Line({x, 23}, {x, 123}, TITLE);
    }
    for (LONG y = 43; y <= 103; y += 20) {
        expected.Line({13, y}, {113, y}, TITLE);
    }
    expected.Line({13, 28}, {14, 30}, GRAPH0);
    expected.Line({14, 30}, {15, 153}, GRAPH0);
    expected.Line({13, 24}, {14, 25}, GRAPH1);
    expected.Line({14, 25}, {15, 26}, GRAPH1);
    EXPECT_TRUE(SamePicture(Shown(), expected));

    // What the interval update relies on afterwards.
    const FakePS& state = fakeGpi.spaces.at(GraphPS);
    EXPECT_EQ(state.clip, ClipRegion);
    EXPECT_EQ(state.transform.lM31, 13);
    EXPECT_EQ(state.transform.lM32, 23);
    EXPECT_EQ(state.color, GRAPH1);
    EXPECT_EQ(state.lineType, LINETYPE_DEFAULT);
    EXPECT_TRUE(fakeGpi.faults.empty());
}

// The horizontal grid flag is given separately for layout and paint, because the divisions are
// settled at layout and a flag changed afterwards does not bring the old number back.
struct LabelCase {
    const char* name;
    USHORT yAxisMax;
    LONG height;  // chooses the divisions with 16-pixel characters
    bool gridAtLayout;
    bool gridAtPaint;
    std::vector<std::string> texts;
};

// The label step is the maximum divided by the divisions, rounded down but at least 1. Height 200
// gives 5 divisions, so a maximum of 4 steps by 1 and stops at 4 with five labels. With 10
// divisions 123 steps by 12 and ends at 120, short of the maximum; with the grid on, the divisions
// fall to 3 and the labels reach 123 exactly.
const LabelCase LABEL_CASES[] = {
    {"max4StepOfZeroBecomesOne", 4, 200, false, false, {" 0", " 1", " 2", " 3", " 4"}},
    {"max123TenDivisions",
     123,
     300,
     false,
     false,
     {"   0", "  12", "  24", "  36", "  48", "  60", "  72", "  84", "  96", " 108", " 120"}},
    {"max123GridLowersDivisions", 123, 300, true, true, {"   0", "  41", "  82", " 123"}},
    {"max65000",
     65000,
     400,
     false,
     false,
     {"     0", "  6500", " 13000", " 19500", " 26000", " 32500", " 39000", " 45500", " 52000",
      " 58500", " 65000"}},
    {"prime97WithGrid", 97, 300, true, true, {"  0", " 97"}},
    {"prime97AfterGridOff", 97, 300, true, false, {"  0", " 97"}},
};

class LabelCases : public PaintTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(LabelCases, LabelsStepByTheDivisionsAndCentreOnTheirValues) {
    const LabelCase& c = GetParam();
    settings.options.yAxisMax = c.yAxisMax;
    SetFlag(DF_HORZ_GRID, c.gridAtLayout);
    Layout(350, c.height);
    SetFlag(DF_HORZ_GRID, c.gridAtPaint);
    fakeLog.Clear();
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);

    std::vector<std::string> texts;
    const LONG baselineOfZero = LONG(layout.plotBottom) - layout.graphCharHeight / 2;
    for (const FakeCall& label : Labels()) {
        texts.push_back(label.text);
        EXPECT_EQ(label.args[0], layout.graphCharWidth / 2);
        EXPECT_EQ(label.args[1], baselineOfZero + std::stol(label.text)) << label.text;
        EXPECT_EQ(label.args[2], LONG(layout.labelDigits) - 1);
    }
    EXPECT_EQ(texts, c.texts);
}

struct AutoLabelCase {
    const char* name;
    ULONG largest;
    std::vector<std::string> texts;
};

class AutoLabelCases : public PaintTest, public ::testing::WithParamInterface<AutoLabelCase> {};

// An automatic maximum's labels are round values that fit their six characters, shortened with
// k, M and G where their digits do not, each at its height in the scale's units; the grid falls
// on them.
TEST_P(AutoLabelCases, LabelsAreRoundAndFitTheirColumn) {
    const AutoLabelCase& c = GetParam();
    SetFlag(DF_AUTO_YMAX, true);
    SetFlag(DF_HORZ_GRID, true);
    history.intervalValue[0] = c.largest;
    AdvanceHistory(history);
    Layout(350, 300);
    fakeLog.Clear();
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);

    std::vector<std::string> texts;
    const LONG baselineOfZero = LONG(layout.plotBottom) - layout.graphCharHeight / 2;
    const auto labels = Labels();
    for (size_t i = 0; i < labels.size(); ++i) {
        texts.push_back(labels[i].text);
        EXPECT_EQ(labels[i].args[2], 6);
        const uint64_t value = layout.axisMax / layout.hGridDivisions * i;
        EXPECT_EQ(labels[i].args[1], baselineOfZero + LONG(value / layout.valueUnit));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(labels.size(), size_t(layout.hGridDivisions) + 1);
}

// Shortening depends on the whole axis, not on the single label: 200000 is written out where it is
// the top value, but becomes 200k on the axis that runs to 2M, whose top has seven digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoLabelCases,
    ::testing::Values(AutoLabelCase{"Seven",
                                    7,
                                    {"     0", "     1", "     2", "     3", "     4", "     5",
                                     "     6", "     7", "     8", "     9", "    10"}},
                      AutoLabelCase{"TwoHundredThousand",
                                    150000,
                                    {"     0", " 20000", " 40000", " 60000", " 80000", "100000",
                                     "120000", "140000", "160000", "180000", "200000"}},
                      AutoLabelCase{"AMillionAndAHalf",
                                    1500000,
                                    {"     0", "  200k", "  400k", "  600k", "  800k", "    1M",
                                     "  1.2M", "  1.4M", "  1.6M", "  1.8M", "    2M"}},
                      AutoLabelCase{"TheLargestCount",
                                    UINT32_MAX,
                                    {"     0", "  500M", "    1G", "  1.5G", "    2G", "  2.5G",
                                     "    3G", "  3.5G", "    4G", "  4.5G", "    5G"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Rows, LabelCases, ::testing::ValuesIn(LABEL_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The character size is the input, and x and y are where the title must start. For width 3 the
// title takes 81 of the 115 units, leaving 34, so x is 34 / 2 - 3 = 14. The baseline lies half a
// character above the plot, rounded up and at least 1: height 13 gives 123 + 7 = 130, and height 0
// still gives 124.
struct TitleCase {
    LONG charWidth, charHeight;
    LONG x, y;
};

// Page 115 units wide, plot top at 123, title of 27 characters.
const TitleCase TITLE_CASES[] = {
    {3, 12, 14, 129}, {2, 12, 27, 129}, {4, 12, 0, 129},  // 7 units to spare: (7 / 2) - 3
    {5, 12, 0, 129},  // wider than the page: starts at its left edge
    {3, 0, 14, 124},  {3, 1, 14, 124},  {3, 13, 14, 130},
};

class TitleCases : public PaintTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleCases, TitleCentresAboveThePlotAndNeverLeavesThePageLeftward) {
    const TitleCase& c = GetParam();
    Layout(350, 200);
    layout.graphCharWidth = c.charWidth;
    layout.graphCharHeight = c.charHeight;
    fakeLog.Clear();
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    const std::vector<FakeCall> strings = CallsOf("GpiCharStringAt");
    ASSERT_FALSE(strings.empty());
    EXPECT_EQ(strings[0].args, (std::vector<LONG>{c.x, c.y, 27}));
    EXPECT_EQ(strings[0].text, "Swapping/Discarding Monitor");
}

INSTANTIATE_TEST_SUITE_P(Fonts, TitleCases, ::testing::ValuesIn(TITLE_CASES), [](const auto& info) {
    return "width" + std::to_string(info.param.charWidth) + "height" +
           std::to_string(info.param.charHeight);
});

TEST_F(PaintTest, HiddenOrSuppressedLabelsLeaveBoxGridsAndCurves) {
    SetFlag(DF_HORZ_GRID, true);
    SetFlag(DF_VERT_GRID, true);
    history.historyFull = 1;
    history.fillPos = 100;
    for (const bool hidden : {true, false}) {
        SetFlag(DF_HIDE_LABELS, hidden);
        Layout(350, hidden ? 200 : 90);
        fakeLog.Clear();
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        EXPECT_TRUE(SamePicture(Shown(), WholePlot())) << "hidden " << hidden;
    }
}

struct UpdateCase {
    const char* name;
    USHORT fillPos;
    USHORT historyFull;
    bool grids;
};

const UpdateCase UPDATE_CASES[] = {
    {"filling", 3, 0, true},
    {"empty", 0, 0, true},
    {"becomingFull", HISTORY_POINTS - 1, 0, true},
    {"scrolling", HISTORY_POINTS - 1, 1, true},
    {"scrollingWithoutGrids", HISTORY_POINTS - 1, 1, false},
};

class UpdateCases : public PaintTest, public ::testing::WithParamInterface<UpdateCase> {};

// The erase leaves background exactly where the old curves stood and everything else as it
// was; the draw then adds the new curves, and while scrolling first the grids and the box the
// erase cut through. The title and background colours change behind the monitor's back before
// the draw, so whatever it paints in them shows: while filling that is nothing at all, and never
// the background or a text.
TEST_P(UpdateCases, AnIntervalErasesTheOldCurvesAndDrawsOnlyWhatItMust) {
    const UpdateCase& c = GetParam();
    SetFlag(DF_HORZ_GRID, c.grids);
    SetFlag(DF_VERT_GRID, c.grids);
    Layout(350, 200);
    for (LONG i = 0; i < HISTORY_POINTS; ++i) {
        history.points[0][i] = {i, i < 3 ? history.points[0][i].y : (i * 37) % 140};
        history.points[1][i] = {i, i < 3 ? history.points[1][i].y : (i * 11) % 3};
    }
    history.fillPos = c.fillPos;
    history.historyFull = c.historyFull;
    fakeLog.Clear();
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    LogPicture shown = Shown();
    const POINTL corner{layout.plotLeft, layout.plotBottom};

    LogPicture oldCurves = PagePicture();
    TraceHistoryCurves(oldCurves, corner);
    LogPicture erased = shown;
    erased.Cover(oldCurves, BACKGROUND);
    fakeLog.Clear();
    EraseGraphs(GraphPS, history, settings);
    shown.Replay(fakeLog.calls);
    ASSERT_TRUE(SamePicture(shown, erased));

    history.intervalValue[0] = 50;
    history.intervalValue[1] = 60;
    AdvanceHistory(history);
    settings.titleColorValue = CLR_BLUE;
    settings.backgroundColorValue = CLR_YELLOW;
    LogPicture expected = erased;
    if (history.historyFull) {
        expected.shift = corner;
        AddGrids(expected, CLR_BLUE);
        expected.Outline(corner, {corner.x + 100, corner.y + LONG(layout.plotTop)}, CLR_BLUE);
    }
    TraceHistoryCurves(expected, corner);
    fakeLog.Clear();
    DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    shown.Replay(fakeLog.calls);
    EXPECT_TRUE(SamePicture(shown, expected));
    EXPECT_TRUE(fakeGpi.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Intervals, UpdateCases, ::testing::ValuesIn(UPDATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Every unit a draw paints, and only those, its erase paints back in the background, also
// where a curve breaks around a point it did not measure.
TEST_F(PaintTest, EraseCoversExactlyTheUnitsTheDrawPainted) {
    Layout(350, 200);
    history.unmeasured[1] = 1u << 1;
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    fakeLog.Clear();
    DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    LogPicture drawn = PagePicture();
    drawn.Replay(fakeLog.calls);
    ASSERT_FALSE(drawn.units.empty());
    fakeLog.Clear();
    EraseGraphs(GraphPS, history, settings);
    LogPicture erased = PagePicture();
    erased.Replay(fakeLog.calls);
    LogPicture expected = PagePicture();
    expected.Cover(drawn, BACKGROUND);
    EXPECT_TRUE(SamePicture(erased, expected));
}

}  // namespace

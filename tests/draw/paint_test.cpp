// SPDX-License-Identifier: MIT
#include "draw/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/graph_history.h"
#include "tests/draw/draw_fixture.h"

namespace {

class PaintTest : public DrawTest {
  protected:
    void SetUp() override {
        DrawTest::SetUp();
        history.points[0][0] = {0, 5};
        history.points[0][1] = {1, 7};
        history.points[0][2] = {2, 130};
        history.points[1][0] = {0, 1};
        history.points[1][1] = {1, 2};
        history.points[1][2] = {2, 3};
        history.fillPos = 3;
    }

    // The texts of the Y-axis labels of one paint (every string after the title).
    static std::vector<FakeCall> Labels() {
        std::vector<FakeCall> strings = CallsOf("GpiCharStringAt");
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

    const LONG ps = LONG(GraphPS);
    const std::vector<FakeCall> expected = {
        {"GpiSetModelTransformMatrix", {ps, 0, 0}, ""},
        {"GpiSetClipRegion", {ps, 0}, ""},
        {"WinFillRect", {ps, 0, 0, 350, 200, BACKGROUND}, ""},
        {"GpiSetColor", {ps, TITLE}, ""},
        {"GpiCharStringAt", {14, 129, 27}, "Swapping/Discarding Monitor"},
        {"GpiCharStringAt", {1, 17, 4}, "   0"},
        {"GpiCharStringAt", {1, 37, 4}, "  20"},
        {"GpiCharStringAt", {1, 57, 4}, "  40"},
        {"GpiCharStringAt", {1, 77, 4}, "  60"},
        {"GpiCharStringAt", {1, 97, 4}, "  80"},
        {"GpiCharStringAt", {1, 117, 4}, " 100"},
        {"GpiSetLineType", {ps, LINETYPE_DEFAULT}, ""},
        {"GpiSetCurrentPosition", {13, 23}, ""},
        {"GpiBox", {DRO_OUTLINE, 113, 123, 0, 0}, ""},
        {"GpiSetClipRegion", {ps, LONG(ClipRegion)}, ""},
        {"GpiSetModelTransformMatrix", {ps, 13, 23}, ""},
        {"GpiSetCurrentPosition", {0, 0}, ""},
        {"GpiPolyLine",
         {18, 10,  0,  10,  100, 20, 100, 20, 0,  30,  0,  30,  100, 40, 100, 40, 0,  50, 0,
          50, 100, 60, 100, 60,  0,  70,  0,  70, 100, 80, 100, 80,  0,  90,  0,  90, 100},
         ""},
        {"GpiSetCurrentPosition", {0, 0}, ""},
        {"GpiPolyLine",
         {10, 0, 20, 100, 20, 100, 40, 0, 40, 0, 60, 100, 60, 100, 80, 0, 80, 0, 100, 100, 100},
         ""},
        {"GpiSetColor", {ps, GRAPH0}, ""},
        {"GpiSetCurrentPosition", {0, 5}, ""},
        {"GpiPolyLine", {3, 0, 5, 1, 7, 2, 130}, ""},
        {"GpiSetColor", {ps, GRAPH1}, ""},
        {"GpiSetCurrentPosition", {0, 1}, ""},
        {"GpiPolyLine", {3, 0, 1, 1, 2, 2, 3}, ""},
    };
    EXPECT_EQ(fakeLog.calls, expected);

    // What the interval update relies on afterwards.
    const FakePS& state = fakeGpi.spaces.at(GraphPS);
    EXPECT_EQ(state.clip, ClipRegion);
    EXPECT_EQ(state.transform.lM31, 13);
    EXPECT_EQ(state.transform.lM32, 23);
    EXPECT_EQ(state.color, GRAPH1);
    EXPECT_EQ(state.lineType, LINETYPE_DEFAULT);
    EXPECT_TRUE(fakeGpi.faults.empty());
}

struct LabelCase {
    const char* name;
    USHORT yAxisMax;
    LONG height;  // chooses the divisions with 16-pixel characters
    bool gridAtLayout;
    bool gridAtPaint;
    std::vector<std::string> texts;
};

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
    AdvanceHistory(history, messages, window, watchedSource);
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
        EXPECT_EQ(fakeLog.Count("GpiCharStringAt"), 0u) << "hidden " << hidden;
        EXPECT_EQ(fakeLog.Count("GpiBox"), 1u);
        const std::vector<FakeCall> lines = CallsOf("GpiPolyLine");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[2].args[0], 101);
        EXPECT_EQ(lines[3].args[0], 101);
    }
}

struct UpdateCase {
    const char* name;
    bool erase;
    USHORT fillPos;
    USHORT historyFull;
    bool grids;
    std::vector<std::string> calls;
};

const UpdateCase UPDATE_CASES[] = {
    {"eraseWhileFilling",
     true,
     3,
     0,
     true,
     {"GpiSetColor -2", "GpiSetCurrentPosition 0 5", "GpiPolyLine 3", "GpiSetCurrentPosition 0 1",
      "GpiPolyLine 3"}},
    {"eraseEmpty", true, 0, 0, true, {"GpiSetColor -2"}},
    {"eraseScrolling",
     true,
     100,
     1,
     true,
     {"GpiSetColor -2", "GpiSetCurrentPosition 0 5", "GpiPolyLine 101", "GpiSetCurrentPosition 0 1",
      "GpiPolyLine 101"}},
    {"drawWhileFillingLeavesGridsAlone",
     false,
     3,
     0,
     true,
     {"GpiSetColor 2", "GpiSetCurrentPosition 0 5", "GpiPolyLine 3", "GpiSetColor 4",
      "GpiSetCurrentPosition 0 1", "GpiPolyLine 3"}},
    {"drawScrollingRedrawsGridsAndBox",
     false,
     100,
     1,
     true,
     {"GpiSetColor -1", "GpiSetCurrentPosition 0 0", "GpiPolyLine 18", "GpiSetCurrentPosition 0 0",
      "GpiPolyLine 10", "GpiSetCurrentPosition 0 0", "GpiBox 2 100 100 0 0", "GpiSetColor 2",
      "GpiSetCurrentPosition 0 5", "GpiPolyLine 101", "GpiSetColor 4", "GpiSetCurrentPosition 0 1",
      "GpiPolyLine 101"}},
    {"drawScrollingWithoutGridsRedrawsTheBox",
     false,
     100,
     1,
     false,
     {"GpiSetColor -1", "GpiSetCurrentPosition 0 0", "GpiBox 2 100 100 0 0", "GpiSetColor 2",
      "GpiSetCurrentPosition 0 5", "GpiPolyLine 101", "GpiSetColor 4", "GpiSetCurrentPosition 0 1",
      "GpiPolyLine 101"}},
};

class UpdateCases : public PaintTest, public ::testing::WithParamInterface<UpdateCase> {};

// Neither operation sets transform or clip: the sequences hold nothing but colours and lines.
TEST_P(UpdateCases, IntervalUpdateDrawsOnlyWhatItMust) {
    const UpdateCase& c = GetParam();
    SetFlag(DF_HORZ_GRID, c.grids);
    SetFlag(DF_VERT_GRID, c.grids);
    Layout(350, 200);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    history.fillPos = c.fillPos;
    history.historyFull = c.historyFull;
    fakeLog.Clear();

    if (c.erase) {
        EraseGraphs(GraphPS, history, settings);
    } else {
        DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    }
    EXPECT_EQ(Summary(), c.calls);
    EXPECT_TRUE(fakeGpi.faults.empty());
}

INSTANTIATE_TEST_SUITE_P(Intervals, UpdateCases, ::testing::ValuesIn(UPDATE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PaintTest, EraseRetracesExactlyThePolylinesTheDrawMade) {
    Layout(350, 200);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    fakeLog.Clear();
    DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    const std::vector<FakeCall> drawn = CallsOf("GpiPolyLine");
    fakeLog.Clear();
    EraseGraphs(GraphPS, history, settings);
    EXPECT_EQ(CallsOf("GpiPolyLine"), drawn);
}

}  // namespace

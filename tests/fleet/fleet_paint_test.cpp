// SPDX-License-Identifier: MIT
// The fleet window's picture through the fake layer: rows worst first with their names, rates
// and stall strips shaded as the monitor's strip is, greyed nodes in grey, the line of the rest
// and the status line, and the rows under the pointer.
#include <gtest/gtest.h>

#include <string>

#include "app/fleet_paint.h"
#include "draw/paint.h"
#include "platform/pmwin.h"
#include "tests/draw/log_picture.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fleet/fleet_answers.h"

namespace {

// Accounts a fixed answer of three nodes into a FleetState, paints it into the logged fake layer
// and replays the log into a picture whose texts and cells the tests read back. Paint also leaves
// its result in the layout member, so row heights and strip positions are read only after it has
// run. Coordinates have their origin at the bottom left, hence rows are counted down from the
// height. A test that needs more history accounts further answers into the same fleet before
// painting.
constexpr HWND CLIENT = 0x51;
constexpr LONG WIDTH = 900;

class FleetPaint : public ::testing::Test {
  protected:
    // Six scrapes a second apart span five seconds and make one point for each node. The answer
    // lists the nodes out of stall order, so a picture with the worst on top shows that the
    // painting follows fleet.order and not the order of arrival.
    void SetUp() override {
        ResetFakeGpi();
        fakeLog.Clear();
        AnswerBuilder answer;
        answer.Node("calm:9100", SteadyScrapes(0, 6, 0, 0, 0));
        answer.Node("worst:9100", SteadyScrapes(0, 6, 4000, 900, 800000));
        answer.Node("middle:9100", SteadyScrapes(0, 6, 50, 5, 200000));
        AccountFleetAnswer(fleet, answer.Answer());
    }

    // Lays the window out for the nodes accounted so far, paints it and replays the logged calls.
    // The layout is stored in the member because the helpers and the expectations need the same
    // geometry the painting used.
    LogPicture Paint(LONG height, const char* status) {
        WinOpenWindowDC(CLIENT);
        const HPS hps = WinGetPS(CLIENT);
        layout = LayOutFleet(WIDTH, height, fakeGpi.screenFont, ULONG(fleet.order.size()));
        // Cleared after the presentation space is obtained, so that the replay starts with what
        // PaintFleet draws and not with calls from the setup or an earlier picture.
        fakeLog.Clear();
        PaintFleet(hps, layout, fleet, status);
        WinReleasePS(hps);
        LogPicture picture;
        picture.width = WIDTH;
        picture.height = height;
        picture.Replay(fakeLog.calls);
        return picture;
    }

    // The texts standing in row r, left to right.
    static std::vector<std::string> RowTexts(const LogPicture& picture, const FleetLayout& layout,
                                             ULONG r) {
        std::vector<std::string> texts;
        // Row 0 touches the top edge: with a height of 300 and rows of 18, its bottom is 282 and
        // that of row 1 is 264. The range includes the bottom and excludes the top, so no text
        // counts for two rows.
        const LONG bottom = layout.height - LONG(r + 1) * layout.rowHeight;
        for (const PictureText& t : picture.texts) {
            if (t.y >= bottom && t.y < bottom + layout.rowHeight) {
                texts.push_back(t.text);
            }
        }
        return texts;
    }

    // Samples the middle of a cell, away from its edges, where a neighbour's colour could be met.
    // Columns count from 0 at the strip's left end to HISTORY_POINTS - 1 at the right.
    int64_t CellColour(const LogPicture& picture, ULONG r, LONG column) const {
        const LONG bottom = layout.height - LONG(r + 1) * layout.rowHeight;
        const LONG x = layout.stripLeft + column * layout.cellWidth + layout.cellWidth / 2;
        return picture.units.at({x, bottom + layout.rowHeight / 2});
    }

    FleetState fleet{};
    FleetLayout layout{};
};

TEST_F(FleetPaint, RowsStandWorstFirstWithTheirRatesAndStrips) {
    const LogPicture picture = Paint(300, "");
    ASSERT_EQ(layout.rowsShown, 3u);
    EXPECT_FALSE(layout.restLine);
    EXPECT_EQ(RowTexts(picture, layout, 0),
              (std::vector<std::string>{"worst:9100", "out 4000/s in 900/s stall 80 %"}));
    EXPECT_EQ(RowTexts(picture, layout, 1)[0], "middle:9100");
    EXPECT_EQ(RowTexts(picture, layout, 2)[0], "calm:9100");
    // One point so far: the newest cell, at the right, is shaded by its share; the rest of the
    // strip is the background.
    const LONG newest = HISTORY_POINTS - 1;
    // Row 0 is the selected one, so its shade is mixed from the selection's colour and its empty
    // cells show that colour. 800000 microseconds of stall a second are 80 %, which is 8000 in
    // hundredths of a percent.
    EXPECT_EQ(CellColour(picture, 0, newest),
              LogPicture::RgbColor(StallShade(FLEET_SELECTED_RGB, 8000)));
    EXPECT_EQ(CellColour(picture, 0, newest - 1), LogPicture::RgbColor(FLEET_SELECTED_RGB));
    EXPECT_EQ(CellColour(picture, 1, newest),
              LogPicture::RgbColor(StallShade(FLEET_BACKGROUND_RGB, 2000)));
    // A stall of 0 leaves the cell in the background's colour, the same as a cell without a point.
    EXPECT_EQ(CellColour(picture, 2, newest), LogPicture::RgbColor(FLEET_BACKGROUND_RGB));
}

TEST_F(FleetPaint, TheStripScrollsOneCellAnIntervalTheNewestAtTheRight) {
    AnswerBuilder next;
    // Scrapes 0 to 5 are accounted already; 6 to 10 add the second point.
    next.Node("calm:9100", SteadyScrapes(0, 11, 0, 0, 0));
    next.Node("worst:9100", SteadyScrapes(0, 11, 4000, 900, 800000));
    next.Node("middle:9100", SteadyScrapes(0, 11, 50, 5, 200000));
    AccountFleetAnswer(fleet, next.Answer());
    const LogPicture picture = Paint(300, "");
    ASSERT_EQ(RowTexts(picture, layout, 1)[0], "middle:9100");
    // Two points: the older one moved a cell to the left of the newest.
    const LONG newest = HISTORY_POINTS - 1;
    EXPECT_EQ(CellColour(picture, 1, newest),
              LogPicture::RgbColor(StallShade(FLEET_BACKGROUND_RGB, 2000)));
    EXPECT_EQ(CellColour(picture, 1, newest - 1),
              LogPicture::RgbColor(StallShade(FLEET_BACKGROUND_RGB, 2000)));
    EXPECT_EQ(CellColour(picture, 1, newest - 2), LogPicture::RgbColor(FLEET_BACKGROUND_RGB));
}

TEST_F(FleetPaint, RowsThatDoNotFitAreToldOnALineOfTheirOwnAboveTheStatus) {
    // Rows of 18 pixels: 60 pixels hold one row, the rest's line and the status.
    const LogPicture picture =
        Paint(60, "The Prometheus server 127.0.0.1:1 refused the connection");
    ASSERT_TRUE(layout.restLine);
    EXPECT_EQ(layout.rowsShown, 1u);
    std::vector<std::string> bottom;
    for (const PictureText& t : picture.texts) {
        // The two lowest lines lie below 2 * 18 = 36. The one row shown is the worst node, so the
        // rest are middle at 20 % and calm at 0 %.
        if (t.y < 2 * layout.rowHeight) {
            bottom.push_back(t.text);
        }
    }
    EXPECT_EQ(bottom, (std::vector<std::string>{"and 2 more, the worst 20 % stalled",
                                                "The Prometheus server 127.0.0.1:1 refused the "
                                                "connection"}));
}

TEST_F(FleetPaint, AGreyedNodeIsDrawnInGrey) {
    // The calm node is absent from FLEET_GREY_INTERVALS answers in a row, which is just enough to
    // grey it. The other two get five new scrapes each time, 11 in the first round and 16 in the
    // second, and so keep the normal text colour.
    for (int i = 0; i < FLEET_GREY_INTERVALS; ++i) {
        AnswerBuilder others;
        others.Node("worst:9100", SteadyScrapes(0, 6 + 5 * (i + 1), 4000, 900, 800000));
        others.Node("middle:9100", SteadyScrapes(0, 6 + 5 * (i + 1), 50, 5, 200000));
        AccountFleetAnswer(fleet, others.Answer());
    }
    const LogPicture picture = Paint(300, "");
    for (const PictureText& t : picture.texts) {
        const bool calm = t.text == "calm:9100";
        if (calm || t.text == "worst:9100") {
            EXPECT_EQ(t.color, LogPicture::RgbColor(calm ? FLEET_GREY_RGB : FLEET_TEXT_RGB))
                << t.text;
        }
    }
}

TEST_F(FleetPaint, ThePointerFindsTheRowUnderIt) {
    // Painted only for the layout it leaves behind.
    Paint(300, "");
    struct Case {
        LONG y;
        ULONG row;
    };
    // With rows of 18, row 0 covers 282 to 299, row 1 begins at 281, and row 2 ends at 246. So 245
    // is below the last row, while 300 and -1 are outside the window.
    for (const Case& c :
         {Case{299, 0}, Case{300 - layout.rowHeight, 0}, Case{299 - layout.rowHeight, 1},
          Case{300 - 3 * layout.rowHeight, 2}, Case{299 - 3 * layout.rowHeight, FLEET_NO_ROW},
          Case{300, FLEET_NO_ROW}, Case{-1, FLEET_NO_ROW}}) {
        EXPECT_EQ(FleetRowAt(layout, c.y), c.row) << c.y;
    }
}

}  // namespace

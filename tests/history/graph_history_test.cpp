// SPDX-License-Identifier: MIT
#include "history/graph_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/timer_tick.h"
#include "history/interval_accounting.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_win.h"
#include "tests/history/history_test_state.h"

namespace {

class GraphHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetHistoryTestState(); }

    static void Advance(ULONG graph0, ULONG graph1) {
        SetIntervalValues(graph0, graph1);
        AdvanceHistory(history);
        ShowDueReports(testMonitor);
    }
};

TEST_F(GraphHistoryTest, FillsToOneHundredAndOneThenScrolls) {
    for (USHORT i = 0; i < 100; ++i) {
        Advance(i, USHORT(1000 + i));
    }
    EXPECT_EQ(history.fillPos, 100);
    EXPECT_EQ(history.historyFull, 0);
    EXPECT_EQ(CurvePointCount(history), 100);

    Advance(100, 1100);
    EXPECT_EQ(history.fillPos, 100);
    EXPECT_EQ(history.historyFull, 1);
    EXPECT_EQ(CurvePointCount(history), HISTORY_POINTS);
    EXPECT_EQ(history.points[0][100].x, 100);
    EXPECT_EQ(history.points[0][100].y, 100);
    // The 101st raw value lands in the ring's last slot and the ring wraps.
    EXPECT_EQ(history.rawRing[1][100], 1100);
    EXPECT_EQ(history.ringPos, 0);

    Advance(500, 1500);
    EXPECT_EQ(history.ringPos, 1);
    EXPECT_EQ(history.rawRing[0][0], 500);
    for (int k = 0; k < HISTORY_POINTS; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(history.points[0][k].x, k);
        EXPECT_EQ(history.points[1][k].x, k);
        EXPECT_EQ(history.points[0][k].y, k < 100 ? k + 1 : 500);
        EXPECT_EQ(history.points[1][k].y, k < 100 ? 1000 + k + 1 : 1500);
    }
    EXPECT_EQ(history.fillPos, 100);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

TEST_F(GraphHistoryTest, MovingAverageWalksBackAcrossSlotZero) {
    const struct {
        USHORT ringPos;
        USHORT walk[3];    // slots summed, newest first
        USHORT values[3];  // raw value of each walked slot; the first is the new one
        USHORT excluded;   // the slot just beyond the window
        LONG expected;
    } cases[] = {
        {1, {1, 0, 100}, {10, 20, 0}, 99, 10},
        {10, {10, 9, 8}, {30, 60, 91}, 7, 60},  // 181 / 3 truncates
        {0, {0, 100, 99}, {30, 60, 91}, 98, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ringPos);
        ResetHistoryTestState();
        history.averageWindow = 3;
        history.fillPos = 5;
        history.ringPos = c.ringPos;
        history.rawRing[0][c.walk[1]] = c.values[1];
        history.rawRing[0][c.walk[2]] = c.values[2];
        history.rawRing[0][c.excluded] = 3000;

        Advance(c.values[0], 0);

        EXPECT_EQ(history.rawRing[0][c.walk[0]], c.values[0]);
        EXPECT_EQ(history.points[0][5].x, 5);
        EXPECT_EQ(history.points[0][5].y, c.expected);
        EXPECT_EQ(history.ringPos, (c.ringPos + 1) % HISTORY_POINTS);
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
    }
}

// Sixty slots of the largest counts must not wrap the sum; values pass 2^31 and are kept exact,
// while the drawn height stops at the ceiling.
TEST_F(GraphHistoryTest, MovingAverageOfTheLargestValuesIsExact) {
    history.averageWindow = 60;
    history.fillPos = 1;
    history.ringPos = 59;
    for (USHORT slot = 0; slot < 59; ++slot) {
        history.rawRing[0][slot] = UINT32_MAX;
        history.rawRing[1][slot] = 4000000000u;
    }

    Advance(UINT32_MAX, 4000000000u);

    EXPECT_EQ(history.values[0][1], UINT32_MAX);
    EXPECT_EQ(history.values[1][1], 4000000000u);
    EXPECT_EQ(history.points[0][1].y, CURVE_CEILING);
    EXPECT_EQ(history.points[1][1].y, CURVE_CEILING);
    EXPECT_EQ(MessageBoxTexts(),
              std::vector<std::string>{"Moving Average measured value 4,294,967,295"});
}

TEST_F(GraphHistoryTest, DrawnHeightIsTheValueUpToTheCeiling) {
    const ULONG values[] = {
        0,           100,       65000, 1000000, ULONG(CURVE_CEILING), ULONG(CURVE_CEILING) + 1,
        0x80000000u, UINT32_MAX};
    for (ULONG value : values) {
        SCOPED_TRACE(value);
        Advance(value, value);
        const USHORT at = USHORT(history.fillPos - 1);
        EXPECT_EQ(history.values[0][at], value);
        EXPECT_EQ(history.points[1][at].y, LONG(std::min<ULONG>(value, CURVE_CEILING)));
        EXPECT_EQ(history.rawRing[1][at], value);
    }
}

struct RestartCase {
    const char* name;
    void (*restart)();
    LONG secondPoint;  // averaged with what the ring held before the restart
};

TEST_F(GraphHistoryTest, FirstPointAfterARestartIsRawAndTheSecondSeesTheOldRing) {
    const RestartCase cases[] = {
        {"create", [] { CreateHistory(history); }, (30 + 30 + 0) / 3},
        {"reset", [] { ResetHistory(history); }, (30 + 30 + 90) / 3},
        {"restart interval", [] { RestartInterval(interval, history, exchange, settings); },
         (30 + 30 + 90) / 3},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHistoryTestState();
        history.averageWindow = 3;
        for (int i = 0; i < 4; ++i) {
            Advance(90, 90);
        }

        c.restart();
        history.averageWindow = 3;
        Advance(30, 30);
        EXPECT_EQ(history.points[0][0].y, 30);
        EXPECT_EQ(history.points[0][0].x, 0);
        EXPECT_EQ(history.fillPos, 1);

        Advance(30, 30);
        EXPECT_EQ(history.points[0][1].y, c.secondPoint);
        EXPECT_EQ(history.points[1][1].y, c.secondPoint);
    }
}

// Both start the graphs again from position 0 and leave the ring, its position, the points'
// contents and the smoothing as they were.
TEST_F(GraphHistoryTest, ARestartFillsFromZeroAndKeepsTheRing) {
    const struct {
        const char* name;
        void (*restart)();
    } cases[] = {
        {"reset", [] { ResetHistory(history); }},
        {"restart interval", [] { RestartInterval(interval, history, exchange, settings); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHistoryTestState();
        for (int i = 0; i < HISTORY_POINTS + 3; ++i) {
            Advance(USHORT(i), 0);
        }
        history.averageWindow = 6;

        c.restart();

        EXPECT_EQ(history.fillPos, 0);
        EXPECT_EQ(history.historyFull, 0);
        EXPECT_EQ(CurvePointCount(history), 0);
        EXPECT_EQ(history.ringPos, 3);
        EXPECT_EQ(history.rawRing[0][2], HISTORY_POINTS + 2);
        EXPECT_EQ(history.points[0][100].y, HISTORY_POINTS + 2);
        EXPECT_EQ(history.averageWindow, 6);
    }
}

TEST_F(GraphHistoryTest, OnlyTheAveragingBranchReportsValuesAboveOneHundred) {
    const struct {
        USHORT window;
        bool reports;
    } cases[] = {{0, false}, {AVERAGE_EXPONENTIAL, false}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        ResetHistoryTestState();
        history.averageWindow = c.window;
        Advance(150, 200);  // the first point is always raw, so never reported
        EXPECT_TRUE(fakeWin.messageBoxes.empty());

        Advance(150, 200);

        EXPECT_EQ(history.points[0][1].y, 150);
        EXPECT_EQ(history.points[1][1].y, 200);
        if (!c.reports) {
            EXPECT_TRUE(fakeWin.messageBoxes.empty());
            continue;
        }
        // Graph 1's report is absorbed by the box graph 0's brought up; the box stands
        // beside the monitor, owned by the client, and stops nothing.
        ASSERT_EQ(MessageBoxTexts(), std::vector<std::string>{"Moving Average measured value 150"});
        const FakeMessageBox& box = fakeWin.messageBoxes[0];
        EXPECT_EQ(box.style, MB_NONMODAL);
        EXPECT_EQ(box.windowId, REPORT_MOVING_AVERAGE);
        EXPECT_EQ(box.caption, "List Message Box");
        EXPECT_TRUE(box.standing);
        EXPECT_EQ(fakeLog.Count("WinAssociateEventSem"), 0u);
    }
}

// A run of averages above 100 brings one report, whether or not its box still stands; a value
// of 100 or less arms the next run, whose report comes once the box is closed.
TEST_F(GraphHistoryTest, MovingAverageIsReportedOncePerRunAboveOneHundred) {
    history.averageWindow = 1;
    const ULONG run[] = {500, 150, 101, 100, 300, 400, 100, 200, 250};
    const size_t boxesAfter[] = {1, 1, 1, 1, 1, 1, 1, 2, 2};
    Advance(0, 0);
    for (size_t i = 0; i < std::size(run); ++i) {
        SCOPED_TRACE(i);
        Advance(run[i], 7);
        EXPECT_EQ(fakeWin.messageBoxes.size(), boxesAfter[i]);
        if (i == 5) {
            // The second run's report came while the first box stood: it was absorbed.
            CloseReportBox(0);
            EXPECT_EQ(messages.reportStanding[REPORT_MOVING_AVERAGE], 0);
        }
    }
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Moving Average measured value 500",
                                                           "Moving Average measured value 200"}));
    EXPECT_EQ(FakeStandingMessageBoxes(), 1);
}

// The history opens no box: the report waits in it, the first of those made meanwhile, until
// the window takes it.
TEST_F(GraphHistoryTest, TheReportWaitsInTheHistoryUntilTheWindowTakesIt) {
    history.averageWindow = 1;
    for (const ULONG value : {0u, 500u, 100u, 300u}) {
        SetIntervalValues(value, 7);
        AdvanceHistory(history);
    }
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
    EXPECT_EQ(history.averageReport.due, 1);
    EXPECT_STREQ(history.averageReport.text, "Moving Average measured value 500");

    ShowDueReports(testMonitor);
    EXPECT_EQ(history.averageReport.due, 0);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Moving Average measured value 500"});
    ShowDueReports(testMonitor);
    EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);
}

// The report's figure is grouped with the separator of the user's locale, the words stay.
TEST_F(GraphHistoryTest, TheReportedFigureIsWrittenInTheLocale) {
    const struct {
        const char* separator;
        ULONG value;
        const char* text;
    } cases[] = {
        {",", 101, "Moving Average measured value 101"},
        {",", 10733, "Moving Average measured value 10,733"},
        {".", 1242950, "Moving Average measured value 1.242.950"},
        {"\xE2\x80\xAF", 1242950,
         "Moving Average measured value 1\xE2\x80\xAF"
         "242\xE2\x80\xAF"
         "950"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ResetHistoryTestState();
        std::snprintf(fakeDos.country.szThousandsSeparator,
                      sizeof fakeDos.country.szThousandsSeparator, "%s", c.separator);
        history.averageWindow = 1;
        Advance(0, 0);
        Advance(c.value, 0);
        EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{c.text});
    }
}

TEST_F(GraphHistoryTest, DeriveAverageWindowDividesSecondsByTheInterval) {
    const struct {
        SmoothingMode mode;
        USHORT secondsPerPoint;
        USHORT expected;
    } cases[] = {
        {SMOOTH_NONE, 5, 0},
        {SMOOTH_AVG15, 5, 3},
        {SMOOTH_AVG30, 5, 6},
        {SMOOTH_AVG30, 7, 4},
        {SMOOTH_AVG60, 1, 60},
        {SMOOTH_AVG60, 60, 1},
        {SMOOTH_AVG15, 20, 0},
        {SMOOTH_EXPONENTIAL, 1, AVERAGE_EXPONENTIAL},
        {SMOOTH_EXPONENTIAL, 60, AVERAGE_EXPONENTIAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.secondsPerPoint);
        // Flags outside the smoothing bits must not leak into the mode.
        settings.options.displayFlags = USHORT(0xFE1F | (c.mode << DF_SMOOTHING_SHIFT));
        settings.options.secondsPerPoint = c.secondsPerPoint;
        DeriveAverageWindow(history, settings);
        EXPECT_EQ(history.averageWindow, c.expected);
    }
}

}  // namespace

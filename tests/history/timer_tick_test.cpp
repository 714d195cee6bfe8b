/*
 * Plays the sampler and the timer by hand: a test writes deltas, elapsed seconds and status flags
 * into exchange, calls TimerTick, then checks the history and what the fakes logged. A tick adds
 * the latest deltas to a running sum, and the tick that completes an interval turns the sum into
 * one average per graph, stored once for each interval of measured seconds. All of this lives in
 * globals shared by the tests, so SetUp must run before each case, also inside the loops over
 * cases. The log is cleared after any preparation that could draw, so that the counts belong to
 * the ticks under test.
 */
#include "history/timer_tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_win.h"
#include "tests/history/history_test_state.h"

namespace {

// The handle expected in fakeWin.shownPointer once a tick has set the arrow.
constexpr HPOINTER ARROW = FAKE_SYS_POINTER_BASE + SPTR_ARROW;

class TimerTickTest : public ::testing::Test {
  protected:
    // The awaiting flag is lowered here because a tick does nothing while it is up, and most tests
    // start with measuring under way.
    void SetUp() override {
        ResetHistoryTestState();
        exchange.awaitingFirstSample = 0;
        settings.options.secondsPerPoint = 5;
    }

    // The deltas stand until they are set again, so several ticks in a row add the same pair.
    static void SetDeltas(ULONG graph0, ULONG graph1) {
        exchange.latestDelta[0] = graph0;
        exchange.latestDelta[1] = graph1;
    }

    // Queries and WinInvalidateRect are left out of the count, so a tick that only asks for a
    // repaint still counts as zero drawing calls.
    static size_t DrawingCalls() {
        size_t n = 0;
        for (const FakeCall& call : fakeLog.calls) {
            n += call.op.starts_with("Gpi") || call.op.starts_with("WinFillRect");
        }
        return n;
    }

    // The first logged argument is the number of points in the curve. The order of the calls is
    // kept, which is how the tests tell the erase pass from the draw pass after it.
    static std::vector<LONG> PolyLineCounts() {
        std::vector<LONG> counts;
        for (const FakeCall& call : fakeLog.calls) {
            if (call.op == "GpiPolyLine") {
                counts.push_back(call.args.at(0));
            }
        }
        return counts;
    }
};

// The average is cut, not rounded: 3+4+4+5+5 is 21, and 21 / 5 gives 4. The last case adds
// UINT32_MAX sixty times, which only a sum wider than 32 bits can hold.
TEST_F(TimerTickTest, AnIntervalAveragesItsTicksIntoOnePoint) {
    const struct {
        USHORT secondsPerPoint;
        std::vector<ULONG> deltas0, deltas1;
        ULONG average0, average1;
    } cases[] = {
        {5, {3, 4, 4, 5, 5}, {10, 10, 10, 10, 11}, 4, 10},
        {1, {7}, {9}, 7, 9},
        {1, {65535}, {0}, 65535, 0},
        {2, {40000, 40000}, {1, 2}, 40000, 1},
        {5, {48000, 52000, 50000, 46000, 54000}, {0, 0, 0, 0, 0}, 50000, 0},
        {1, {UINT32_MAX}, {4000000000u}, UINT32_MAX, 4000000000u},
        {60, std::vector<ULONG>(60, 1000000), std::vector<ULONG>(60, UINT32_MAX), 1000000,
         UINT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.secondsPerPoint << " s, first delta " << c.deltas0[0]);
        // The framework calls SetUp once per test, not per case; without this call the next case
        // would go on from the previous fillPos.
        SetUp();
        settings.options.secondsPerPoint = c.secondsPerPoint;
        for (size_t t = 0; t < c.deltas0.size(); ++t) {
            SetDeltas(c.deltas0[t], c.deltas1[t]);
            // The seconds move with the ticks, so a whole interval measures exactly its own length
            // and yields one point, for example 5 s at 5 s per point.
            exchange.elapsedSeconds = USHORT(exchange.elapsedSeconds + 1);
            TimerTick();
            if (t + 1 < c.deltas0.size()) {
                EXPECT_EQ(history.tickCount, t + 1);
                EXPECT_EQ(DrawingCalls(), 0u);
            }
        }
        EXPECT_EQ(history.fillPos, 1);
        EXPECT_EQ(history.values[0][0], c.average0);
        EXPECT_EQ(history.values[1][0], c.average1);
        // The stored value keeps the full average; only the curve's height is held at
        // CURVE_CEILING.
        EXPECT_EQ(history.points[0][0].y, LONG(std::min<ULONG>(c.average0, CURVE_CEILING)));
        EXPECT_EQ(history.tickCount, 0);
        EXPECT_EQ(history.intervalAccum[0], 0u);
        EXPECT_EQ(history.intervalAccum[1], 0u);
        const std::vector<LONG> counts = PolyLineCounts();
        ASSERT_GE(counts.size(), 2u);
        // Only the last two calls are looked at, one per graph from the draw pass, each with the
        // single new point.
        EXPECT_EQ(std::vector<LONG>(counts.end() - 2, counts.end()), (std::vector<LONG>{1, 1}));
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
    }
}

// A reset in mid-interval keeps the partial sum, so an interval can add up more seconds than it
// divides by: an average beyond 32 bits stands at the largest count.
TEST_F(TimerTickTest, AnAverageBeyondThirtyTwoBitsStandsAtTheLargestCount) {
    // The first tick leaves 4000000000 in the sum, and the reset starts the tick count again. Two
    // more ticks make 12000000000, and half of that, 6000000000, does not fit 32 bits. The other
    // graph gets 3 / 2, cut to 1.
    settings.options.secondsPerPoint = 2;
    SetDeltas(4000000000u, 1);
    exchange.elapsedSeconds = 1;
    TimerTick();
    ResetHistory();
    exchange.elapsedSeconds = 2;
    TimerTick();
    TimerTick();

    EXPECT_EQ(history.fillPos, 1);
    EXPECT_EQ(history.values[0][0], UINT32_MAX);
    EXPECT_EQ(history.values[1][0], 1u);
}

// The number of points is the seconds since the last interval divided by the interval length,
// rounded up: 6 s at 5 s per point gives 2. The difference is taken in 16 bits, so from 65533 to 2
// is 5 seconds and one point.
TEST_F(TimerTickTest, PointsFollowTheMeasuredSecondsAcrossTheWrap) {
    const struct {
        USHORT secondsPerPoint;
        USHORT last, now;
        ULONG points;
    } cases[] = {
        {5, 0, 0, 0},  // no second measured: erased and drawn, average dropped
        {5, 100, 105, 1},     {5, 100, 106, 2}, {5, 100, 111, 3},     {5, 65533, 2, 1},
        {2, 65534, 65535, 1}, {1, 7, 9, 2},     {60, 0, 65535, 1093},  // ceil(65535 / 60): would
                                                                       // overflow in 16 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.last << " -> " << c.now << " at " << c.secondsPerPoint);
        SetUp();
        settings.options.secondsPerPoint = c.secondsPerPoint;
        // Two older points go in first, so that the erase pass has a curve to show. The sums are
        // then emptied, or 50 and 60 would leak into the average checked below.
        SetAccumulators(50, 60);
        AdvanceHistory();
        AdvanceHistory();
        SetAccumulators(0, 0);
        exchange.elapsedSeconds = c.last;
        // Makes c.last the second from which the next interval is measured.
        SyncElapsedSeconds();
        fakeLog.Clear();

        SetDeltas(20, 30);
        // One tick short of the interval, and none at all at 1 s per point. The clock moves only
        // before the closing tick.
        for (int t = 1; t < c.secondsPerPoint; ++t) {
            TimerTick();
        }
        EXPECT_EQ(DrawingCalls(), 0u);
        exchange.elapsedSeconds = c.now;
        TimerTick();

        EXPECT_EQ(history.ringPos, (2 + c.points) % HISTORY_POINTS);
        EXPECT_EQ(history.lastElapsedSeconds, c.now);
        EXPECT_EQ(history.intervalAccum[0], 0u);
        const LONG drawn = CurvePointCount();
        EXPECT_EQ(drawn, LONG(std::min<ULONG>(2 + c.points, HISTORY_POINTS)));
        // Points that make up for several intervals all repeat the one average, here 20 and 30;
        // they start at index 2, behind the two older ones.
        for (LONG k = 2; k < std::min<LONG>(drawn, 2 + LONG(c.points)); ++k) {
            EXPECT_EQ(history.points[0][k].y, 20);
            EXPECT_EQ(history.points[1][k].y, 30);
        }
        // The erase pass sees the curves as they were, the draw pass as they are now.
        const std::vector<LONG> counts = PolyLineCounts();
        ASSERT_EQ(counts.size(), 4u);
        EXPECT_EQ(counts[0], 2);
        EXPECT_EQ(counts[1], 2);
        EXPECT_EQ(counts[2], drawn);
        EXPECT_EQ(counts[3], drawn);
    }
}

// Nothing is drawn that nobody sees: the history goes on and the client is marked for a whole
// repaint instead, and once the window is seen again the intervals draw as before.
TEST_F(TimerTickTest, AnIntervalNobodySeesKeepsTheHistoryAndLeavesThePictureToTheRepaint) {
    const struct {
        const char* name;
        bool minimized;
        bool covered;
    } cases[] = {{"minimized", true, false}, {"covered", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings.options.secondsPerPoint = 1;
        SetDeltas(5, 6);
        exchange.elapsedSeconds = 1;
        // One interval is drawn while the window can be seen, so the hidden ones follow an
        // existing curve.
        TimerTick();
        fakeWin.frame.minimized = c.minimized;
        fakeWin.covered = c.covered;
        fakeLog.Clear();

        for (USHORT t = 2; t <= 4; ++t) {
            SetDeltas(10 * t, t);
            exchange.elapsedSeconds = t;
            TimerTick();
        }
        EXPECT_EQ(DrawingCalls(), 0u);
        // Visibility is asked once per finished interval, and each of the three asks for its own
        // repaint.
        EXPECT_EQ(fakeLog.Count("WinIsWindowShowing"), 3u);
        ASSERT_EQ(fakeLog.Count("WinInvalidateRect"), 3u);
        EXPECT_EQ(fakeLog.calls.back().op, "WinInvalidateRect");
        EXPECT_EQ(fakeLog.calls.back().args, (std::vector<LONG>{LONG(window.hwndClient), 0, 0}));
        EXPECT_EQ(history.fillPos, 4);
        for (int k = 1; k < 4; ++k) {
            EXPECT_EQ(history.values[0][k], 10u * (k + 1));
            EXPECT_EQ(history.values[1][k], ULONG(k + 1));
        }

        fakeWin.frame.minimized = false;
        fakeWin.covered = false;
        fakeLog.Clear();
        exchange.elapsedSeconds = 5;
        TimerTick();
        // The erase pass takes the four points in the history, including the three added while
        // hidden, and the draw pass takes five.
        EXPECT_EQ(PolyLineCounts(), (std::vector<LONG>{4, 4, 5, 5}));
        EXPECT_EQ(fakeLog.Count("WinInvalidateRect"), 0u);
    }
}

TEST_F(TimerTickTest, TicksBeforeTheFirstSampleChangeNothing) {
    settings.options.secondsPerPoint = 1;
    exchange.awaitingFirstSample = 1;
    SyncElapsedSeconds();
    SetDeltas(5, 6);
    for (int t = 0; t < 3; ++t) {
        TimerTick();
    }
    EXPECT_EQ(history.tickCount, 0);
    EXPECT_EQ(history.intervalAccum[0], 0);
    EXPECT_EQ(history.fillPos, 0);
    EXPECT_EQ(pointer.ArrowPointerSet, 0);
    // An empty log shows that the tick returned before any window call, even the one for the
    // pointer.
    EXPECT_TRUE(fakeLog.calls.empty());

    exchange.elapsedSeconds = 1;
    exchange.awaitingFirstSample = 0;
    TimerTick();
    EXPECT_EQ(fakeWin.shownPointer, ARROW);
    EXPECT_EQ(history.fillPos, 1);
    // The height is 5 because the three early ticks added nothing; had they been summed, this
    // one-tick interval would give 20.
    EXPECT_EQ(history.points[0][0].y, 5);
    EXPECT_EQ(history.points[1][0].y, 6);
}

// The report of a burst stands beside the monitor: the ticks go on accumulating and drawing
// the burst as measured, a new burst's report is absorbed while the box stands, and once it is
// closed the next burst brings a box again.
TEST_F(TimerTickTest, BurstReportStandsWhileTheTicksGoOn) {
    settings.options.secondsPerPoint = 1;
    SetDeltas(80501, 8);
    exchange.measurementStatus = MEASUREMENT_LIMIT;
    // The first tick raises the box, the second finds the status cleared, and the third meets a
    // new limit while the box still stands.
    for (USHORT t = 1; t <= 3; ++t) {
        exchange.elapsedSeconds = t;
        TimerTick();
        // Another burst began while the box stood.
        exchange.measurementStatus = t == 2 ? MEASUREMENT_LIMIT : 0;
    }
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Measurement exceeded max (65,000)"});
    const FakeMessageBox& box = fakeWin.messageBoxes[0];
    EXPECT_EQ(box.style, MB_NONMODAL);
    EXPECT_EQ(box.windowId, REPORT_MEASUREMENT);
    EXPECT_TRUE(box.standing);
    EXPECT_EQ(fakeWin.timerStops, 0);
    EXPECT_TRUE(FakeTimerRunning(window.hwndClient, 2) || fakeWin.timerStarts == 0);
    EXPECT_EQ(exchange.measurementStatus, 0);
    EXPECT_EQ(history.fillPos, 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(history.values[0][k], 80501u);
        EXPECT_EQ(history.values[1][k], 8u);
    }
    // Three intervals, each with two curves erased and two drawn.
    EXPECT_EQ(PolyLineCounts().size(), 12u);

    // The box has to be closed before the next limit, or that report would be absorbed like the
    // one in the third tick.
    CloseReportBox(0);
    exchange.measurementStatus = MEASUREMENT_LIMIT;
    exchange.elapsedSeconds = 4;
    TimerTick();
    // The list keeps closed boxes too, so two are recorded while one stands.
    EXPECT_EQ(fakeWin.messageBoxes.size(), 2u);
    EXPECT_EQ(FakeStandingMessageBoxes(), 1);
    EXPECT_EQ(history.fillPos, 4);
}

TEST_F(TimerTickTest, UnavailableCountersAreReportedOnceAndAddNoPoints) {
    const struct {
        const char* name;
        USHORT awaitingFirstSample;
        USHORT pointsBefore;
    } cases[] = {
        {"before the first sample", 1, 0},
        {"after some points", 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        settings.options.secondsPerPoint = 1;
        for (USHORT i = 0; i < c.pointsBefore; ++i) {
            AdvanceHistory();
        }
        fakeLog.Clear();
        // The outage is told even while the first sample is awaited, so its check comes before
        // that one.
        exchange.awaitingFirstSample = c.awaitingFirstSample;
        exchange.countersUnavailable = 1;
        fakeDos.infoSegError = "no counters here";
        exchange.measurementStatus = MEASUREMENT_LIMIT;
        // Ten measured seconds at 1 s per point would add ten points if a tick went past the
        // outage check.
        exchange.elapsedSeconds = 10;
        SetDeltas(5, 5);

        for (int t = 0; t < 3; ++t) {
            TimerTick();
        }

        EXPECT_EQ(MessageBoxTexts(),
                  std::vector<std::string>{"Paging counters unavailable: no counters here"});
        // The flag itself remembers that the outage was told, which keeps the second and third
        // ticks silent.
        EXPECT_EQ(exchange.countersUnavailable, 2);
        EXPECT_EQ(fakeWin.shownPointer, ARROW);
        EXPECT_EQ(pointer.ArrowPointerSet, 1);
        EXPECT_EQ(DrawingCalls(), 0u);
        EXPECT_EQ(history.fillPos, c.pointsBefore);
        EXPECT_EQ(history.tickCount, 0);
        EXPECT_EQ(history.intervalAccum[0], 0u);
        // The burst report is left pending, since the tick ends before it looks at the measurement
        // status.
        EXPECT_EQ(exchange.measurementStatus, MEASUREMENT_LIMIT);
    }
}

// The sampler clears the flag once it has measured again; the tick then goes on where the
// interval stood, and a later outage is told again.
TEST_F(TimerTickTest, CountersThatComeBackAreCountedAgainAndANewOutageIsTold) {
    // The outage ticks neither add nor count: the interval closes on (10 + 30) / 2 = 20 and (20 +
    // 40) / 2 = 30. Had the first of them counted, it would have closed early at 10.
    settings.options.secondsPerPoint = 2;
    SetDeltas(10, 20);
    exchange.elapsedSeconds = 1;
    TimerTick();
    exchange.countersUnavailable = COUNTERS_UNAVAILABLE;
    TimerTick();
    TimerTick();
    EXPECT_EQ(history.tickCount, 1);
    EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);

    exchange.countersUnavailable = 0;
    SetDeltas(30, 40);
    exchange.elapsedSeconds = 2;
    TimerTick();
    EXPECT_EQ(history.fillPos, 1);
    EXPECT_EQ(history.values[0][0], 20u);
    EXPECT_EQ(history.values[1][0], 30u);

    // Clearing the flag also forgot the earlier report, so raising it again brings a second box.
    exchange.countersUnavailable = COUNTERS_UNAVAILABLE;
    TimerTick();
    EXPECT_EQ(fakeWin.messageBoxes.size(), 2u);
    EXPECT_EQ(exchange.countersUnavailable, COUNTERS_UNAVAILABLE_REPORTED);
}

}  // namespace

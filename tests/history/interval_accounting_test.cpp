// SPDX-License-Identifier: MIT
// How publications become points: each interval's value is its change of total over the time it
// measured, every page lands in exactly one interval, and whatever stops or restarts the view
// loses no measured second and copies none.
#include "history/interval_accounting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <vector>

#include "history/graph_history.h"
#include "tests/history/history_test_state.h"
#include "tests/history/publication_feed.h"

namespace {

class IntervalAccountingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetHistoryTestState();
        settings.options.secondsPerPoint = 5;
        SyncElapsedSeconds(interval, exchange);
    }

    // What the window does when it is woken: everything waiting is taken in.
    static ULONG TakeIn() {
        const ULONG due = GatherPublications(interval, exchange, settings);
        CloseGatheredIntervals(interval, history, settings);
        return due;
    }
    static std::vector<ULONG> Values(int graph) {
        return std::vector<ULONG>(history.values[graph],
                                  history.values[graph] + CurvePointCount(history));
    }

    PublicationFeed feed;
};

struct TakeInCase {
    const char* name;
    USHORT secondsPerPoint;
    // The pages of swapping in each second, and after how many seconds the window takes in
    // what is waiting.
    std::vector<uint64_t> seconds;
    std::vector<int> takeInAfter;
    std::vector<ULONG> points;
};

class TakeInTest : public IntervalAccountingTest,
                   public ::testing::WithParamInterface<TakeInCase> {};

// However the publications are found (none, one, two or five at a time, early or late), each
// interval is its own seconds' change over their time.
TEST_P(TakeInTest, EachIntervalIsItsChangeOverItsSeconds) {
    const TakeInCase& c = GetParam();
    settings.options.secondsPerPoint = c.secondsPerPoint;
    size_t next = 0;
    for (const int count : c.takeInAfter) {
        for (int i = 0; i < count; ++i) {
            const uint64_t pages = c.seconds.at(next++);
            feed.Cycle(pages, 2 * pages);
        }
        TakeIn();
    }
    EXPECT_EQ(Values(0), c.points);
    std::vector<ULONG> doubled = c.points;
    for (ULONG& v : doubled) {
        v *= 2;
    }
    EXPECT_EQ(Values(1), doubled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeInTest,
    ::testing::Values(
        TakeInCase{"NoneFound", 1, {}, {0, 0}, {}},
        TakeInCase{"OneAtATime", 1, {10, 20, 30}, {1, 1, 1}, {10, 20, 30}},
        TakeInCase{"TwoAtOnce", 1, {10, 20, 30, 40}, {2, 0, 2}, {10, 20, 30, 40}},
        TakeInCase{"FiveAtOnce", 1, {1, 2, 3, 4, 5}, {5}, {1, 2, 3, 4, 5}},
        TakeInCase{"AWholeInterval", 5, {10, 20, 30, 40, 50}, {5}, {30}},
        // A late sampler: the window finds two publications, then three.
        TakeInCase{"LateSampler", 5, {10, 20, 30, 40, 50}, {2, 3}, {30}},
        TakeInCase{"OneByOne", 5, {10, 20, 30, 40, 50}, {1, 1, 1, 1, 1}, {30}},
        TakeInCase{
            "IntoTheNextInterval", 5, {5, 5, 5, 5, 5, 100, 100, 100, 100, 100}, {6, 4}, {5, 100}},
        TakeInCase{"TwoIntervalsAtOnce", 5, {1, 1, 1, 1, 1, 9, 9, 9, 9, 9}, {10}, {1, 9}},
        TakeInCase{"NotYetAnInterval", 5, {10, 20, 30, 40}, {4}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle's time is measured, not assumed: a second of 1000.3 ms or a starved cycle of 1.9 s
// each count over their own length.
TEST_F(IntervalAccountingTest, RatesAreOverTheTimeMeasured) {
    settings.options.secondsPerPoint = 1;
    feed.Cycle(1900, 0, 1900000000);
    feed.Cycle(1000300, 0, 1000300000);
    TakeIn();
    // 1.9 s round to 2 seconds: two points share the cycle.
    EXPECT_EQ(Values(0), (std::vector<ULONG>{1000, 1000, 1000000}));
}

// A stop (the process suspended, the machine asleep) comes as one publication spanning its
// seconds: they are spread in proportion to time, never drawn as one second, and the points
// over the stop add up to the counters' change.
TEST_F(IntervalAccountingTest, AStopIsSpreadOverItsSeconds) {
    const struct {
        USHORT secondsPerPoint;
        std::vector<ULONG> points;
    } cases[] = {
        {1, {10, 4800, 4800, 4800, 4800, 4800, 4800, 4800, 4800, 4800, 4800, 10, 10, 10, 10}},
        {5, {3842, 4800, 968}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsPerPoint);
        SetUp();
        feed = PublicationFeed{};
        settings.options.secondsPerPoint = c.secondsPerPoint;
        feed.Cycle(10, 0);
        TakeIn();
        feed.Cycle(48000, 0, 10 * FEED_SECOND_NS);
        feed.Seconds(4, 10, 0);
        TakeIn();
        EXPECT_EQ(Values(0), c.points);
        const uint64_t pages =
            std::accumulate(c.points.begin(), c.points.end(), uint64_t(0)) * c.secondsPerPoint;
        EXPECT_EQ(pages, 48050u);
    }
}

// The memory stall is measured as the graphs are: each point's share of its time is the change of
// the stall's microseconds over the time measured, in ten-thousandths; after a stop it is spread
// as the pages are.
TEST_F(IntervalAccountingTest, TheStallIsItsMicrosecondsOverTheTimeMeasured) {
    const struct {
        const char* name;
        std::vector<std::pair<uint64_t, uint64_t>> seconds;  // some, full microseconds a second
        USHORT some;
        USHORT full;
    } cases[] = {
        {"none", {{0, 0}, {0, 0}}, 0, 0},
        {"half of one second", {{500000, 0}, {0, 0}}, 2500, 0},
        {"all of the time", {{1000000, 1000000}, {1000000, 1000000}}, STALL_WHOLE, STALL_WHOLE},
        {"some and full", {{620000, 610000}, {620000, 610000}}, 6200, 6100},
        {"a tiny share rounds", {{51, 49}, {0, 0}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feed = PublicationFeed{};
        settings.options.secondsPerPoint = 2;
        for (const auto& [some, full] : c.seconds) {
            feed.Cycle(0, 0);
            exchange.ring[feed.last.sequence % PUBLICATION_RING].total[GRAPH_COUNT + STALL_SOME] =
                (feed.last.total[GRAPH_COUNT + STALL_SOME] += some);
            exchange.ring[feed.last.sequence % PUBLICATION_RING].total[GRAPH_COUNT + STALL_FULL] =
                (feed.last.total[GRAPH_COUNT + STALL_FULL] += full);
            for (int s = 0; s < STALL_COUNT; ++s) {
                exchange.ring[feed.last.sequence % PUBLICATION_RING].measuredNs[GRAPH_COUNT + s] =
                    (feed.last.measuredNs[GRAPH_COUNT + s] += FEED_SECOND_NS);
            }
        }
        TakeIn();
        ASSERT_EQ(CurvePointCount(history), 1);
        EXPECT_EQ(history.stall[STALL_SOME][0], c.some);
        EXPECT_EQ(history.stall[STALL_FULL][0], c.full);
    }
}

// A counter that started anew (a reset, a stand-in taking over) gave its graph no time for that
// second: the interval's value is over the seconds that were measured, no spike, no negative.
TEST_F(IntervalAccountingTest, ASecondNotMeasuredCountsNeitherPagesNorTime) {
    feed.Seconds(2, 100, 100);
    feed.Cycle(0, 0, FEED_SECOND_NS, true, false);
    feed.Seconds(2, 100, 100);
    TakeIn();
    EXPECT_EQ(Values(0), (std::vector<ULONG>{80}));
    EXPECT_EQ(Values(1), (std::vector<ULONG>{100}));
    EXPECT_TRUE(PointMeasured(history, 0, 0));
    EXPECT_TRUE(PointMeasured(history, 1, 0));
}

// An interval of which nothing was measured for a graph (its counter missing, or not a count)
// has no value for it: the point is marked unmeasured, never a division by zero, and the other
// graph goes on.
TEST_F(IntervalAccountingTest, AnIntervalWithNothingMeasuredIsUnmeasured) {
    settings.options.secondsPerPoint = 2;
    feed.Cycle(0, 7, FEED_SECOND_NS, false, true, true);
    feed.Cycle(0, 7, FEED_SECOND_NS, false, true, true);
    feed.Cycle(4, 7, FEED_SECOND_NS, true, true);
    feed.Cycle(0, 7, FEED_SECOND_NS, false, true, true);
    feed.Cycle(0, 7, FEED_SECOND_NS, false, true);
    feed.Cycle(0, 7, FEED_SECOND_NS, false, true);
    TakeIn();
    EXPECT_EQ(Values(1), (std::vector<ULONG>{7, 7, 7}));
    EXPECT_FALSE(PointMeasured(history, 0, 0));
    EXPECT_TRUE(PointMissing(history, 0, 0));
    EXPECT_TRUE(PointMeasured(history, 1, 0));
    EXPECT_FALSE(PointMissing(history, 1, 0));
    // Half of the second interval was measured: its rate is over that half.
    EXPECT_TRUE(PointMeasured(history, 0, 1));
    EXPECT_EQ(history.values[0][1], 4u);
    // A counter that started anew measured nothing, and was not missing: there is no reason.
    EXPECT_FALSE(PointMeasured(history, 0, 2));
    EXPECT_FALSE(PointMissing(history, 0, 2));
}

// Days asleep at one second per point: only the newest points the history holds are appended,
// each its share of the sleep.
TEST_F(IntervalAccountingTest, MoreIntervalsThanTheHistoryHoldsAppendOnlyTheNewest) {
    settings.options.secondsPerPoint = 1;
    feed.Cycle(5, 5);
    TakeIn();
    const ULONG ringBefore = history.ringPos;
    feed.Cycle(3 * 86400 * uint64_t(20), 0, 3 * 86400 * FEED_SECOND_NS);
    EXPECT_EQ(GatherPublications(interval, exchange, settings), 3u * 86400);
    CloseGatheredIntervals(interval, history, settings);
    EXPECT_EQ(history.historyFull, 1);
    EXPECT_EQ(history.ringPos, (ringBefore + HISTORY_POINTS) % HISTORY_POINTS);
    EXPECT_EQ(Values(0), std::vector<ULONG>(HISTORY_POINTS, 20));
    EXPECT_EQ(interval.resume.sequence, 2u);
    EXPECT_EQ(GatherPublications(interval, exchange, settings), 0u);
}

// A window held up longer than the ring holds finds the oldest publication it still has: the
// seconds it missed are spread, the rest are exact, and nothing is counted twice.
TEST_F(IntervalAccountingTest, PublicationsTheRingNoLongerHoldsAreSpread) {
    settings.options.secondsPerPoint = 1;
    for (int i = 0; i < int(PUBLICATION_RING) + 4; ++i) {
        feed.Cycle(i < 4 ? 100 : 7, 0);
    }
    TakeIn();
    const std::vector<ULONG> values = Values(0);
    ASSERT_EQ(values.size(), PUBLICATION_RING + 4);
    const uint64_t pages = std::accumulate(values.begin(), values.end(), uint64_t(0));
    EXPECT_EQ(pages, 4u * 100 + PUBLICATION_RING * 7);
    EXPECT_EQ(values.back(), 7u);
}

// The display stopped after three seconds of an interval and started thirty seconds later: the
// stopped time adds nothing, the three seconds before are kept, and the interval ends two
// seconds after the start.
TEST_F(IntervalAccountingTest, AStopOfTheDisplayKeepsWhatWasMeasuredAndDropsTheStoppedTime) {
    feed.Seconds(3, 10, 10);
    EXPECT_EQ(GatherPublications(interval, exchange, settings), 0u);
    SetIntervalAside(interval);
    feed.Seconds(30, 1000, 1000);
    SyncElapsedSeconds(interval, exchange);
    feed.Seconds(1, 40, 40);
    EXPECT_EQ(TakeIn(), 0u);
    feed.Seconds(1, 40, 40);
    EXPECT_EQ(TakeIn(), 1u);
    EXPECT_EQ(Values(0), (std::vector<ULONG>{22}));
    // The next interval starts from there.
    feed.Seconds(5, 3, 3);
    TakeIn();
    EXPECT_EQ(Values(0), (std::vector<ULONG>{22, 3}));
}

// A shorter interval chosen 50 seconds into a minute's interval: the graph starts again from
// position 0 with those fifty seconds, each its own point.
TEST_F(IntervalAccountingTest, ANewIntervalLengthWalksTheIntervalInProgressAgain) {
    settings.options.secondsPerPoint = 60;
    for (int s = 1; s <= 50; ++s) {
        feed.Cycle(uint64_t(s), 0);
    }
    EXPECT_EQ(TakeIn(), 0u);
    settings.options.secondsPerPoint = 1;
    RestartInterval(interval, history, exchange, settings);
    EXPECT_EQ(TakeIn(), 50u);
    std::vector<ULONG> expected(50);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(Values(0), expected);
}

// A reset in mid-interval starts the graphs from position 0 and ends the interval in progress
// where it would have ended: its value is its own seconds', none counted twice.
TEST_F(IntervalAccountingTest, AResetInMidIntervalKeepsTheIntervalsSeconds) {
    feed.Seconds(5, 12345, 0);
    TakeIn();
    feed.Seconds(3, 12345, 0);
    TakeIn();
    ResetHistory(history);
    feed.Seconds(2, 12345, 0);
    TakeIn();
    EXPECT_EQ(Values(0), (std::vector<ULONG>{12345}));
    EXPECT_EQ(history.points[0][0].x, 0);
}

// The wake is asked for at the exchange's second where the interval in progress is complete.
TEST_F(IntervalAccountingTest, TheWakeIsAskedForWhereTheIntervalEnds) {
    feed.Seconds(7, 1, 1);
    TakeIn();
    RequestIntervalWake(interval, exchange, settings);
    EXPECT_EQ(exchange.wakeAtSeconds, 10u);
    SetIntervalAside(interval);
    feed.Seconds(20, 1, 1);
    SyncElapsedSeconds(interval, exchange);
    RequestIntervalWake(interval, exchange, settings);
    EXPECT_EQ(exchange.wakeAtSeconds, 27u + 3);
}

// Each point stands for the time of day of its interval.
TEST_F(IntervalAccountingTest, EachPointIsStampedWithItsSpan) {
    settings.options.secondsPerPoint = 2;
    feed.Seconds(4, 1, 1);
    TakeIn();
    ASSERT_EQ(CurvePointCount(history), 2);
    EXPECT_EQ(history.spanStart[0], FEED_START_UTC);
    EXPECT_EQ(history.spanEnd[0], FEED_START_UTC + 2);
    EXPECT_EQ(history.spanStart[1], FEED_START_UTC + 2);
    EXPECT_EQ(history.spanEnd[1], FEED_START_UTC + 4);
}

}  // namespace

namespace {

// The list the sampler hands over, naming one process that moved bytes to swap.
void Hand(const SwapUserList& list) {
    CountSwapUsers(exchange, [&list](ULONG) { return list; });
}

SwapUserList Swapped(const char* name, uint64_t bytes) {
    SwapUserList list{};
    list.processCount = 1;
    list.processes[0].pid = 7;
    list.processes[0].outBytes = bytes;
    std::snprintf(list.processes[0].name, sizeof list.processes[0].name, "%s", name);
    return list;
}

// Who swapped goes with the point the window closes when it takes the list: the newest of a
// catch-up, none before; what the sampler counted while the display was stopped is dropped
// with the seconds it counted.
TEST_F(IntervalAccountingTest, WhoSwappedGoesWithTheNewestPointClosed) {
    feed.Seconds(3, 10, 0);
    Hand(Swapped("early", 1));
    EXPECT_EQ(TakeIn(), 0u);
    EXPECT_EQ(CurvePointCount(history), 0) << "no point closed, the list waits";
    feed.Seconds(12, 10, 0);
    Hand(Swapped("catch-up", 2));
    EXPECT_EQ(TakeIn(), 3u);
    ASSERT_EQ(CurvePointCount(history), 3);
    EXPECT_EQ(SwapUsersAt(history, 0).processCount, 0);
    EXPECT_EQ(SwapUsersAt(history, 1).processCount, 0);
    ASSERT_EQ(SwapUsersAt(history, 2).processCount, 1);
    EXPECT_STREQ(SwapUsersAt(history, 2).processes[0].name, "catch-up");
    EXPECT_EQ(TakeSwapUsers(exchange).processCount, 0) << "taken once";

    // Stopped: the seconds meanwhile and who swapped in them are dropped at the restart.
    SetIntervalAside(interval);
    feed.Seconds(5, 10, 0);
    Hand(Swapped("while stopped", 3));
    SyncElapsedSeconds(interval, exchange);
    feed.Seconds(5, 10, 0);
    EXPECT_EQ(TakeIn(), 1u);
    EXPECT_EQ(SwapUsersAt(history, 3).processCount, 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A node's stored scrapes turned into points: scrapes every 15 s and every second against
// intervals of 1, 5 and 60 s, scrapes that straddle intervals, a counter that goes backwards,
// rises more than a kernel counts or changes origin, a series missing for a while or all along
// and the points it left unmeasured, fewer scrapes than the plot holds and more, the span each
// point stands for, and arrays of any times and values.
#include "history/scrape_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// 2026-12-22 10:00:00 UTC, in milliseconds.
constexpr int64_t T0_MS = 1797933600000;
constexpr ULONG T0 = 1797933600;
constexpr int SWAP = 0;
constexpr int DISCARD = 1;
constexpr int SOME = GRAPH_COUNT + STALL_SOME;

struct Counter {
    uint64_t value;
    USHORT origin = 0;
};
using Series = std::vector<std::optional<Counter>>;

// Scrapes periodMs apart from T0, the swapping counter taking the given values (nullopt:
// missing at that scrape); every other counter is present and stands still.
std::vector<COUNTERSAMPLE> Scrapes(int64_t periodMs, const Series& swap) {
    std::vector<COUNTERSAMPLE> scrapes(swap.size());
    for (size_t t = 0; t < swap.size(); ++t) {
        scrapes[t].utcMs = T0_MS + int64_t(t) * periodMs;
        for (int m = 0; m < MEASURED_COUNT; ++m) {
            scrapes[t].counters[m] = COUNTERVALUE{7, COUNTER_PRESENT, 0};
        }
        scrapes[t].counters[SWAP] =
            swap[t] ? COUNTERVALUE{swap[t]->value, COUNTER_PRESENT, swap[t]->origin}
                    : COUNTERVALUE{0, COUNTER_MISSING, 0};
    }
    return scrapes;
}

// Values of a counter running at these pages per second, one rate per stretch of seconds.
Series Running(const std::vector<uint64_t>& rates, uint64_t seconds) {
    Series values{Counter{1000}};
    for (const uint64_t rate : rates) {
        values.push_back(Counter{values.back()->value + rate * seconds});
    }
    return values;
}

std::vector<ULONG> Repeated(const std::vector<std::pair<ULONG, int>>& runs) {
    std::vector<ULONG> values;
    for (const auto& [value, count] : runs) {
        values.insert(values.end(), size_t(count), value);
    }
    return values;
}

std::vector<MeasuredPoint> Points(const std::vector<COUNTERSAMPLE>& scrapes, USHORT seconds) {
    std::vector<MeasuredPoint> points(HISTORY_POINTS);
    points.resize(PointsFromScrapes(scrapes.data(), ULONG(scrapes.size()), seconds, points.data()));
    return points;
}

std::vector<ULONG> Values(const std::vector<MeasuredPoint>& points, int graph) {
    std::vector<ULONG> values;
    for (const MeasuredPoint& point : points) {
        values.push_back(point.values[graph]);
    }
    return values;
}

struct ScrapeCase {
    const char* name;
    int64_t periodMs;
    Series swap;
    USHORT secondsPerPoint;
    std::vector<ULONG> values;
    // The span of the oldest point, in seconds after T0; the newest ends at the newest scrape.
    ULONG oldestStart;
    ULONG oldestEnd;
    // The points over which the swapping series measured no time, and those in part of which
    // the server held no count of it (not a reset or a rise, which started it anew).
    std::vector<size_t> unmeasured = {};
    std::vector<size_t> missing = {};
};

const ScrapeCase SCRAPE_CASES[] = {
    {"15 s scrapes, 1 s points", 15000, Running({100, 300, 200, 400}, 15), 1,
     Repeated({{100, 15}, {300, 15}, {200, 15}, {400, 15}}), 0, 1},
    {"15 s scrapes, 5 s points", 15000, Running({100, 300, 200, 400}, 15), 5,
     Repeated({{100, 3}, {300, 3}, {200, 3}, {400, 3}}), 0, 5},
    {"15 s scrapes, one 60 s point", 15000, Running({100, 300, 200, 400}, 15), 60, {250}, 0, 60},
    // The oldest interval reaches back before the oldest scrape: it measured its last 15 s only.
    {"15 s scrapes, 60 s points, the oldest measured in part",
     15000,
     Running({100, 300, 200, 400, 600}, 15),
     60,
     {100, 375},
     0,
     15},
    // 150 s of scrapes: the plot holds the newest 101 s, the oldest of them 49 s in.
    {"15 s scrapes, more than the plot holds", 15000, Running({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 15),
     1, Repeated({{4, 11}, {5, 15}, {6, 15}, {7, 15}, {8, 15}, {9, 15}, {10, 15}}), 49, 50},
    {"1 s scrapes, 1 s points",
     1000,
     Running({10, 20, 30, 40, 50}, 1),
     1,
     {10, 20, 30, 40, 50},
     0,
     1},
    {"1 s scrapes, 5 s points",
     1000,
     Running({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 1),
     5,
     {30, 80},
     0,
     5},
    {"1 s scrapes, fewer than a 60 s point",
     1000,
     Running({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 1),
     60,
     {55},
     0,
     10},
    // 7 s scrapes against 5 s points: the middle point takes 3 s of the first stretch and 2 s of
    // the second, each spread evenly over its time.
    {"scrapes that straddle the points", 7000, Running({100, 800}, 7), 5, {100, 380, 800}, 0, 4},
    // The node restarted: the stretch across the reset adds nothing and measures nothing, so it
    // draws 0, no spike, and a point that holds it in part counts the rest over its own time.
    {"a counter reset, 5 s points",
     15000,
     {Counter{0}, Counter{1500}, Counter{3000}, Counter{200}, Counter{1700}},
     5,
     Repeated({{100, 6}, {0, 3}, {100, 3}}),
     0,
     5,
     {6, 7, 8}},
    {"a counter reset inside a 60 s point",
     15000,
     {Counter{0}, Counter{1500}, Counter{3000}, Counter{200}, Counter{1700}},
     60,
     {100},
     0,
     60},
    // A stand-in took over with a higher value: another series, not a jump.
    {"a new origin",
     15000,
     {Counter{0}, Counter{1500}, Counter{900000, 1}, Counter{901500, 1}},
     15,
     {100, 0, 100},
     0,
     15,
     {1}},
    // More pages in a stretch than 32 bits a second carry: a broken exporter, never a burst.
    {"an impossible rise",
     15000,
     {Counter{0}, Counter{1500}, Counter{1500 + uint64_t(UINT32_MAX) * 15 + 1}, Counter{1500},
      Counter{3000}},
     15,
     {100, 0, 0, 100},
     0,
     15,
     {1, 2}},
    {"the largest possible rise",
     15000,
     {Counter{0}, Counter{uint64_t(UINT32_MAX) * 15}},
     15,
     {UINT32_MAX},
     0,
     15},
    {"a series missing at one scrape",
     15000,
     {Counter{0}, Counter{1500}, std::nullopt, Counter{4500}, Counter{6000}},
     15,
     {100, 0, 0, 100},
     0,
     15,
     {1, 2},
     {1, 2}},
    {"a series missing all along",
     15000,
     {std::nullopt, std::nullopt, std::nullopt},
     15,
     {0, 0},
     0,
     15,
     {0, 1},
     {0, 1}},
};

void PrintTo(const ScrapeCase& c, std::ostream* out) {
    *out << c.name;
}

class ScrapeHistoryTest : public ::testing::TestWithParam<ScrapeCase> {};

TEST_P(ScrapeHistoryTest, EachPointIsItsCountOverTheTimeItMeasured) {
    const ScrapeCase& c = GetParam();
    const std::vector<COUNTERSAMPLE> scrapes = Scrapes(c.periodMs, c.swap);
    const std::vector<MeasuredPoint> points = Points(scrapes, c.secondsPerPoint);
    EXPECT_EQ(Values(points, SWAP), c.values);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().startUtc, T0 + c.oldestStart);
    EXPECT_EQ(points.front().endUtc, T0 + c.oldestEnd);
    const ULONG newest = ULONG(scrapes.back().utcMs / 1000);
    EXPECT_EQ(points.back().endUtc, newest);
    // The points follow one another without a gap or an overlap.
    for (size_t k = 1; k < points.size(); ++k) {
        EXPECT_EQ(points[k].startUtc, points[k - 1].endUtc) << k;
        EXPECT_EQ(points[k].endUtc - points[k].startUtc, c.secondsPerPoint) << k;
    }
    // A counter that stands still reads 0 beside it, whatever became of the swapping one.
    EXPECT_EQ(Values(points, DISCARD), std::vector<ULONG>(points.size(), 0));
    std::vector<size_t> unmeasured;
    std::vector<size_t> missing;
    for (size_t k = 0; k < points.size(); ++k) {
        if ((points[k].unmeasured & (1u << SWAP)) != 0) {
            unmeasured.push_back(k);
        }
        if ((points[k].missing & (1u << SWAP)) != 0) {
            missing.push_back(k);
        }
        EXPECT_EQ(points[k].unmeasured & ~(1u << SWAP), 0u) << k;
    }
    EXPECT_EQ(unmeasured, c.unmeasured);
    EXPECT_EQ(missing, c.missing);
}

INSTANTIATE_TEST_SUITE_P(Scrapes, ScrapeHistoryTest, ::testing::ValuesIn(SCRAPE_CASES),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

// Scrapes that come a little late or early each time: every page lands in exactly one point, so
// the points' pages over their measured time add up to the counter's whole change.
TEST(ScrapeHistory, UnevenScrapesLoseAndAddNoPage) {
    std::vector<COUNTERSAMPLE> scrapes = Scrapes(1000, Running(std::vector<uint64_t>(400, 0), 1));
    uint64_t value = 0;
    for (size_t t = 0; t < scrapes.size(); ++t) {
        scrapes[t].utcMs = T0_MS + int64_t(t) * 1000 + int64_t(t % 7) * 37;
        value += (t * 7919) % 1000;
        scrapes[t].counters[SWAP].value = value;
    }
    const std::vector<MeasuredPoint> points = Points(scrapes, 3);
    ASSERT_EQ(points.size(), size_t(HISTORY_POINTS));
    const int64_t from = scrapes.back().utcMs - int64_t(HISTORY_POINTS) * 3000;
    // The counter at the oldest point's start, straight between its two scrapes.
    size_t after = 0;
    while (scrapes[after].utcMs <= from) {
        ++after;
    }
    const COUNTERSAMPLE& a = scrapes[after - 1];
    const COUNTERSAMPLE& b = scrapes[after];
    const double atStart =
        double(a.counters[SWAP].value) + double(b.counters[SWAP].value - a.counters[SWAP].value) *
                                             double(from - a.utcMs) / double(b.utcMs - a.utcMs);
    double drawn = 0;
    for (const MeasuredPoint& point : points) {
        drawn += double(point.values[SWAP]) * 3;
    }
    const double change = double(scrapes.back().counters[SWAP].value) - atStart;
    // Each point's rate is rounded to a whole page per second.
    EXPECT_NEAR(drawn, change, 0.5 * 3 * HISTORY_POINTS);
}

// The stall's share of each point's time, as live points have it: half of every second spent
// waiting is 50 %.
TEST(ScrapeHistory, StallIsItsShareOfTheMeasuredTime) {
    std::vector<COUNTERSAMPLE> scrapes = Scrapes(15000, Running({0, 0, 0}, 15));
    const uint64_t microseconds[] = {0, 7500000, 15000000, 30000000};
    for (size_t t = 0; t < scrapes.size(); ++t) {
        scrapes[t].counters[SOME].value = 1000000 + microseconds[t];
    }
    const std::vector<MeasuredPoint> points = Points(scrapes, 15);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].stall[STALL_SOME], 5000);
    EXPECT_EQ(points[1].stall[STALL_SOME], 5000);
    EXPECT_EQ(points[2].stall[STALL_SOME], STALL_WHOLE);
    EXPECT_EQ(points[2].stall[STALL_FULL], 0);
}

// A stall longer than twice its stretch and a second cannot be: that stretch counts nothing,
// as a fall would, while a full stall of every second is measured whole.
TEST(ScrapeHistory, ImpossibleStallCountsNothing) {
    std::vector<COUNTERSAMPLE> scrapes = Scrapes(15000, Running({0, 0, 0}, 15));
    const uint64_t microseconds[] = {0, 15000000, 15000000 + 31000001, 15000000 + 46000001};
    for (size_t t = 0; t < scrapes.size(); ++t) {
        scrapes[t].counters[SOME].value = 1000000 + microseconds[t];
    }
    const std::vector<MeasuredPoint> points = Points(scrapes, 15);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].stall[STALL_SOME], STALL_WHOLE);
    EXPECT_EQ(points[1].stall[STALL_SOME], 0);
    EXPECT_EQ(points[1].unmeasured, USHORT(1u << SOME));
    EXPECT_EQ(points[2].stall[STALL_SOME], STALL_WHOLE);
    EXPECT_EQ(points[2].unmeasured, 0);
}

// Times no reader of a server's answer lets through still give no points or points within the
// plot, never an overflow: out of order, repeated, before 1970, past the seconds a ULONG holds,
// the extremes of 64 bits (what rounding a time of 1e300 s gives), and values of every size.
TEST(ScrapeHistory, AnyTimesAndValuesStayWithinThePlot) {
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t LAST_SECOND_MS = int64_t(UINT32_MAX) * 1000;
    struct TimesCase {
        const char* name;
        std::vector<int64_t> times;
        bool points;
    };
    const TimesCase cases[] = {
        {"the rounding of 1e300 s first", {MIN, T0_MS, T0_MS + 15000}, false},
        {"the rounding of 1e300 s last", {T0_MS, T0_MS + 15000, MIN}, false},
        {"the largest time", {T0_MS, MAX}, false},
        {"both extremes", {MIN, MAX}, false},
        {"before 1970", {-15000, 0, 15000}, false},
        {"past the seconds a ULONG holds", {T0_MS, LAST_SECOND_MS}, false},
        {"out of order", {T0_MS, T0_MS + 30000, T0_MS + 15000, T0_MS + 45000}, false},
        {"all at one time", {T0_MS, T0_MS, T0_MS}, false},
        {"repeated times", {T0_MS, T0_MS, T0_MS + 15000, T0_MS + 15000, T0_MS + 30000}, true},
        {"1970 to the last second a ULONG holds",
         {0, 1000, LAST_SECOND_MS - 1000, LAST_SECOND_MS - 500},
         true},
    };
    const uint64_t values[] = {0, UINT64_MAX, 1, UINT64_MAX / 2, UINT64_MAX};
    for (const TimesCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<COUNTERSAMPLE> scrapes(c.times.size());
        for (size_t t = 0; t < scrapes.size(); ++t) {
            scrapes[t].utcMs = c.times[t];
            for (int m = 0; m < MEASURED_COUNT; ++m) {
                scrapes[t].counters[m] =
                    COUNTERVALUE{values[(t + size_t(m)) % std::size(values)], COUNTER_PRESENT, 0};
            }
        }
        for (const USHORT seconds : {USHORT(1), USHORT(5), USHORT(60), USHORT(65535)}) {
            std::vector<MeasuredPoint> points(HISTORY_POINTS);
            const ULONG count =
                PointsFromScrapes(scrapes.data(), ULONG(scrapes.size()), seconds, points.data());
            EXPECT_EQ(count > 0, c.points) << seconds;
            EXPECT_LE(count, ULONG(HISTORY_POINTS)) << seconds;
            for (ULONG k = 0; k < count; ++k) {
                EXPECT_LE(points[k].startUtc, points[k].endUtc) << seconds << " " << k;
            }
        }
    }
}

TEST(ScrapeHistory, FewerThanTwoScrapesGiveNoPoint) {
    for (const size_t count : {0, 1}) {
        const std::vector<COUNTERSAMPLE> scrapes = Scrapes(15000, Series(count, Counter{5}));
        MeasuredPoint points[HISTORY_POINTS];
        EXPECT_EQ(PointsFromScrapes(scrapes.data(), ULONG(count), 5, points), 0u) << count;
    }
}

}  // namespace

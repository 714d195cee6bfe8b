// SPDX-License-Identifier: MIT
// One instance read live through its Prometheus server, without a network: the query's label
// matcher for hostile instance labels, recorded answers turned read by read into the totals of
// the newest scrape at the scrape's own time (a counter reset passed on for the sampler to start
// anew, a missing series, a staleness marker, an answer with nothing new, an instance no longer
// scraped), and when a read asks the server at all and how far back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/prometheus_counter_history.h"
#include "platform/linux/prometheus_counter_source.h"
#include "series/series_catalogue.h"

namespace {

const CounterDescription DESCRIPTIONS[] = {MeasuredDescriptions[SERIES_PSWPOUT],
                                           MeasuredDescriptions[SERIES_PGSTEAL_FILE],
                                           MeasuredDescriptions[SERIES_MEMORY_SOME]};
constexpr ULONG COUNT = 3;
constexpr int64_t SECOND_NS = 1000000000;
// The reader's now, UTC, a little after the samples of the answers.
constexpr int64_t NOW_MS = 1798201400000;
constexpr double SCRAPE_0 = 1798201300.25;

std::vector<NodeMetric> Metrics() {
    std::vector<NodeMetric> metrics(COUNT);
    for (ULONG i = 0; i < COUNT; ++i) {
        EXPECT_TRUE(NodeMetricOf(DESCRIPTIONS[i], &metrics[i]));
    }
    return metrics;
}

struct MatcherCase {
    const char* name;
    std::string instance;
    // What the selector's instance matcher reads, between instance=" and the closing quote.
    std::string quoted;
};

class LiveMatcherTest : public ::testing::TestWithParam<MatcherCase> {};

TEST_P(LiveMatcherTest, TheLabelStaysInsideItsString) {
    const MatcherCase& c = GetParam();
    const std::vector<NodeMetric> metrics = Metrics();
    const std::string selector = HistorySelector(metrics.data(), COUNT, {c.instance}, 3);
    const std::string head =
        "{__name__=~\"node_vmstat_pswpout|node_vmstat_pgsteal_file|"
        "node_pressure_memory_waiting_seconds_total|node_vmstat_pgsteal_kswapd.*|"
        "node_vmstat_pgsteal_direct.*\",instance=\"";
    EXPECT_EQ(selector, head + c.quoted + "\"}[3s]");
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LiveMatcherTest,
    ::testing::Values(MatcherCase{"HostAndPort", "node1:9100", "node1:9100"},
                      // Exact, not a regular expression: its dots are no wildcards.
                      MatcherCase{"Address", "10.0.0.7:9100", "10.0.0.7:9100"},
                      MatcherCase{"QuoteAndSelector", "a\"}[1s] or vector(1) #",
                                  "a\\\"}[1s] or vector(1) #"},
                      MatcherCase{"Backslashes", "a\\\", b=\"\\", "a\\\\\\\", b=\\\"\\\\"},
                      MatcherCase{"Blanks", "rack 4 node 2", "rack 4 node 2"},
                      MatcherCase{"Utf8", "n\xc5\x93ud", "n\xc5\x93ud"}),
    [](const ::testing::TestParamInfo<MatcherCase>& info) { return info.param.name; });

std::string Series(const std::string& name, const std::string& values) {
    return "{\"metric\":{\"__name__\":\"" + name +
           "\",\"instance\":\"node1:9100\",\"job\":\"node\"},\"values\":[" + values + "]}";
}

// Scrape k (a second apart) of each metric, with the values given; "" leaves the series out.
struct Scrape {
    int k;
    std::string swapped;
    std::string discarded;
    std::string stall;
};

std::string Answer(const std::vector<Scrape>& scrapes) {
    const char* names[COUNT] = {"node_vmstat_pswpout", "node_vmstat_pgsteal_file",
                                "node_pressure_memory_waiting_seconds_total"};
    std::string result;
    for (ULONG i = 0; i < COUNT; ++i) {
        std::string values;
        for (const Scrape& scrape : scrapes) {
            const std::string& value = i == 0   ? scrape.swapped
                                       : i == 1 ? scrape.discarded
                                                : scrape.stall;
            if (value.empty()) {
                continue;
            }
            char sample[96];
            std::snprintf(sample, sizeof sample, "[%.3f,\"%s\"]", SCRAPE_0 + scrape.k,
                          value.c_str());
            if (!values.empty()) {
                values += ',';
            }
            values += sample;
        }
        if (!values.empty()) {
            if (!result.empty()) {
                result += ',';
            }
            result += Series(names[i], values);
        }
    }
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[" + result +
           "]}}";
}

// One read: the answer the server gave, how long after the first read it came, and what the
// read gives: the scrape it stands at (-1 for none), each counter's value (-1 missing).
struct ReadStep {
    const char* what;
    std::vector<Scrape> answer;
    double afterSeconds;
    LiveTake take;
    int scrape;
    int64_t values[COUNT];
};

TEST(LiveScrapes, EachReadGivesTheNewestScrapesTotalsAtItsOwnTime) {
    const std::vector<NodeMetric> metrics = Metrics();
    const std::vector<std::string> instances = {"node1:9100"};
    // The reads come late and unevenly; the times given are the scrapes'.
    const std::vector<ReadStep> steps = {
        {"the first answer's newest",
         {{0, "10", "100", "1.5"}, {1, "20", "110", "1.75"}, {2, "30", "130", "2"}},
         0,
         LiveTake::NEW_SCRAPE,
         2,
         {30, 130, 2000000}},
        {"nothing newer yet",
         {{1, "20", "110", "1.75"}, {2, "30", "130", "2"}},
         0.4,
         LiveTake::SAME_SCRAPE,
         2,
         {30, 130, 2000000}},
        {"the next scrape",
         {{2, "30", "130", "2"}, {3, "45", "131", "2.25"}},
         1.3,
         LiveTake::NEW_SCRAPE,
         3,
         {45, 131, 2250000}},
        {"two scrapes at once: the newer",
         {{4, "50", "140", "3"}, {5, "60", "150", "3"}},
         3.1,
         LiveTake::NEW_SCRAPE,
         5,
         {60, 150, 3000000}},
        {"a restarted node, passed on",
         {{5, "60", "150", "3"}, {6, "4", "2", "0.001"}},
         4.0,
         LiveTake::NEW_SCRAPE,
         6,
         {4, 2, 1000}},
        {"a series the scrape lacks",
         {{7, "9", "", "0.002"}},
         5.2,
         LiveTake::NEW_SCRAPE,
         7,
         {9, -1, 2000}},
        {"a value that is no count",
         {{8, "+Inf", "3", "0.003"}},
         6.1,
         LiveTake::NEW_SCRAPE,
         8,
         {-1, 3, 3000}},
        {"staleness markers are no scrape",
         {{8, "10", "3", "0.003"}, {9, "NaN", "NaN", "NaN"}},
         7.0,
         LiveTake::SAME_SCRAPE,
         8,
         {-1, 3, 3000}},
        {"an older scrape is nothing new",
         {{6, "4", "2", "0.001"}},
         8.0,
         LiveTake::SAME_SCRAPE,
         8,
         {-1, 3, 3000}},
        {"no sample within the stale time", {}, 16.0, LiveTake::SAME_SCRAPE, 8, {-1, 3, 3000}},
        {"no sample past it", {}, 16.2, LiveTake::STALE, -1, {}},
        {"scraped again",
         {{30, "100", "200", "5"}},
         35.0,
         LiveTake::NEW_SCRAPE,
         30,
         {100, 200, 5000000}},
    };
    LiveScrapes live{};
    const int64_t startNs = 5000 * SECOND_NS;
    int64_t firstScrapeNs = 0;
    COUNTERREAD previous{};
    for (const ReadStep& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string json = Answer(step.answer);
        COUNTERSAMPLE scrapes[LIVE_SCRAPES]{};
        ULONG filled = 0;
        char detail[256];
        const HistoryAnswer answer =
            ReadHistoryAnswer(json, metrics.data(), COUNT, instances, NOW_MS, scrapes, LIVE_SCRAPES,
                              &filled, detail, sizeof detail);
        ASSERT_TRUE(answer == HistoryAnswer::SAMPLES || answer == HistoryAnswer::NO_SAMPLES)
            << detail;
        const int64_t nowNs = startNs + int64_t(step.afterSeconds * double(SECOND_NS));
        COUNTERREAD read{};
        const LiveTake take = TakeLiveScrapes(&live, scrapes, filled, COUNT, nowNs, &read);
        ASSERT_EQ(take, step.take);
        if (take == LiveTake::STALE) {
            continue;
        }
        if (firstScrapeNs == 0) {
            // The first scrape is stamped with the time its answer came.
            EXPECT_EQ(read.monotonicNs, nowNs);
            firstScrapeNs = read.monotonicNs - 2 * SECOND_NS;
        }
        EXPECT_EQ(read.monotonicNs, firstScrapeNs + step.scrape * SECOND_NS);
        for (ULONG i = 0; i < COUNT; ++i) {
            if (step.values[i] < 0) {
                EXPECT_EQ(read.counters[i].state, COUNTER_MISSING) << i;
            } else {
                EXPECT_EQ(read.counters[i].state, COUNTER_PRESENT) << i;
                EXPECT_EQ(read.counters[i].value, uint64_t(step.values[i])) << i;
            }
        }
        if (take == LiveTake::SAME_SCRAPE) {
            EXPECT_EQ(read.monotonicNs, previous.monotonicNs);
        }
        previous = read;
    }
}

// No scrape, or one at a time whose nanoseconds 64 bits cannot hold, is none at the first read.
TEST(LiveScrapes, NoScrapeAtTheFirstReadIsStale) {
    LiveScrapes live{};
    COUNTERREAD read{};
    EXPECT_EQ(TakeLiveScrapes(&live, nullptr, 0, COUNT, SECOND_NS, &read), LiveTake::STALE);
    EXPECT_FALSE(live.haveScrape);
    COUNTERSAMPLE scrapes[2]{};
    scrapes[0].utcMs = -1;
    scrapes[1].utcMs = LIVE_LATEST_UTC_MS + 1;
    for (COUNTERSAMPLE& scrape : scrapes) {
        scrape.counters[0] = COUNTERVALUE{5, COUNTER_PRESENT, 0};
    }
    EXPECT_EQ(TakeLiveScrapes(&live, scrapes, 2, COUNT, SECOND_NS, &read), LiveTake::STALE);
    scrapes[1].utcMs = LIVE_LATEST_UTC_MS;
    EXPECT_EQ(TakeLiveScrapes(&live, scrapes, 2, COUNT, SECOND_NS, &read), LiveTake::NEW_SCRAPE);
    EXPECT_EQ(read.monotonicNs, SECOND_NS);
    EXPECT_EQ(live.spacingNs, LIVE_SHORTEST_SPACING_NS);
}

// The scrape spacing of an answer sets when the next query is worth making and how far back it
// looks; an instance scraped every second is asked every second.
struct DueCase {
    const char* name;
    std::vector<int> scrapeSeconds;
    double afterSeconds;
    bool due;
    ULONG window;
};

class LiveQueryTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(LiveQueryTest, AsksOnceTheNextScrapeMayBeThere) {
    const DueCase& c = GetParam();
    LiveScrapes live{};
    const int64_t seenNs = 100 * SECOND_NS;
    if (!c.scrapeSeconds.empty()) {
        std::vector<COUNTERSAMPLE> scrapes(c.scrapeSeconds.size());
        for (size_t t = 0; t < scrapes.size(); ++t) {
            scrapes[t].utcMs = NOW_MS - 600000 + c.scrapeSeconds[t] * 1000;
            scrapes[t].counters[0] = COUNTERVALUE{7, COUNTER_PRESENT, 0};
        }
        COUNTERREAD read{};
        ASSERT_EQ(
            TakeLiveScrapes(&live, scrapes.data(), ULONG(scrapes.size()), COUNT, seenNs, &read),
            LiveTake::NEW_SCRAPE);
    }
    const int64_t nowNs = seenNs + int64_t(c.afterSeconds * double(SECOND_NS));
    EXPECT_EQ(LiveQueryDue(live, nowNs), c.due);
    EXPECT_EQ(LiveWindowSeconds(live, nowNs), c.window);
}

INSTANTIATE_TEST_SUITE_P(
    Spacings, LiveQueryTest,
    ::testing::Values(DueCase{"BeforeAnyScrape", {}, 0, true, LIVE_FIRST_SECONDS},
                      DueCase{"EverySecond", {0, 1, 2}, 0.2, true, 4},
                      DueCase{"OneScrapeOnly", {0}, 1, true, 4},
                      DueCase{"EveryFifteenSeconds", {0, 15, 30}, 13.9, false, 31},
                      DueCase{"FifteenSecondsDue", {0, 15, 30}, 14, true, 31},
                      DueCase{"LongAgo", {0, 15, 30}, 3000, true, LIVE_LONGEST_SECONDS},
                      // A gap (an outage) does not stretch the spacing the others show.
                      DueCase{"AfterAGap", {0, 2, 4, 300}, 1.5, true, 6},
                      // Closer than a second is believed as a second.
                      DueCase{"TooClose", {0, 0, 1}, 0.5, true, 4}),
    [](const ::testing::TestParamInfo<DueCase>& info) { return info.param.name; });

}  // namespace

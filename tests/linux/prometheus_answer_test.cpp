// SPDX-License-Identifier: MIT
// A Prometheus server's answers read into a node's history: series merged by scrape time, a
// counter missing where its series has no sample, the stand-in summed, the latest kept, and
// answers that are refusals or not the query API at all. And the query that asks for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/prometheus_history.h"

namespace {

const char* const NAMES[] = {COUNTER_PSWPOUT, COUNTER_PGSTEAL_FILE, COUNTER_MEMORY_SOME};
constexpr ULONG COUNT = 3;

// One entry as a case expects it: its time and each counter's value, -1 for missing; origin is
// pgsteal_file's.
struct ExpectedSample {
    int64_t utcMs;
    int64_t values[COUNT];
    USHORT origin;
};

struct AnswerCase {
    const char* name;
    std::string json;
    ULONG capacity;
    HistoryAnswer result;
    std::vector<ExpectedSample> samples;
    const char* detail;
};

std::string Series(const std::string& name, const std::string& values,
                   const std::string& job = "node") {
    return "{\"metric\":{\"__name__\":\"" + name + "\",\"instance\":\"node1:9100\",\"job\":\"" +
           job + "\"},\"values\":[" + values + "]}";
}

std::string Matrix(const std::vector<std::string>& series) {
    std::string result;
    for (const std::string& one : series) {
        result += (result.empty() ? "" : ",") + one;
    }
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[" + result +
           "]}}";
}

class HistoryAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HistoryAnswerTest, ReadsOneEntryPerScrapeTime) {
    const AnswerCase& c = GetParam();
    NodeMetric metrics[COUNT];
    for (ULONG i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(MapNodeCounter(NAMES[i], &metrics[i]));
    }
    std::vector<COUNTERSAMPLE> samples(c.capacity + 1);
    ULONG filled = 99;
    char detail[256] = "unset";
    ASSERT_EQ(ReadHistoryAnswer(c.json, metrics, COUNT, samples.data(), c.capacity, &filled, detail,
                                sizeof detail),
              c.result);
    EXPECT_EQ(std::string(detail), c.detail);
    ASSERT_EQ(filled, c.samples.size());
    for (size_t t = 0; t < c.samples.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(samples[t].utcMs, c.samples[t].utcMs);
        for (ULONG i = 0; i < COUNT; ++i) {
            const COUNTERVALUE& counter = samples[t].counters[i];
            if (c.samples[t].values[i] < 0) {
                EXPECT_EQ(counter.state, COUNTER_MISSING) << NAMES[i];
            } else {
                EXPECT_EQ(counter.state, COUNTER_PRESENT) << NAMES[i];
                EXPECT_EQ(counter.value, uint64_t(c.samples[t].values[i])) << NAMES[i];
            }
        }
        EXPECT_EQ(samples[t].counters[1].origin, c.samples[t].origin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryAnswerTest,
    ::testing::Values(
        AnswerCase{"SeriesMergedByTime",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1798179745.122,\"100\"],[1798179746.122,\"1.5e+02\"],"
                                  "[1798179747.122,\"150\"]"),
                           Series("node_pressure_memory_waiting_seconds_total",
                                  "[1798179746.122,\"21.591949\"],[1798179747.122,\"21.6\"],"
                                  "[1798179748.122,\"22\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1798179745122, {100, -1, -1}, 0},
                    {1798179746122, {150, -1, 21591949}, 0},
                    {1798179747122, {150, -1, 21600000}, 0},
                    {1798179748122, {-1, -1, 22000000}, 0}},
                   ""},
        AnswerCase{"StandInSummedWhereEverySeriesHasASample",
                   Matrix({Series("node_vmstat_pgsteal_kswapd_normal", "[10,\"10\"],[11,\"12\"]"),
                           Series("node_vmstat_pgsteal_direct_normal", "[10,\"1\"]"),
                           Series("node_vmstat_pgsteal_kswapd_dma", "[10,\"2\"],[11,\"3\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {-1, 13, -1}, 1}, {11000, {-1, -1, -1}, 0}},
                   ""},
        AnswerCase{"OwnSeriesBeforeTheStandIn",
                   Matrix({Series("node_vmstat_pgsteal_kswapd", "[9,\"500\"],[10,\"600\"]"),
                           Series("node_vmstat_pgsteal_file", "[10,\"40\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {-1, 40, -1}, 0}},
                   ""},
        AnswerCase{"LatestKept",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1,\"1\"],[2,\"2\"],[3,\"3\"],[4,\"4\"],[5,\"5\"]")}),
                   2,
                   HistoryAnswer::SAMPLES,
                   {{4000, {4, -1, -1}, 0}, {5000, {5, -1, -1}, 0}},
                   ""},
        AnswerCase{"TwoJobsTheLongerSeries",
                   Matrix({Series("node_vmstat_pswpout", "[3,\"1\"]", "other"),
                           Series("node_vmstat_pswpout", "[1,\"10\"],[2,\"20\"],[3,\"30\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {10, -1, -1}, 0}, {2000, {20, -1, -1}, 0}, {3000, {30, -1, -1}, 0}},
                   ""},
        AnswerCase{"NotCountsMissing",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1,\"NaN\"],[2,\"-5\"],[3,\"abc\"],[4,7],[5,\"+Inf\"],"
                                  "[6,\"8\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {-1, -1, -1}, 0},
                    {2000, {-1, -1, -1}, 0},
                    {3000, {-1, -1, -1}, 0},
                    {4000, {-1, -1, -1}, 0},
                    {5000, {-1, -1, -1}, 0},
                    {6000, {8, -1, -1}, 0}},
                   ""},
        AnswerCase{"OtherMetricsIgnored",
                   Matrix({Series("node_vmstat_pgfault", "[1,\"5\"]"),
                           Series("node_vmstat_pswpout", "[2,\"6\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{2000, {6, -1, -1}, 0}},
                   ""},
        AnswerCase{"NoSeries", Matrix({}), 10, HistoryAnswer::NO_SAMPLES, {}, ""},
        AnswerCase{"SeriesWithoutSamples",
                   Matrix({Series("node_vmstat_pswpout", "")}),
                   10,
                   HistoryAnswer::NO_SAMPLES,
                   {},
                   ""},
        AnswerCase{"Refused",
                   "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"invalid "
                   "parameter \\\"query\\\":\\n1:21: parse error\"}",
                   10,
                   HistoryAnswer::REFUSED,
                   {},
                   "invalid parameter \"query\": 1:21: parse error"},
        AnswerCase{"NotJson", "<html>Grafana</html>", 10, HistoryAnswer::NOT_THE_API, {}, ""},
        AnswerCase{"CutJson",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"]")}).substr(0, 60),
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"NotAMatrix",
                   "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[]}}",
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"OtherJson", "[1,2,3]", 10, HistoryAnswer::NOT_THE_API, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistorySelector, AsksForEveryMetricAndTheStandInOfOneInstance) {
    NodeMetric metrics[COUNT];
    for (ULONG i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(MapNodeCounter(NAMES[i], &metrics[i]));
    }
    EXPECT_EQ(HistorySelector(metrics, COUNT, "node1:9100", 505),
              "{__name__=~\"node_vmstat_pswpout|node_vmstat_pgsteal_file|"
              "node_pressure_memory_waiting_seconds_total|node_vmstat_pgsteal_kswapd.*|"
              "node_vmstat_pgsteal_direct.*\",instance=\"node1:9100\"}[505s]");
    EXPECT_EQ(HistorySelector(metrics, 1, "a\"b\\c", 60),
              "{__name__=~\"node_vmstat_pswpout\",instance=\"a\\\"b\\\\c\"}[60s]");
}

}  // namespace

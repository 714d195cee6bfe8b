// SPDX-License-Identifier: MIT
// The fleet's query of a Prometheus server: the user's label matchers checked and merged into
// the selector so that none can break out of its braces, and a recorded answer read into nodes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fleet_samples.h"
#include "platform/linux/fleet_query.h"
#include "platform/linux/node_metrics.h"

namespace {

struct MetricSet {
    NodeMetric metrics[3];
    MetricSet() {
        const CounterDescription descriptions[] = {
            {COUNTER_PSWPOUT, "node_vmstat_pswpout", "pswpout", CounterUnit::PAGES, nullptr, 0},
            {COUNTER_PSWPIN, "node_vmstat_pswpin", "pswpin", CounterUnit::PAGES, nullptr, 0},
            {COUNTER_MEMORY_SOME, "node_pressure_memory_waiting_seconds_total", "",
             CounterUnit::STALL_MICROSECONDS, nullptr, 0}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(NodeMetricOf(descriptions[i], &metrics[i]));
        }
    }
};

TEST(FleetQuery, MatchersAreMergedIntoTheSelectorsBraces) {
    struct Case {
        const char* match;
        const char* selector;
    };
    const std::string names =
        "{__name__=~\"node_vmstat_pswpout|node_vmstat_pswpin|"
        "node_pressure_memory_waiting_seconds_total\"";
    const Case cases[] = {
        {nullptr, "}[15s]"},
        {"", "}[15s]"},
        {"job=\"node\"", ",job=\"node\"}[15s]"},
        {" { job = \"node\" , env=~\"prod|stage\", } ", ",job=\"node\",env=~\"prod|stage\"}[15s]"},
        {"instance!~\"db.*\",x!=\"a\\\"}b\"", ",instance!~\"db.*\",x!=\"a\\\"}b\"}[15s]"},
    };
    const MetricSet set;
    for (const Case& c : cases) {
        std::string matchers;
        char reason[160];
        ASSERT_TRUE(FleetMatchers(c.match, &matchers, reason, sizeof reason))
            << (c.match != nullptr ? c.match : "nullptr") << ": " << reason;
        EXPECT_EQ(FleetSelector(set.metrics, 3, matchers, 15), names + c.selector);
    }
}

TEST(FleetQuery, AnythingButLabelMatchersIsRefused) {
    const char* refused[] = {
        "job=\"node\"}[1h]) or vector(1",
        "job=\"node\"} or {job=~\".+\"",
        "{job=\"node\"",
        "job=\"node\"}",
        "job=node",
        "job='node'",
        "job=\"node",
        "job=\"a\\",
        "job==\"node\"",
        "1job=\"node\"",
        "job=\"node\" env=\"x\"",
        "job=\"no\nde\"",
        "sum(node_load1)",
    };
    for (const char* match : refused) {
        std::string matchers;
        char reason[160] = "";
        EXPECT_FALSE(FleetMatchers(match, &matchers, reason, sizeof reason)) << match;
        EXPECT_NE(reason[0], '\0') << match;
    }
    const std::string longer(FLEET_MATCH_SIZE, 'a');
    std::string matchers;
    char reason[160];
    EXPECT_FALSE(FleetMatchers(longer.c_str(), &matchers, reason, sizeof reason));
}

// Three series of one node, two of another, as Prometheus answers: sorted by name, each node's
// series apart; a series of no instance, one of a metric not asked for, and a second job's
// shorter series of a's pswpout.
constexpr const char* RECORDED = R"({"status":"success","data":{"resultType":"matrix","result":[
{"metric":{"__name__":"node_pressure_memory_waiting_seconds_total","instance":"a:9100","job":"node"},
 "values":[[1798761600,"10.5"],[1798761601,"10.75"],[1798761602,"11"]]},
{"metric":{"__name__":"node_pressure_memory_waiting_seconds_total","instance":"b:9100","job":"node"},
 "values":[[1798761600.5,"1"],[1798761601.5,"1"]]},
{"metric":{"__name__":"node_pressure_memory_waiting_seconds_total","job":"node"},
 "values":[[1798761600,"99"]]},
{"metric":{"__name__":"node_load1","instance":"a:9100"},"values":[[1798761600,"3"]]},
{"metric":{"__name__":"node_vmstat_pswpin","instance":"a:9100","job":"node"},
 "values":[[1798761600,"5"],[1798761601,"6"],[1798761602,"NaN"]]},
{"metric":{"__name__":"node_vmstat_pswpout","instance":"a:9100","job":"node"},
 "values":[[1798761600,"100"],[1798761601,"200"],[1798761602,"300"]]},
{"metric":{"__name__":"node_vmstat_pswpout","instance":"a:9100","job":"other"},
 "values":[[1798761602,"7"]]},
{"metric":{"__name__":"node_vmstat_pswpout","instance":"b:9100","job":"node"},
 "values":[[1798761600.5,"0"],[1798761601.5,"0"]]}
]}})";

TEST(FleetQuery, ARecordedAnswerIsReadIntoEachNodesScrapes) {
    const MetricSet set;
    std::vector<FLEETNODE> nodes(4);
    std::vector<COUNTERSAMPLE> scrapes(64);
    FLEETANSWER answer{nodes.data(), 4, scrapes.data(), 64, 0, 0, 0};
    char detail[256];
    ASSERT_EQ(ReadFleetAnswerInto(RECORDED, set.metrics, 3, 1798761700000, &answer, detail,
                                  sizeof detail),
              HistoryAnswer::SAMPLES)
        << detail;
    ASSERT_EQ(answer.nodeCount, 2u);
    EXPECT_STREQ(nodes[0].instance, "a:9100");
    EXPECT_STREQ(nodes[1].instance, "b:9100");
    ASSERT_EQ(nodes[0].count, 3u);
    const COUNTERSAMPLE* a = &scrapes[nodes[0].first];
    EXPECT_EQ(a[0].utcMs, 1798761600000);
    EXPECT_EQ(a[2].utcMs, 1798761602000);
    EXPECT_EQ(a[2].counters[0].value, 300u);
    EXPECT_EQ(a[1].counters[1].value, 6u);
    // Not a count: missing at that time, not 0.
    EXPECT_EQ(a[2].counters[1].state, COUNTER_MISSING);
    // Seconds of stall counted in microseconds.
    EXPECT_EQ(a[1].counters[2].value, 10750000u);
    ASSERT_EQ(nodes[1].count, 2u);
    EXPECT_EQ(scrapes[nodes[1].first].utcMs, 1798761600500);
}

TEST(FleetQuery, NodesBeyondTheRoomAreCountedNotKept) {
    const MetricSet set;
    std::vector<FLEETNODE> nodes(1);
    std::vector<COUNTERSAMPLE> scrapes(64);
    FLEETANSWER answer{nodes.data(), 1, scrapes.data(), 64, 0, 0, 0};
    char detail[256];
    ASSERT_EQ(ReadFleetAnswerInto(RECORDED, set.metrics, 3, 1798761700000, &answer, detail,
                                  sizeof detail),
              HistoryAnswer::SAMPLES);
    EXPECT_EQ(answer.nodeCount, 1u);
    EXPECT_GT(answer.nodesLeftOut, 0u);
}

TEST(FleetQuery, HostileAnswersAreRefusedAsTheHistorysAre) {
    const MetricSet set;
    std::vector<FLEETNODE> nodes(4);
    std::vector<COUNTERSAMPLE> scrapes(64);
    struct Case {
        std::string json;
        HistoryAnswer answer;
    };
    const Case cases[] = {
        {R"({"status":"error","error":"bad selector"})", HistoryAnswer::REFUSED},
        {"<html>", HistoryAnswer::NOT_THE_API},
        {R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{"__name__":)"
         R"("node_vmstat_pswpout","instance":"a"},"values":[[-5,"1"]]}]}})",
         HistoryAnswer::MALFORMED},
        {R"({"status":"success","data":{"resultType":"matrix","result":)" + std::string(64, '[') +
             std::string(64, ']') + "}}",
         HistoryAnswer::MALFORMED},
        {R"({"status":"success","data":{"resultType":"matrix","result":[]}})",
         HistoryAnswer::SAMPLES},
    };
    for (const Case& c : cases) {
        FLEETANSWER answer{nodes.data(), 4, scrapes.data(), 64, 0, 0, 0};
        char detail[256];
        EXPECT_EQ(ReadFleetAnswerInto(c.json, set.metrics, 3, 1798761700000, &answer, detail,
                                      sizeof detail),
                  c.answer)
            << c.json;
        EXPECT_EQ(answer.nodeCount, 0u);
    }
}

}  // namespace

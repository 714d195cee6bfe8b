// SPDX-License-Identifier: MIT
// The fleet's accounting of answers: each node's points from its scrapes as the monitor's
// stored scrapes are accounted, resets and missing series measuring nothing, stale nodes greying
// and leaving, the order by stall and the line of the rest.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/fleet_state.h"
#include "tests/fleet/fleet_answers.h"

namespace {

TEST(FleetAccounting, RatesAndStallOfOneIntervalAreTheChangeOverItsScrapes) {
    FleetState fleet{};
    // 120 pages out and 30 in a second, 0.25 s of stall a second: 25 %.
    AnswerBuilder first;
    first.Node("a:9100", SteadyScrapes(0, 6, 120, 30, 250000));
    AccountFleetAnswer(fleet, first.Answer());
    ASSERT_EQ(fleet.nodes.size(), 1u);
    const FleetNode& node = fleet.nodes[0];
    EXPECT_TRUE(node.swapMeasured);
    EXPECT_EQ(node.swapOut, 120u);
    EXPECT_EQ(node.swapIn, 30u);
    EXPECT_EQ(node.viewStall, 2500);
    // The next answer overlaps the last: the scrapes already accounted add nothing twice.
    AnswerBuilder second;
    second.Node("a:9100", SteadyScrapes(0, 11, 120, 30, 250000));
    AccountFleetAnswer(fleet, second.Answer());
    EXPECT_EQ(fleet.nodes[0].swapOut, 120u);
    EXPECT_EQ(fleet.nodes[0].viewStall, 2500);
    EXPECT_EQ(fleet.count, 2);
}

TEST(FleetAccounting, AResetOrAMissingSeriesMeasuresNothingAndMakesNoSpike) {
    struct Case {
        const char* what;
        bool reset;
    };
    for (const Case& c : {Case{"reset", true}, Case{"missing", false}}) {
        SCOPED_TRACE(c.what);
        FleetState fleet{};
        AnswerBuilder first;
        first.Node("a:9100", SteadyScrapes(0, 6, 100, 10, 100000));
        AccountFleetAnswer(fleet, first.Answer());
        std::vector<COUNTERSAMPLE> scrapes = SteadyScrapes(0, 11, 100, 10, 100000);
        for (size_t i = 6; i < scrapes.size(); ++i) {
            for (ULONG m = 0; m < FLEET_COUNTERS; ++m) {
                if (c.reset) {
                    // The node restarted: its counters begin again near 0.
                    scrapes[i].counters[m].value -= scrapes[5].counters[m].value + 1;
                } else {
                    scrapes[i].counters[m].state = COUNTER_MISSING;
                }
            }
        }
        AnswerBuilder second;
        second.Node("a:9100", {scrapes.begin() + 5, scrapes.end()});
        AccountFleetAnswer(fleet, second.Answer());
        const FleetNode& node = fleet.nodes[0];
        // The stretch across the reset counts nothing; those after it count as they ran.
        EXPECT_LE(node.swapOut, 100u);
        EXPECT_EQ(node.viewStall <= 1000, true);
        bool measured = true;
        FleetStallAt(fleet, node, 1, &measured);
        EXPECT_EQ(measured, c.reset);
    }
}

TEST(FleetAccounting, ANodeNoLongerScrapedGreysAndThenLeaves) {
    FleetState fleet{};
    int64_t second = 0;
    for (USHORT interval = 0; interval < FLEET_LEAVE_INTERVALS + 2; ++interval) {
        AnswerBuilder answer;
        answer.Node("kept:9100", SteadyScrapes(second, 6, 1, 1, 0));
        if (interval == 0) {
            answer.Node("stopped:9100", SteadyScrapes(second, 6, 1, 1, 0));
        }
        AccountFleetAnswer(fleet, answer.Answer());
        second += 5;
        const auto found = fleet.byInstance.find("stopped:9100");
        if (interval + 1 < FLEET_GREY_INTERVALS + 1) {
            ASSERT_NE(found, fleet.byInstance.end());
            EXPECT_FALSE(FleetNodeGrey(fleet.nodes[found->second])) << interval;
        } else if (interval < FLEET_LEAVE_INTERVALS) {
            ASSERT_NE(found, fleet.byInstance.end()) << interval;
            EXPECT_TRUE(FleetNodeGrey(fleet.nodes[found->second])) << interval;
        } else {
            EXPECT_EQ(found, fleet.byInstance.end()) << interval;
        }
        EXPECT_FALSE(FleetNodeGrey(fleet.nodes[fleet.byInstance.at("kept:9100")]));
    }
    EXPECT_EQ(fleet.nodes.size(), 1u);
    EXPECT_EQ(fleet.order.size(), 1u);
}

TEST(FleetAccounting, RowsAreOrderedByTheStallOverTheView) {
    FleetState fleet{};
    AnswerBuilder answer;
    // Microseconds of stall a second: 10 %, 60 %, none, 30 %, and a tie broken by name.
    answer.Node("b:9100", SteadyScrapes(0, 6, 0, 0, 100000));
    answer.Node("worst:9100", SteadyScrapes(0, 6, 0, 0, 600000));
    answer.Node("idle:9100", SteadyScrapes(0, 6, 0, 0, 0));
    answer.Node("c:9100", SteadyScrapes(0, 6, 0, 0, 300000));
    answer.Node("a:9100", SteadyScrapes(0, 6, 0, 0, 100000));
    AccountFleetAnswer(fleet, answer.Answer());
    std::vector<std::string> order;
    for (const ULONG i : fleet.order) {
        order.emplace_back(fleet.nodes[i].instance);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"worst:9100", "c:9100", "a:9100", "b:9100", "idle:9100"}));
    // The view's mean: a second interval at 0 % halves the worst one's.
    AnswerBuilder calm;
    calm.Node("worst:9100", SteadyScrapes(0, 11, 0, 0, 0));
    AccountFleetAnswer(fleet, calm.Answer());
    EXPECT_NEAR(fleet.nodes[fleet.byInstance.at("worst:9100")].viewStall, 3000, 1);
    EXPECT_EQ(fleet.nodes[fleet.byInstance.at("worst:9100")].viewSeconds, 10u);
    // Points weigh by the time they span: a point of 15 s at 0 % (a late answer) after 5 s at
    // 60 % and 5 s at 0 % makes 25 s, of which 3 stalled.
    AnswerBuilder later;
    later.Node("worst:9100", SteadyScrapes(10, 16, 0, 0, 0));
    AccountFleetAnswer(fleet, later.Answer());
    EXPECT_NEAR(fleet.nodes[fleet.byInstance.at("worst:9100")].viewStall, 1200, 1);
    EXPECT_EQ(fleet.nodes[fleet.byInstance.at("worst:9100")].viewSeconds, 25u);
}

TEST(FleetAccounting, TheLineOfTheRestCountsThemAndTellsTheWorst) {
    FleetState fleet{};
    AnswerBuilder answer;
    for (int n = 0; n < 20; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "n%d:9100", n);
        answer.Node(name, SteadyScrapes(0, 6, 0, 0, uint64_t(n) * 10000));
    }
    AccountFleetAnswer(fleet, answer.Answer());
    struct Case {
        ULONG shown;
        const char* line;
    };
    for (const Case& c : {Case{20, ""}, Case{5, "and 15 more, the worst 14 % stalled"},
                          Case{19, "and 1 more, the worst 0 % stalled"}}) {
        char text[96];
        FormatFleetRest(FleetRestAfter(fleet, c.shown), text, sizeof text);
        EXPECT_STREQ(text, c.line) << c.shown;
    }
}

TEST(FleetAccounting, AnAnswerPointingOutsideItsScrapesIsPassedOver) {
    FleetState fleet{};
    AnswerBuilder answer;
    answer.Node("a:9100", SteadyScrapes(0, 6, 1, 1, 0));
    FLEETANSWER broken = answer.Answer();
    broken.nodes[0].count = broken.scrapeCount + 1;
    AccountFleetAnswer(fleet, broken);
    EXPECT_TRUE(fleet.nodes.empty());
}

}  // namespace

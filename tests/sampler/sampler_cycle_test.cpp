// SPDX-License-Identifier: MIT
// The sampler's start and cycle against the fake counter source and clock, run on the test
// thread: running totals and measured time, new series, outages, missing counters, bursts and
// the wakes the window gets.
#include <gtest/gtest.h>

#include <vector>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

constexpr int64_t MS = 1000000;
constexpr uint64_t SECOND_NS = 1000000000;

// Large (the stored scrapes): in static storage.
SamplerLink sampler;
SampleExchange& exchange = sampler.exchange;
StoredScrapes& storedScrapes = sampler.storedScrapes;

// What one cycle does to the counters and the clock: they move while the sampler sleeps.
struct Step {
    int64_t milliseconds;
    uint64_t swap;
    uint64_t discard;
};

class SamplerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetSampleExchange(exchange, storedScrapes);
        wake = SampleWake(exchange);
        FakeSetCounter(COUNTER_PSWPOUT, 5000);
        FakeSetCounter(COUNTER_PGSTEAL_FILE, 9000);
    }
    void TearDown() override {
        SamplerEnd(state);
        SetSamplerHistory(sampler.setup, nullptr, 0);
    }

    void Start() { ASSERT_TRUE(SamplerStart(sampler, state)); }
    void Cycle(const Step& step) {
        fakeDos.onSleep = [step](ULONG) {
            FakeAdvanceClock(step.milliseconds * MS);
            FakeAddCounter(COUNTER_PSWPOUT, step.swap);
            FakeAddCounter(COUNTER_PGSTEAL_FILE, step.discard);
        };
        SamplerCycle(sampler, state);
    }
    // Takes the wake's posts, as the window's message loop would.
    ULONG Wakes() {
        ULONG posts = 0;
        DosResetEventSem(wake, &posts);
        return posts;
    }

    SamplerState state{};
    HEV wake = 0;
};

struct TotalsCase {
    const char* name;
    std::vector<Step> steps;
    uint64_t swapTotal;
    uint64_t discardTotal;
    uint64_t measuredNs;
    ULONG elapsedSeconds;
};

class SamplerTotalsTest : public SamplerTest, public ::testing::WithParamInterface<TotalsCase> {};

// The seconds are rounded from the whole time covered, so cycles that run long never drift.
TEST_P(SamplerTotalsTest, PublishesRunningTotalsOverTheTimeMeasured) {
    const TotalsCase& c = GetParam();
    Start();
    for (const Step& step : c.steps) {
        Cycle(step);
    }
    const SamplePublication latest = LatestPublication(exchange);
    EXPECT_EQ(latest.sequence, c.steps.size());
    EXPECT_EQ(latest.total[0], c.swapTotal);
    EXPECT_EQ(latest.total[1], c.discardTotal);
    EXPECT_EQ(latest.measuredNs[0], c.measuredNs);
    EXPECT_EQ(latest.measuredNs[1], c.measuredNs);
    EXPECT_EQ(latest.elapsedSeconds, c.elapsedSeconds);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplerTotalsTest,
    ::testing::Values(
        TotalsCase{"OneSecond", {{1000, 30, 70}}, 30, 70, SECOND_NS, 1},
        TotalsCase{
            "ThreeCycles", {{1000, 30, 70}, {1001, 0, 1}, {999, 5, 0}}, 35, 71, 3 * SECOND_NS, 3},
        TotalsCase{
            "CyclesOfOnePointFour", {{1400, 1, 1}, {1400, 1, 1}, {1400, 1, 1}}, 3, 3, 4200 * MS, 4},
        TotalsCase{"TenSecondsStopped",
                   {{1000, 10, 10}, {10000, 48000, 1}},
                   48010,
                   11,
                   11 * SECOND_NS,
                   11},
        TotalsCase{"JustUnderHalf", {{1499, 1, 1}}, 1, 1, 1499 * MS, 1},
        TotalsCase{"Half", {{1500, 1, 1}}, 1, 1, 1500 * MS, 2},
        // Totals and changes are 64 bits wide: a million pages a second for days, or a jump
        // of 2^33 pages over a ten-second stop, fits.
        TotalsCase{"BeyondThirtyTwoBits",
                   {{10000, uint64_t(1) << 33, 1000000}},
                   uint64_t(1) << 33,
                   1000000,
                   10 * SECOND_NS,
                   10}),
    [](const auto& info) { return std::string(info.param.name); });

// A counter that goes backwards (a restarted node, a 32-bit counter that wrapped), rises further
// than a point can carry (a broken exporter), or whose reading changes (the reclaim sum stands
// in for pgsteal_file) starts a new series: that cycle adds neither pages nor time to its graph,
// and the other graph goes on.
TEST_F(SamplerTest, ACounterThatStepsBackOrChangesItsReadingStartsANewSeries) {
    Start();
    Cycle({1000, 100, 200});
    fakeDos.onSleep = [](ULONG) {
        FakeAdvanceClock(1000 * MS);
        FakeAddCounter(COUNTER_PSWPOUT, 10);
        FakeSetCounter(COUNTER_PGSTEAL_FILE, 50);
    };
    SamplerCycle(sampler, state);
    SamplePublication latest = LatestPublication(exchange);
    EXPECT_EQ(latest.total[0], 110u);
    EXPECT_EQ(latest.total[1], 200u);
    EXPECT_EQ(latest.measuredNs[0], 2 * SECOND_NS);
    EXPECT_EQ(latest.measuredNs[1], SECOND_NS);
    EXPECT_EQ(latest.elapsedSeconds, 2u);

    fakeDos.onSleep = [](ULONG) {
        FakeAdvanceClock(1000 * MS);
        FakeAddCounter(COUNTER_PSWPOUT, uint64_t(1) << 40);
    };
    SamplerCycle(sampler, state);
    latest = LatestPublication(exchange);
    EXPECT_EQ(latest.total[0], 110u);
    EXPECT_EQ(latest.measuredNs[0], 2 * SECOND_NS);
    EXPECT_EQ(latest.measuredNs[1], 2 * SECOND_NS);

    fakeDos.onSleep = [](ULONG) {
        FakeAdvanceClock(1000 * MS);
        FakeSetCounter(COUNTER_PGSTEAL_FILE, 90000000, 1);
    };
    SamplerCycle(sampler, state);
    Cycle({1000, 0, 30});
    latest = LatestPublication(exchange);
    EXPECT_EQ(latest.total[1], 230u);
    EXPECT_EQ(latest.measuredNs[1], 3 * SECOND_NS);
    EXPECT_EQ(latest.measuredNs[0], 4 * SECOND_NS);
}

// A burst is counted as any second is, and wakes the window no earlier than its interval asks:
// a curve above the scale needs no box.
TEST_F(SamplerTest, ABurstIsCountedAndWakesNoOneEarly) {
    Start();
    Cycle({1000, 1, 1});
    Wakes();
    RequestWakeAt(exchange, LatestPublication(exchange).elapsedSeconds + 10);
    Cycle({1000, 70000, 1000000});
    Cycle({1000, 90000, 90000});
    EXPECT_EQ(Wakes(), 0u);
    EXPECT_EQ(LatestPublication(exchange).total[0], 160001u);
    EXPECT_EQ(LatestPublication(exchange).total[1], 1090001u);
}

// The wait pointer goes once the first second is in the ring, and the window hears of it.
TEST_F(SamplerTest, TheFirstPublicationEndsTheWaitAndWakesTheWindow) {
    Start();
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 1);
    EXPECT_EQ(Wakes(), 0u);
    Cycle({1000, 1, 1});
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
    EXPECT_EQ(Wakes(), 1u);
    Cycle({1000, 1, 1});
    EXPECT_EQ(Wakes(), 0u);
}

// The window asks to be woken once its interval's seconds are measured, and is woken once.
TEST_F(SamplerTest, AWakeAskedForComesOnceItsSecondsAreMeasured) {
    Start();
    Cycle({1000, 1, 1});
    Wakes();
    RequestWakeAt(exchange, 3);
    Cycle({1000, 1, 1});
    EXPECT_EQ(Wakes(), 0u);
    Cycle({1000, 1, 1});
    EXPECT_EQ(Wakes(), 1u);
    Cycle({1000, 1, 1});
    EXPECT_EQ(Wakes(), 0u);
    // Asked for seconds already measured: at once.
    RequestWakeAt(exchange, 2);
    EXPECT_EQ(Wakes(), 1u);
    RequestWakeAt(exchange, 9);
    CancelWake(exchange);
    for (int i = 0; i < 6; ++i) {
        Cycle({1000, 1, 1});
    }
    EXPECT_EQ(Wakes(), 0u);
}

// While the counters cannot be read no second is measured: the outage is told once, with its
// reason, the next good read only takes new bases, and the seconds go on from where they
// stood, so the gap adds no points and no spike.
TEST_F(SamplerTest, AnOutageIsToldOnceAndMeasuresNothing) {
    Start();
    Cycle({1000, 10, 10});
    Wakes();
    FakeSetCountersFail(true, "Cannot read /proc/vmstat: No such file or directory");
    Cycle({1000, 500, 500});
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE);
    char reason[REASON_SIZE];
    QueryOutageReason(exchange, reason, sizeof reason);
    EXPECT_STREQ(reason, "Cannot read /proc/vmstat: No such file or directory");
    EXPECT_EQ(Wakes(), 1u);
    exchange.countersUnavailable = COUNTERS_UNAVAILABLE_REPORTED;
    Cycle({1000, 500, 500});
    Cycle({1000, 500, 500});
    EXPECT_EQ(Wakes(), 0u);
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE_REPORTED);

    FakeSetCountersFail(false);
    Cycle({1000, 500, 500});
    EXPECT_EQ(LatestPublication(exchange).sequence, 1u);
    Cycle({1000, 20, 30});
    const SamplePublication latest = LatestPublication(exchange);
    EXPECT_EQ(latest.sequence, 2u);
    EXPECT_EQ(latest.elapsedSeconds, 2u);
    EXPECT_EQ(latest.total[0], 30u);
    EXPECT_EQ(latest.total[1], 40u);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);

    // A second outage is told again.
    FakeSetCountersFail(true, "gone again");
    Cycle({1000, 1, 1});
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE);
}

// A source that cannot be opened at all is an outage like any other, tried again each cycle.
TEST_F(SamplerTest, ASourceThatCannotBeOpenedIsAnOutageTriedEachCycle) {
    FakeSetCountersOpenFail(true, "No counter source is known at ftp://x");
    SetSamplerSource(sampler.setup, "ftp://x");
    EXPECT_FALSE(SamplerStart(sampler, state));
    SetSamplerSource(sampler.setup, nullptr);
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE);
    char reason[REASON_SIZE];
    QueryOutageReason(exchange, reason, sizeof reason);
    EXPECT_STREQ(reason, "No counter source is known at ftp://x");

    FakeSetCountersOpenFail(false);
    Cycle({1000, 1, 1});
    Cycle({1000, 7, 8});
    EXPECT_EQ(LatestPublication(exchange).total[0], 7u);
    EXPECT_EQ(FakeOpenedNames(),
              std::vector<std::string>(MeasuredCounters.begin(), MeasuredCounters.end()));
}

// With a Prometheus server named, the start asks it for the node's stored counters under the
// node's own name before the node is read, and hands the window the scrapes or the refusal with
// a wake; without one nothing is asked.
TEST_F(SamplerTest, TheStartHandsTheWindowTheNodesStoredScrapesBeforeItsFirstRead) {
    std::vector<COUNTERSAMPLE> served(3);
    for (size_t t = 0; t < served.size(); ++t) {
        served[t].utcMs = 1797933600000 + int64_t(t) * 15000;
        served[t].counters[0] = COUNTERVALUE{100 * t, COUNTER_PRESENT, 0};
    }
    const struct {
        const char* name;
        const char* server;
        const char* refusal;
        uint16_t state;
        ULONG count;
        const char* reason;
        // The instance label given, nullptr for the server's to be looked for.
        const char* instance = nullptr;
    } cases[] = {
        {"scrapes", "http://prometheus:9090", "", STORED_READY, 3, ""},
        {"instance given", "http://prometheus:9090", "", STORED_READY, 3, "", "localhost:9100"},
        {"refused", "http://prometheus:9090", "The Prometheus server prometheus:9090 refused",
         STORED_REFUSED, 0, "The Prometheus server prometheus:9090 refused"},
        {"no server", nullptr, "", STORED_NONE, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FakeSetCounterSource("node:9100", 0);
        FakeSetCounterHistory(served, c.refusal);
        SetSamplerHistory(sampler.setup, c.server, 505);
        SetSamplerSource(sampler.setup, nullptr, c.instance);
        Start();
        const std::vector<FakeHistoryQuery> queries = FakeHistoryQueries();
        EXPECT_EQ(storedScrapes.state.load(), c.state);
        EXPECT_EQ(storedScrapes.count, c.count);
        EXPECT_STREQ(storedScrapes.reason, c.reason);
        EXPECT_EQ(Wakes(), c.server != nullptr ? 1u : 0u);
        if (c.server == nullptr) {
            EXPECT_TRUE(queries.empty());
            continue;
        }
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].readsBefore, 0);
        EXPECT_EQ(queries[0].server, c.server);
        EXPECT_EQ(queries[0].instance, "node:9100");
        EXPECT_EQ(queries[0].label, c.instance != nullptr ? c.instance : "");
        EXPECT_EQ(queries[0].seconds, 505u);
        EXPECT_EQ(queries[0].names, FakeOpenedNames());
        EXPECT_EQ(queries[0].capacity, STORED_SCRAPES);
        if (c.count > 0) {
            EXPECT_EQ(storedScrapes.scrapes[2].utcMs, served[2].utcMs);
            EXPECT_EQ(storedScrapes.scrapes[2].counters[0].value, 200u);
        }
        // Asked once: the cycles read the node alone.
        Cycle({1000, 1, 1});
        EXPECT_EQ(FakeHistoryQueries().size(), 1u);
        SamplerEnd(state);
    }
}

// A graph whose counter the source lacks is told once; the other graph goes on, and the
// counter, once back, starts a new series.
TEST_F(SamplerTest, AMissingCounterIsToldOnceAndTheOtherGraphGoesOn) {
    FakeSetCounterMissing(COUNTER_PGSTEAL_FILE, "/proc/vmstat has no pgsteal_file counter");
    Start();
    EXPECT_EQ(exchange.missingCounters.load(), 2);
    EXPECT_EQ(Wakes(), 1u);
    char reason[REASON_SIZE];
    QueryMissingReason(exchange, 1, reason, sizeof reason);
    EXPECT_STREQ(reason, "/proc/vmstat has no pgsteal_file counter");
    fakeDos.onSleep = [](ULONG) {
        FakeAdvanceClock(1000 * MS);
        FakeAddCounter(COUNTER_PSWPOUT, 40);
    };
    SamplerCycle(sampler, state);
    SamplerCycle(sampler, state);
    SamplePublication latest = LatestPublication(exchange);
    EXPECT_EQ(latest.total[0], 80u);
    EXPECT_EQ(latest.measuredNs[1], 0u);
    // The missing time is kept apart, so the window can tell it from a counter starting anew.
    EXPECT_EQ(latest.missingNs[1], 2 * SECOND_NS);
    EXPECT_EQ(latest.missingNs[0], 0u);
    EXPECT_EQ(Wakes(), 1u);  // the first sample

    FakeSetCounter(COUNTER_PGSTEAL_FILE, 123456);
    Cycle({1000, 0, 0});
    EXPECT_EQ(exchange.missingCounters.load(), 0);
    Cycle({1000, 0, 9});
    latest = LatestPublication(exchange);
    EXPECT_EQ(latest.total[1], 9u);
    EXPECT_EQ(latest.measuredNs[1], SECOND_NS);
    EXPECT_EQ(latest.missingNs[1], 2 * SECOND_NS);
}

TEST_F(SamplerTest, TheThreadRunsCyclesUntilStopIsFoundSet) {
    int cycles = 0;
    fakeDos.onSleep = [&cycles](ULONG milliseconds) {
        EXPECT_EQ(milliseconds, 1000u);
        FakeAdvanceClock(1000 * MS);
        // Set during the third sleep: that cycle completes, then the thread ends.
        if (++cycles == 3) {
            exchange.samplerStop = 1;
        }
    };
    SamplerThread(&sampler);
    EXPECT_EQ(cycles, 3);
    EXPECT_EQ(LatestPublication(exchange).sequence, 3u);
}

// The ring holds the newest publications; a window that fell further behind finds the oldest
// it still holds.
TEST_F(SamplerTest, TheRingGivesThePublicationsAfterOneOldestFirst) {
    Start();
    for (ULONG i = 0; i < PUBLICATION_RING + 6; ++i) {
        Cycle({1000, 1, 1});
    }
    SamplePublication copies[PUBLICATION_RING];
    EXPECT_EQ(CopyPublicationsAfter(exchange, PUBLICATION_RING + 2, copies), 4u);
    EXPECT_EQ(copies[0].sequence, PUBLICATION_RING + 3);
    EXPECT_EQ(copies[3].sequence, PUBLICATION_RING + 6);
    EXPECT_EQ(CopyPublicationsAfter(exchange, 0, copies), PUBLICATION_RING);
    EXPECT_EQ(copies[0].sequence, 7u);
    EXPECT_EQ(CopyPublicationsAfter(exchange, PUBLICATION_RING + 6, copies), 0u);
}

}  // namespace

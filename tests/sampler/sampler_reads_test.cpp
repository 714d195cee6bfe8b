// SPDX-License-Identifier: MIT
// The real sampler cycle over this machine's /proc/vmstat: one cycle, one pass over the file
// whatever chunks the kernel serves it in, and what it publishes. The cycle sleeps its real
// second.
#include <gtest/gtest.h>

#include "platform/linux/counter_files.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"

namespace {

// Large (the stored scrapes): in static storage.
SamplerLink sampler;
SampleExchange& exchange = sampler.exchange;
StoredScrapes& storedScrapes = sampler.storedScrapes;

TEST(SamplerReads, OneCycleReadsTheCountersFileInOnePass) {
    ResetCounterSources();
    ResetSampleExchange(exchange, storedScrapes);
    SamplerState state{};
    ASSERT_TRUE(SamplerStart(sampler, state));
    const FileReadCounts before = CounterFileReads(state.source);

    SamplerCycle(sampler, state);

    const FileReadCounts after = CounterFileReads(state.source);
    EXPECT_EQ(after.passes - before.passes, 1u);
    // The pass ends once its counters are read, or with the one read that finds the end; no read
    // is repeated.
    EXPECT_LE(after.endReads - before.endReads, 1u);
    EXPECT_GE(after.preads - before.preads, 1u);
    const SamplePublication latest = LatestPublication(exchange);
    EXPECT_EQ(latest.sequence, 1u);
    EXPECT_EQ(latest.elapsedSeconds, 1u);
    EXPECT_GE(latest.measuredNs[0], 1000000000u);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
    EXPECT_EQ(exchange.missingCounters.load(), 0);
    SamplerEnd(state);
}

}  // namespace

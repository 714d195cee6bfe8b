// The real sampler cycle over this machine's /proc/vmstat: one cycle, one read of the file, and
// the counts it publishes. The cycle sleeps its real second.
#include <gtest/gtest.h>

#include "platform/linux/info_segment.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"

namespace {

TEST(SamplerReads, OneCycleReadsTheCountersFileOnce) {
    ResetInfoSeg();
    ResetSampleExchange();
    SamplerState state{};
    ASSERT_TRUE(SamplerStart(state));
    const InfoSegReadCounts before = InfoSegReads();

    SamplerCycle(state);

    const InfoSegReadCounts after = InfoSegReads();
    EXPECT_EQ(after.fileReads - before.fileReads, 1u);
    EXPECT_LE(after.preads - before.preads, 2u);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 1);
    ResetInfoSeg();
}

}  // namespace

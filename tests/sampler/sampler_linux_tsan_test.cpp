// SPDX-License-Identifier: MIT
// The real sampler thread on this machine's counters and clock, started and awaited through the
// real thread table, while the test thread reads the exchange as the window does; built under
// ThreadSanitizer this shows the Linux counter code and the shutdown wait free of data races.
// Real time: the first sample takes one cycle of about a second.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"

namespace {

using std::chrono::steady_clock;

// Generous beside the one-second cycle, so a loaded machine does not fail the test.
constexpr auto FIRST_SAMPLE_LIMIT = std::chrono::seconds(10);
constexpr ULONG POLL_MS = 5;

// Large (the stored scrapes): in static storage.
SamplerLink sampler;
SampleExchange& exchange = sampler.exchange;
StoredScrapes& storedScrapes = sampler.storedScrapes;

bool ThreadRuns(TID tid) {
    return DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid) == 0;
}

TEST(SamplerLinuxRaceTest, RealCountersWhileTheWindowReadsAndThenAwaitsTheEnd) {
    ResetSampleExchange(exchange, storedScrapes);
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(SamplerThread, &sampler, &tid, nullptr), 0);
    const auto deadline = steady_clock::now() + FIRST_SAMPLE_LIMIT;
    while (exchange.awaitingFirstSample.load(std::memory_order_acquire) != 0 &&
           exchange.countersUnavailable.load(std::memory_order_acquire) == 0) {
        ASSERT_LT(steady_clock::now(), deadline) << "no first sample";
        // Read as the window reads them, racing the sampler's publications.
        [[maybe_unused]] const SamplePublication latest = LatestPublication(exchange);
        EXPECT_TRUE(ThreadRuns(tid));
        DosSleep(POLL_MS);
    }
    char reason[REASON_SIZE];
    QueryOutageReason(exchange, reason, sizeof reason);
    ASSERT_EQ(exchange.countersUnavailable.load(std::memory_order_acquire), 0) << reason;
    EXPECT_GE(LatestPublication(exchange).elapsedSeconds, 1u);

    exchange.samplerStop.store(1, std::memory_order_release);
    const auto stopDeadline = steady_clock::now() + FIRST_SAMPLE_LIMIT;
    while (ThreadRuns(tid)) {
        ASSERT_LT(steady_clock::now(), stopDeadline) << "the sampler did not end";
        DosSleep(POLL_MS);
    }
}

}  // namespace

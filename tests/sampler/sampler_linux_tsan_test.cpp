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

bool ThreadRuns(TID tid) {
    return DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid) == 0;
}

TEST(SamplerLinuxRaceTest, RealCountersWhileTheWindowReadsAndThenAwaitsTheEnd) {
    ResetSampleExchange();
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(SamplerThread, &tid, nullptr), 0);
    const auto deadline = steady_clock::now() + FIRST_SAMPLE_LIMIT;
    while (exchange.awaitingFirstSample.load(std::memory_order_acquire) != 0 &&
           exchange.countersUnavailable.load(std::memory_order_acquire) == 0) {
        ASSERT_LT(steady_clock::now(), deadline) << "no first sample";
        // Read as the timer tick reads them, racing the sampler's stores.
        [[maybe_unused]] const uint64_t published =
            uint64_t(exchange.latestDelta[0].load(std::memory_order_relaxed)) +
            exchange.latestDelta[1].load(std::memory_order_relaxed) +
            exchange.elapsedSeconds.load(std::memory_order_acquire) +
            exchange.measuredUntil.load(std::memory_order_relaxed);
        EXPECT_TRUE(ThreadRuns(tid));
        DosSleep(POLL_MS);
    }
    char reason[256];
    DosQueryInfoSegError(reason, sizeof reason);
    ASSERT_EQ(exchange.countersUnavailable.load(std::memory_order_acquire), 0) << reason;
    EXPECT_GE(exchange.elapsedSeconds.load(std::memory_order_relaxed), 1u);

    exchange.samplerStop.store(1, std::memory_order_release);
    const auto stopDeadline = steady_clock::now() + FIRST_SAMPLE_LIMIT;
    while (ThreadRuns(tid)) {
        ASSERT_LT(steady_clock::now(), stopDeadline) << "the sampler did not end";
        DosSleep(POLL_MS);
    }
}

}  // namespace

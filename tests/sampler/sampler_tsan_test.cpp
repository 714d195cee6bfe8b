// The real sampler thread publishing while the test thread reads the exchange as the window
// does; built under ThreadSanitizer this shows the exchange is free of data races.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

using std::chrono::steady_clock;

inline constexpr USHORT CYCLES = 30;

TEST(SamplerThreadRaceTest, WindowReadsWhileTheSamplerPublishes) {
    ResetFake();
    ResetSampleExchange();
    FakeSetInfoSegByte(INFOSEG_MINOR_VERSION, 30);
    // A cycle of about a millisecond of real time, a second of fake time; every fifth cycle
    // goes over the limit.
    fakeDos.onSleep = [](ULONG) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeAddInfoSegULong(INFOSEG_MSEC_CLOCK, 1000);
        FakeAddInfoSegULong(INFOSEG_SWAP_COUNTER, 3);
        FakeAddInfoSegULong(INFOSEG_DISCARD_COUNTER, fakeDos.sleeps % 5 == 0 ? 70000 : 5);
    };

    std::thread sampler(SamplerThread);

    auto deadline = steady_clock::now() + std::chrono::seconds(10);
    bool firstSample = false;
    bool countsAsPublished = true;
    int overLimitSeen = 0;
    while (exchange.elapsedSeconds.load() < CYCLES && steady_clock::now() < deadline) {
        if (!firstSample) {
            firstSample = exchange.awaitingFirstSample.load(std::memory_order_acquire) == 0;
            if (!firstSample) {
                std::this_thread::yield();
                continue;
            }
        }
        // Once the first sample is in, these are the only counts there are.
        const ULONG discard = exchange.latestDelta[1].load();
        countsAsPublished = countsAsPublished && exchange.latestDelta[0].load() == 3 &&
                            (discard == 5 || discard == 70000);
        if (exchange.measurementStatus.exchange(0) == MEASUREMENT_LIMIT) {
            overLimitSeen++;
        }
        std::this_thread::yield();
    }
    exchange.samplerStop = 1;
    sampler.join();

    EXPECT_TRUE(firstSample);
    EXPECT_TRUE(countsAsPublished);
    overLimitSeen += exchange.measurementStatus.load() == MEASUREMENT_LIMIT;
    EXPECT_GE(overLimitSeen, 1);
    EXPECT_GE(exchange.elapsedSeconds.load(), CYCLES);
    EXPECT_EQ(exchange.elapsedSeconds.load(), fakeDos.sleeps.load());
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
}

}  // namespace

// The real sampler thread publishing while the test thread takes its publications in as the
// window does, asking for wakes and taking them; built under ThreadSanitizer this shows the
// exchange free of data races, and the totals show no second lost or counted twice.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

using std::chrono::steady_clock;

inline constexpr ULONG CYCLES = 40;

TEST(SamplerThreadRaceTest, WindowTakesPublicationsInWhileTheSamplerPublishes) {
    ResetFake();
    ResetSampleExchange();
    const HEV wake = SampleWake();
    // A cycle of about a millisecond of real time, a second of fake time; every fifth cycle
    // goes over the limit.
    fakeDos.onSleep = [](ULONG) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeAdvanceClock(1000000000);
        FakeAddCounter(COUNTER_PSWPOUT, 3);
        FakeAddCounter(COUNTER_PGSTEAL_FILE, fakeDos.sleeps % 5 == 0 ? 70000 : 5);
    };

    std::thread sampler(SamplerThread);

    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    SamplePublication seen{};
    SamplePublication copies[PUBLICATION_RING];
    bool inOrder = true;
    int wakes = 0;
    int overLimitSeen = 0;
    while (seen.elapsedSeconds < CYCLES && steady_clock::now() < deadline) {
        RequestWakeAt(seen.elapsedSeconds + 3);
        ULONG posts = 0;
        if (DosResetEventSem(wake, &posts) == 0) {
            ++wakes;
        }
        const ULONG count = CopyPublicationsAfter(seen.sequence, copies);
        for (ULONG i = 0; i < count; ++i) {
            inOrder = inOrder && copies[i].sequence == seen.sequence + 1 &&
                      copies[i].total[0] - seen.total[0] == 3;
            seen = copies[i];
        }
        if (exchange.measurementStatus.exchange(0) == MEASUREMENT_LIMIT) {
            overLimitSeen++;
        }
        std::this_thread::yield();
    }
    exchange.samplerStop = 1;
    sampler.join();

    EXPECT_TRUE(inOrder);
    EXPECT_GE(seen.elapsedSeconds, CYCLES);
    EXPECT_GE(wakes, 1);
    EXPECT_GE(overLimitSeen, 1);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
}

}  // namespace

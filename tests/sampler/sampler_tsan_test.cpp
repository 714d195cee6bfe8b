// SPDX-License-Identifier: MIT
// The real sampler thread publishing while the test thread takes its publications in as the
// window does, asking for wakes and taking them; built under ThreadSanitizer this shows the
// exchange free of data races, and the totals show no second lost or counted twice.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_swap_users.h"

namespace {

using std::chrono::steady_clock;

inline constexpr ULONG CYCLES = 40;

// Large (the stored scrapes): in static storage.
SamplerLink sampler;
SampleExchange& exchange = sampler.exchange;
StoredScrapes& storedScrapes = sampler.storedScrapes;

TEST(SamplerThreadRaceTest, WindowTakesPublicationsInWhileTheSamplerPublishes) {
    ResetFake();
    ResetSampleExchange(exchange, storedScrapes);
    const HEV wake = SampleWake(exchange);
    // A cycle of about a millisecond of real time, a second of fake time; every fifth cycle
    // goes over the limit.
    fakeDos.onSleep = [](ULONG) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeAdvanceClock(1000000000);
        FakeAddCounter(COUNTER_PSWPOUT, 3);
        FakeAddCounter(COUNTER_PGSTEAL_FILE, fakeDos.sleeps % 5 == 0 ? 70000 : 5);
    };

    std::thread thread(SamplerThread, &sampler);

    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    SamplePublication seen{};
    SamplePublication copies[PUBLICATION_RING];
    bool inOrder = true;
    int wakes = 0;
    while (seen.elapsedSeconds < CYCLES && steady_clock::now() < deadline) {
        RequestWakeAt(exchange, seen.elapsedSeconds + 3);
        ULONG posts = 0;
        if (DosResetEventSem(wake, &posts) == 0) {
            ++wakes;
        }
        const ULONG count = CopyPublicationsAfter(exchange, seen.sequence, copies);
        for (ULONG i = 0; i < count; ++i) {
            inOrder = inOrder && copies[i].sequence == seen.sequence + 1 &&
                      copies[i].total[0] - seen.total[0] == 3;
            seen = copies[i];
        }
        std::this_thread::yield();
    }
    exchange.samplerStop = 1;
    thread.join();

    EXPECT_TRUE(inOrder);
    EXPECT_GE(seen.elapsedSeconds, CYCLES);
    EXPECT_GE(wakes, 1);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
}

// The node's stored scrapes reach the window whole: by the time the window sees the state set, or
// sees any publication at all, they stand in the exchange as the server gave them.
TEST(SamplerThreadRaceTest, StoredScrapesStandWholeBeforeAnyPublication) {
    ResetFake();
    ResetSampleExchange(exchange, storedScrapes);
    SampleWake(exchange);
    std::vector<COUNTERSAMPLE> served(500);
    for (size_t t = 0; t < served.size(); ++t) {
        served[t].utcMs = 1797933600000 + int64_t(t) * 1000;
        served[t].counters[0] = COUNTERVALUE{7 * t, COUNTER_PRESENT, 0};
    }
    FakeSetCounterHistory(served);
    SetSamplerHistory(sampler.setup, "http://prometheus:9090", 505);
    fakeDos.onSleep = [](ULONG) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeAdvanceClock(1000000000);
    };

    std::thread thread(SamplerThread, &sampler);
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    bool published = false;
    uint16_t state = STORED_NONE;
    SamplePublication copies[PUBLICATION_RING];
    while (state == STORED_NONE && steady_clock::now() < deadline) {
        published = CopyPublicationsAfter(exchange, 0, copies) > 0;
        state = storedScrapes.state.load(std::memory_order_acquire);
        EXPECT_TRUE(state == STORED_READY || !published);
        std::this_thread::yield();
    }
    ASSERT_EQ(state, STORED_READY);
    ASSERT_EQ(storedScrapes.count, served.size());
    for (size_t t = 0; t < served.size(); ++t) {
        EXPECT_EQ(storedScrapes.scrapes[t].counters[0].value, 7 * t);
    }
    exchange.samplerStop = 1;
    thread.join();
    SetSamplerHistory(sampler.setup, nullptr, 0);
}

}  // namespace

namespace {

// The window takes who swapped while the sampler sweeps and counts: each second's growth lands
// in exactly one take.
TEST(SamplerThreadRaceTest, WhoSwappedLandsInOneTakeEach) {
    ResetFake();
    ResetSampleExchange(exchange, storedScrapes);
    SampleWake(exchange);
    constexpr uint64_t MIB = 1024 * 1024;
    SWAPUSER hog{};
    hog.serial = 1;
    hog.pid = 4242;
    hog.found = SWAP_USER_SWAP;
    std::snprintf(hog.name, sizeof hog.name, "python3");
    FakeSetSwapUser(0, hog);
    // Each cycle the hog grows by a MiB while the kernel counts swap.
    fakeDos.onSleep = [hog](ULONG) mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        FakeAdvanceClock(1000000000);
        FakeAddCounter(COUNTER_PSWPOUT, 256);
        hog.swapBytes += MIB;
        FakeSetSwapUser(0, hog);
    };

    std::thread thread(SamplerThread, &sampler);
    const auto deadline = steady_clock::now() + std::chrono::seconds(20);
    uint64_t taken = 0;
    while (FakeSwapUserSweeps() < CYCLES && steady_clock::now() < deadline) {
        const SwapUserList list = TakeSwapUsers(exchange);
        taken += list.processCount > 0 ? list.processes[0].outBytes : 0;
        std::this_thread::yield();
    }
    exchange.samplerStop = 1;
    thread.join();
    const SwapUserList rest = TakeSwapUsers(exchange);
    taken += rest.processCount > 0 ? rest.processes[0].outBytes : 0;

    // The first sweep takes the hog's bases; every later one adds its MiB once.
    EXPECT_EQ(taken, (FakeSwapUserSweeps() - 1) * MIB);
}

}  // namespace

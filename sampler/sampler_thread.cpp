// SPDX-License-Identifier: MIT
#include "sampler/sampler_thread.h"

#include <atomic>

#include "platform/doscalls.h"
#include "sampler/counter_rise.h"
#include "sampler/thrashing_episode.h"

namespace {

inline constexpr ULONG CYCLE_MILLISECONDS = 1000;
inline constexpr uint64_t NANOSECONDS_PER_SECOND = 1000000000;

// The window is told once per outage, with the source's reason.
void CountersLost(SamplerState& state, SampleExchange& exchange, const char* reason) {
    state.haveRead = false;
    BreakStallRuns(state.thrashing);
    if (state.unavailable) {
        return;
    }
    SetOutageReason(exchange, reason);
    state.unavailable = true;
    // Release: the reason is in place for a window that sees the flag.
    exchange.countersUnavailable.store(COUNTERS_UNAVAILABLE, std::memory_order_release);
    WakeWindow(exchange);
}

bool OpenSource(SamplerState& state, const SamplerSetup& setup, SampleExchange& exchange) {
    if (state.source.source != nullptr) {
        return true;
    }
    char reason[REASON_SIZE];
    if (OpenCounterSource(setup.source, MeasuredDescriptions.data(), MEASURED_COUNT, &state.source,
                          reason, sizeof reason) != 0) {
        CountersLost(state, exchange, reason);
        return false;
    }
    return true;
}

// A counter newly missing is told once, until it is back.
void NoteMissing(SamplerState& state, SampleExchange& exchange, const COUNTERREAD& read) {
    uint16_t missing = 0;
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        if (read.counters[m].state != COUNTER_MISSING) {
            continue;
        }
        missing = uint16_t(missing | (1u << m));
        if ((state.missing & (1u << m)) == 0) {
            char reason[REASON_SIZE];
            CounterSourceMissing(state.source, ULONG(m), reason, sizeof reason);
            SetMissingReason(exchange, m, reason);
        }
    }
    const bool newlyMissing = (missing & ~state.missing) != 0;
    state.missing = missing;
    exchange.missingCounters.store(missing, std::memory_order_release);
    if (newlyMissing) {
        WakeWindow(exchange);
    }
}

// Asked once, before the first read, so that the node's past ends before its first live second.
// The window is told either way: a refusal is one message.
void HandOverStoredScrapes(const SamplerState& state, const SamplerSetup& setup,
                           StoredScrapes& storedScrapes, SampleExchange& exchange) {
    if (setup.historyServer == nullptr) {
        return;
    }
    char name[COUNTER_SOURCE_NAME_SIZE];
    CounterSourceName(state.source, name, sizeof name);
    const COUNTERHISTORYQUERY query{
        setup.historyServer,  name, setup.instance, MeasuredDescriptions.data(), MEASURED_COUNT,
        setup.historySeconds, 0};
    const USHORT result =
        ReadCounterHistory(&query, storedScrapes.scrapes, STORED_SCRAPES, &storedScrapes.count,
                           storedScrapes.reason, REASON_SIZE);
    storedScrapes.state.store(result == 0 ? STORED_READY : STORED_REFUSED,
                              std::memory_order_release);
    WakeWindow(exchange);
}

void TakeBases(SamplerState& state, const COUNTERREAD& read) {
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        const COUNTERVALUE& value = read.counters[m];
        state.counters[m] = CounterTrack{value.value, value.origin, value.state == COUNTER_PRESENT};
    }
    state.lastReadNs = read.monotonicNs;
    state.haveRead = true;
}

// Adds the counter's change over the cycle to its total. A counter that went backwards (a
// restarted node, a 32-bit counter that wrapped), rose further than any kernel can count in the
// cycle (a broken exporter, a crafted file) or whose reading changed (a stand-in took over)
// starts a new series: the cycle adds nothing, no spike and no negative value.
void Account(SamplerState& state, int m, const COUNTERVALUE& value, uint64_t cycleNs) {
    CounterTrack& track = state.counters[m];
    if (value.state != COUNTER_PRESENT) {
        track.haveBase = false;
        state.totals.missingNs[m] += cycleNs;
        return;
    }
    if (track.haveBase && value.origin == track.origin && value.value >= track.base &&
        !ImpossibleRise(m, value.value - track.base, cycleNs)) {
        state.totals.total[m] += value.value - track.base;
        state.totals.measuredNs[m] += cycleNs;
    }
    track = CounterTrack{value.value, value.origin, true};
}

// The cycle's stall, where the per-second values are, whatever the window's interval. An
// episode's start wakes the window at once: a window nobody sees asks to be woken only every
// minute or so, and one at 60 s per point once a minute, while the user wants to be told now. It
// is one wake an episode.
void WatchThrashing(SamplerState& state, const SamplerSetup& setup, SampleExchange& exchange,
                    uint64_t stalledBefore, uint64_t measuredNsBefore) {
    const int some = SERIES_MEMORY_SOME;
    const ULONG percent =
        NoteStallSecond(state.thrashing, setup.thrashing, state.totals.total[some] - stalledBefore,
                        (state.totals.measuredNs[some] - measuredNsBefore) / 1000);
    if (percent != 0) {
        // Release: the window that takes the share finds the publication it was measured in.
        exchange.thrashingPercent.store(uint16_t(percent), std::memory_order_release);
        WakeWindow(exchange);
    }
}

// The series whose counting makes the sampler look for who swapped.
constexpr int SWAP_SERIES[] = {SERIES_PSWPOUT, SERIES_PSWPIN, SERIES_ZSWPOUT, SERIES_ZSWPIN};

bool WatchingThisMachine(const SamplerSetup& setup) {
    return setup.source == nullptr || setup.source[0] == '\0';
}

void Publish(SamplerState& state, const SamplerSetup& setup, SampleExchange& exchange,
             const COUNTERREAD& read) {
    const uint64_t cycleNs = uint64_t(read.monotonicNs - state.lastReadNs);
    const uint64_t stalledBefore = state.totals.total[SERIES_MEMORY_SOME];
    const uint64_t measuredNsBefore = state.totals.measuredNs[SERIES_MEMORY_SOME];
    uint64_t swappedBefore = 0;
    for (const int m : SWAP_SERIES) {
        swappedBefore += state.totals.total[m];
    }
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        Account(state, m, read.counters[m], cycleNs);
    }
    uint64_t swapped = 0;
    for (const int m : SWAP_SERIES) {
        swapped += state.totals.total[m];
    }
    if (swapped != swappedBefore && WatchingThisMachine(setup)) {
        SampleSwapUsers(state.swapUsers, exchange);
    }
    state.lastReadNs = read.monotonicNs;
    // Rounded from the whole time covered, so the seconds never drift from the clock's.
    state.coveredNs += cycleNs;
    state.totals.elapsedSeconds =
        ULONG((state.coveredNs + NANOSECONDS_PER_SECOND / 2) / NANOSECONDS_PER_SECOND);
    state.totals.sequence++;
    SEL globalSeg = 0;
    SEL localSeg = 0;
    DosGetInfoSeg(&globalSeg, &localSeg);
    DosReadInfoSegULong(globalSeg, INFOSEG_TIME_SECONDS, &state.totals.measuredUntil);
    PublishSample(exchange, state.totals);
    WatchThrashing(state, setup, exchange, stalledBefore, measuredNsBefore);

    if (state.unavailable) {
        state.unavailable = false;
        exchange.countersUnavailable.store(0, std::memory_order_release);
    }
    // Release: a window that sees the flag clear finds this publication in the ring.
    if (exchange.awaitingFirstSample.exchange(0, std::memory_order_release) != 0) {
        WakeWindow(exchange);
    }
}

}  // namespace

void SetSamplerSource(SamplerSetup& setup, const char* source, const char* instance) {
    setup.source = source;
    setup.instance = instance;
}

void SetSamplerHistory(SamplerSetup& setup, const char* server, ULONG seconds) {
    setup.historyServer = server;
    setup.historySeconds = seconds;
}

bool SamplerStart(SamplerLink& link, SamplerState& state) {
    SampleExchange& exchange = link.exchange;
    state = SamplerState{};
    if (!OpenSource(state, link.setup, exchange)) {
        return false;
    }
    HandOverStoredScrapes(state, link.setup, link.storedScrapes, exchange);
    COUNTERREAD read{};
    if (ReadCounterSource(state.source, &read) != 0) {
        char reason[REASON_SIZE];
        CounterSourceError(state.source, reason, sizeof reason);
        CountersLost(state, exchange, reason);
        return false;
    }
    TakeBases(state, read);
    state.swapUsers.watchedSinceNs = read.monotonicNs;
    NoteMissing(state, exchange, read);
    return true;
}

void SamplerCycle(SamplerLink& link, SamplerState& state) {
    SampleExchange& exchange = link.exchange;
    DosSleep(CYCLE_MILLISECONDS);
    if (!OpenSource(state, link.setup, exchange)) {
        return;
    }
    COUNTERREAD read{};
    if (ReadCounterSource(state.source, &read) != 0) {
        char reason[REASON_SIZE];
        CounterSourceError(state.source, reason, sizeof reason);
        CountersLost(state, exchange, reason);
        return;
    }
    NoteMissing(state, exchange, read);
    // A clock that did not move gives no time to count over; the read only takes the bases.
    if (!state.haveRead || read.monotonicNs <= state.lastReadNs) {
        TakeBases(state, read);
        return;
    }
    Publish(state, link.setup, exchange, read);
}

void SamplerEnd(SamplerState& state) {
    EndSwapUsers(state.swapUsers);
    if (state.source.source != nullptr) {
        CloseCounterSource(state.source);
        state.source = CounterHandle{};
    }
}

void SamplerThread(void* link) {
    SamplerLink& own = *static_cast<SamplerLink*>(link);
    SamplerState state{};
    SamplerStart(own, state);
    while (own.exchange.samplerStop.load(std::memory_order_acquire) == 0) {
        SamplerCycle(own, state);
    }
    SamplerEnd(state);
}

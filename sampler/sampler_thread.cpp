#include "sampler/sampler_thread.h"

#include <atomic>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"

namespace {

inline constexpr ULONG CYCLE_MILLISECONDS = 1000;

// The window is told once per outage. Release order: whatever the platform recorded about the
// failure is visible to a window that sees the flag.
void CountersLost(SamplerState& state) {
    state.haveBases = false;
    if (!state.unavailable) {
        state.unavailable = true;
        exchange.countersUnavailable.store(COUNTERS_UNAVAILABLE, std::memory_order_release);
    }
}

// Only the counters can fail to be read; the clock always answers.
ULONG ReadClock(const SamplerState& state) {
    ULONG clock = 0;
    DosReadInfoSegULong(state.globalSeg, INFOSEG_MSEC_CLOCK, &clock);
    return clock;
}

bool ReadCounters(const SamplerState& state, ULONG* swap, ULONG* discard) {
    return DosReadInfoSegULong(state.globalSeg, state.swapOffset, swap) == 0 &&
           DosReadInfoSegULong(state.globalSeg, state.discardOffset, discard) == 0;
}

bool TakeBases(SamplerState& state) {
    if (!ReadCounters(state, &state.swapBase, &state.discardBase)) {
        CountersLost(state);
        return false;
    }
    state.clockBase = ReadClock(state);
    state.haveBases = true;
    return true;
}

// The counters are 32 bits wide: a counter that passed 2^32 gives its modular difference. One
// that stepped back (the kernel's source changed) would give a huge one, so a difference that
// is negative as a signed number counts nothing. No kernel counts 2^31 pages in a second.
ULONG Change(ULONG counter, ULONG base) {
    const ULONG difference = counter - base;
    return LONG(difference) < 0 ? 0 : difference;
}

}  // namespace

bool SamplerStart(SamplerState& state) {
    SEL localSeg = 0;
    if (DosGetInfoSeg(&state.globalSeg, &localSeg) != 0) {
        CountersLost(state);
    }
    if (DosReadInfoSegByte(state.globalSeg, INFOSEG_MINOR_VERSION) ==
        INFOSEG_SHIFTED_COUNTERS_VERSION) {
        state.swapOffset = INFOSEG_SWAP_COUNTER_SHIFTED;
        state.discardOffset = INFOSEG_DISCARD_COUNTER_SHIFTED;
    } else {
        state.swapOffset = INFOSEG_SWAP_COUNTER;
        state.discardOffset = INFOSEG_DISCARD_COUNTER;
    }
    return !state.unavailable && TakeBases(state);
}

void SamplerCycle(SamplerState& state) {
    DosSleep(CYCLE_MILLISECONDS);
    if (!state.haveBases) {
        TakeBases(state);
        return;
    }

    const ULONG clockDifference = ReadClock(state) - state.clockBase;
    ULONG swap = 0;
    ULONG discard = 0;
    ULONG nextSwapBase = 0;
    ULONG nextDiscardBase = 0;
    // The next baselines are read before anything is published, so a cycle whose counters
    // vanish leaves the exchange exactly as the last complete cycle left it.
    if (!ReadCounters(state, &swap, &discard) ||
        !ReadCounters(state, &nextSwapBase, &nextDiscardBase)) {
        CountersLost(state);
        return;
    }
    const ULONG swapChange = Change(swap, state.swapBase);
    const ULONG discardChange = Change(discard, state.discardBase);

    // Every second is published as measured; only the first of a run of seconds at or over
    // the limit asks the window to tell the user.
    const bool overLimit = swapChange >= MEASUREMENT_LIMIT || discardChange >= MEASUREMENT_LIMIT;
    if (overLimit && !state.overLimit) {
        exchange.measurementStatus.store(MEASUREMENT_LIMIT, std::memory_order_relaxed);
    }
    state.overLimit = overLimit;
    exchange.latestDelta[0].store(swapChange, std::memory_order_relaxed);
    exchange.latestDelta[1].store(discardChange, std::memory_order_relaxed);

    state.swapBase = nextSwapBase;
    state.discardBase = nextDiscardBase;

    ULONG now = 0;
    DosReadInfoSegULong(state.globalSeg, INFOSEG_TIME_SECONDS, &now);
    exchange.measuredUntil.store(now, std::memory_order_release);
    const ULONG seconds = (clockDifference + 500) / 1000;
    exchange.elapsedSeconds.fetch_add(uint16_t(seconds), std::memory_order_release);

    state.clockBase = ReadClock(state);

    // Release: a window that sees either flag clear also sees this cycle's counts.
    if (state.unavailable) {
        state.unavailable = false;
        exchange.countersUnavailable.store(0, std::memory_order_release);
    }
    exchange.awaitingFirstSample.store(0, std::memory_order_release);
}

void SamplerThread() {
    SamplerState state{};
    SamplerStart(state);
    while (exchange.samplerStop.load(std::memory_order_acquire) == 0) {
        SamplerCycle(state);
    }
}

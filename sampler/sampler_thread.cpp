#include "sampler/sampler_thread.h"

#include <atomic>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"

namespace {

inline constexpr ULONG CYCLE_MILLISECONDS = 1000;

// Tells the window the counters are gone. Release order: whatever the platform recorded about
// the failure is visible to a window that sees the flag.
bool CountersUnavailable() {
    exchange.countersUnavailable.store(1, std::memory_order_release);
    return false;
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

}  // namespace

bool SamplerStart(SamplerState& state) {
    SEL localSeg = 0;
    if (DosGetInfoSeg(&state.globalSeg, &localSeg) != 0) {
        return CountersUnavailable();
    }
    if (DosReadInfoSegByte(state.globalSeg, INFOSEG_MINOR_VERSION) ==
        INFOSEG_SHIFTED_COUNTERS_VERSION) {
        state.swapOffset = INFOSEG_SWAP_COUNTER_SHIFTED;
        state.discardOffset = INFOSEG_DISCARD_COUNTER_SHIFTED;
    } else {
        state.swapOffset = INFOSEG_SWAP_COUNTER;
        state.discardOffset = INFOSEG_DISCARD_COUNTER;
    }
    if (!ReadCounters(state, &state.swapBase, &state.discardBase)) {
        return CountersUnavailable();
    }
    state.clockBase = ReadClock(state);
    return true;
}

bool SamplerCycle(SamplerState& state) {
    DosSleep(CYCLE_MILLISECONDS);

    ULONG clockDifference = ReadClock(state) - state.clockBase;

    ULONG swap = 0;
    ULONG discard = 0;
    if (!ReadCounters(state, &swap, &discard)) {
        return CountersUnavailable();
    }
    LONG swapDifference = LONG(swap - state.swapBase);
    LONG discardDifference = LONG(discard - state.discardBase);

    // The next baselines are read before anything is published, so a cycle whose counters
    // vanish leaves the exchange exactly as the last complete cycle left it.
    ULONG nextSwapBase = 0;
    ULONG nextDiscardBase = 0;
    if (!ReadCounters(state, &nextSwapBase, &nextDiscardBase)) {
        return CountersUnavailable();
    }

    // A backwards counter is negative here and so below the limit; its low bits are published
    // like any other change.
    if (swapDifference >= LONG(MEASUREMENT_LIMIT) || discardDifference >= LONG(MEASUREMENT_LIMIT)) {
        exchange.measurementStatus.store(MEASUREMENT_LIMIT, std::memory_order_relaxed);
    } else {
        exchange.latestDelta[0].store(uint16_t(swapDifference), std::memory_order_relaxed);
        exchange.latestDelta[1].store(uint16_t(discardDifference), std::memory_order_relaxed);
    }

    state.swapBase = nextSwapBase;
    state.discardBase = nextDiscardBase;

    ULONG seconds = (clockDifference + 500) / 1000;
    exchange.elapsedSeconds.fetch_add(uint16_t(seconds), std::memory_order_relaxed);

    state.clockBase = ReadClock(state);

    // Release: a window that sees the flag clear also sees this cycle's counts.
    exchange.awaitingFirstSample.store(0, std::memory_order_release);
    return true;
}

void SamplerThread() {
    SamplerState state{};
    if (!SamplerStart(state)) {
        return;
    }
    while (exchange.samplerStop.load(std::memory_order_acquire) == 0) {
        if (!SamplerCycle(state)) {
            return;
        }
    }
}

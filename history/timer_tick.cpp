#include "history/timer_tick.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/message.h"
#include "app/pointer.h"
#include "app/window_state.h"
#include "draw/paint.h"
#include "history/graph_history.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"

namespace {

// While the counters cannot be read no second is measured, so the tick waits as it does for
// the first sample: nothing is counted, and the interval goes on once they are back. The user
// is told once per outage; without the arrow the wait pointer would stay for good.
bool CountersUnavailable() {
    if (exchange.countersUnavailable.load(std::memory_order_acquire) == 0) {
        return false;
    }
    uint16_t fresh = COUNTERS_UNAVAILABLE;
    if (exchange.countersUnavailable.compare_exchange_strong(fresh,
                                                             COUNTERS_UNAVAILABLE_REPORTED)) {
        ShowArrowPointer();
        char reason[200];
        DosQueryInfoSegError(reason, sizeof reason);
        char text[256];
        std::snprintf(text, sizeof text, "Paging counters unavailable: %s", reason);
        ShowMessage(text);
    }
    return true;
}

void CloseInterval(USHORT secondsPerPoint) {
    history.tickCount = 0;
    // Nothing is drawn that nobody can see: the history goes on, and the client is repainted
    // whole, as the history stands then, once it is seen again.
    const bool seen = WinIsWindowShowing(window.hwndClient) != FALSE;
    if (seen) {
        EraseGraphs();
    }
    // After a reset in mid-interval the sum holds more than secondsPerPoint seconds, so the
    // average may pass 32 bits; it stands at the largest count then.
    for (uint64_t& accum : history.intervalAccum) {
        accum = std::min<uint64_t>(accum / secondsPerPoint, UINT32_MAX);
    }

    // One read gives both the span and the new mark, so a second counted meanwhile falls into
    // the next interval.
    const USHORT elapsed = exchange.elapsedSeconds.load(std::memory_order_acquire);
    const USHORT span = USHORT(elapsed - history.lastElapsedSeconds);
    const ULONG points = (ULONG(span) + secondsPerPoint - 1) / secondsPerPoint;
    // The points share the measured seconds, which ended with the sampler's last cycle:
    // secondsPerPoint each, counted back from the newest, the oldest taking what is left.
    const ULONG now = points > 0 ? LocalClockSeconds(exchange.measuredUntil.load()) : 0;
    for (ULONG i = 0; i < points; ++i) {
        AdvanceHistory();
        const ULONG end = now - (points - 1 - i) * secondsPerPoint;
        const ULONG fromStart = span - (points - 1 - i) * secondsPerPoint;
        StampNewestPoint(end - std::min<ULONG>(fromStart, secondsPerPoint), end);
    }
    history.lastElapsedSeconds = elapsed;
    WinAccessibleChanged(window.hwndClient);

    if (seen) {
        DrawGraphs();
    } else {
        WinInvalidateRect(window.hwndClient, nullptr, FALSE);
    }
    for (uint64_t& accum : history.intervalAccum) {
        accum = 0;
    }
}

}  // namespace

void TimerTick() {
    if (CountersUnavailable()) {
        return;
    }
    if (!PointerGate()) {
        return;
    }

    // Reported without stopping anything: the burst goes on being measured and drawn.
    if (exchange.measurementStatus.exchange(0) == MEASUREMENT_LIMIT) {
        ShowReport(REPORT_MEASUREMENT, "Measurement exceeded max (65,000)");
    }

    for (int g = 0; g < GRAPH_COUNT; ++g) {
        history.intervalAccum[g] += exchange.latestDelta[g].load();
    }

    const USHORT secondsPerPoint = settings.options.secondsPerPoint;
    history.tickCount = USHORT(history.tickCount + 1);
    if (history.tickCount != secondsPerPoint) {
        return;
    }
    CloseInterval(secondsPerPoint);
}

#include "history/timer_tick.h"

#include <cstdio>

#include "app/message.h"
#include "app/pointer.h"
#include "draw/paint.h"
#include "history/graph_history.h"
#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"

namespace {

// countersUnavailable: 1 as the sampler leaves it, 2 once the user has been told.
constexpr uint16_t COUNTERS_UNAVAILABLE_REPORTED = 2;

// With no counters no sample will ever come: the wait pointer would stay for good and the
// accumulators would only repeat stale counts, so the tick stops here instead.
bool CountersUnavailable() {
    const uint16_t state = exchange.countersUnavailable.load(std::memory_order_acquire);
    if (state == 0) {
        return false;
    }
    if (state != COUNTERS_UNAVAILABLE_REPORTED) {
        exchange.countersUnavailable.store(COUNTERS_UNAVAILABLE_REPORTED);
        ShowArrowPointer();
        char text[256];
        std::snprintf(text, sizeof text, "Paging counters unavailable: %s", DosQueryInfoSegError());
        ShowMessage(text);
    }
    return true;
}

void CloseInterval(USHORT secondsPerPoint) {
    history.tickCount = 0;
    EraseGraphs();
    for (USHORT& accum : history.intervalAccum) {
        accum = USHORT(accum / secondsPerPoint);
    }

    // One read gives both the span and the new mark, so a second counted meanwhile falls into
    // the next interval.
    const USHORT elapsed = exchange.elapsedSeconds.load();
    const USHORT span = USHORT(elapsed - history.lastElapsedSeconds);
    const ULONG points = (ULONG(span) + secondsPerPoint - 1) / secondsPerPoint;
    for (ULONG i = 0; i < points; ++i) {
        AdvanceHistory();
    }
    history.lastElapsedSeconds = elapsed;

    DrawGraphs();
    for (USHORT& accum : history.intervalAccum) {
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

    if (exchange.measurementStatus.load() == MEASUREMENT_LIMIT) {
        ShowMessage("Measurement exceeded max (65,000)");
        // Overflows recorded while the box was open are covered by this one report.
        exchange.measurementStatus.store(0);
    }

    for (int g = 0; g < GRAPH_COUNT; ++g) {
        history.intervalAccum[g] =
            USHORT(history.intervalAccum[g] + exchange.latestDelta[g].load());
    }

    const USHORT secondsPerPoint = settings.options.secondsPerPoint;
    history.tickCount = USHORT(history.tickCount + 1);
    if (history.tickCount != secondsPerPoint) {
        return;
    }
    CloseInterval(secondsPerPoint);
}

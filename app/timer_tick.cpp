#include "app/timer_tick.h"

#include <atomic>
#include <cstdio>

#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/window_state.h"

namespace {

// Bit g: graph g's missing counter has been told, until it is back.
uint16_t missingTold = 0;

void TellUnavailable(const char* reason) {
    char text[REASON_SIZE + 40];
    std::snprintf(text, sizeof text, "Paging counters unavailable: %s", reason);
    ShowMessage(text);
}

// While the counters cannot be read no second is measured, so nothing is added; the user is
// told once per outage, and without the arrow the wait pointer would stay for good.
void TellOutage() {
    uint16_t fresh = COUNTERS_UNAVAILABLE;
    if (!exchange.countersUnavailable.compare_exchange_strong(fresh,
                                                              COUNTERS_UNAVAILABLE_REPORTED)) {
        return;
    }
    ShowArrowPointer();
    char reason[REASON_SIZE];
    QueryOutageReason(reason, sizeof reason);
    TellUnavailable(reason);
}

// Without stall information the strip cannot be shown: its item is disabled and the readout says
// why, without a box; the picture is drawn again whenever that changes.
void NoteStallMissing(uint16_t missing) {
    bool changed = false;
    for (int s = 0; s < STALL_COUNT; ++s) {
        const USHORT now = (missing & (1u << (GRAPH_COUNT + s))) != 0 ? 1 : 0;
        changed = changed || now != history.stallMissing[s];
        history.stallMissing[s] = now;
    }
    if (!changed) {
        return;
    }
    const USHORT disabled = history.stallMissing[STALL_SOME] ? MIA_DISABLED : 0;
    WinSendMsg(window.hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(IDM_STALL_STRIP, TRUE),
               MPFROM2SHORT(MIA_DISABLED, disabled));
    WinInvalidateRect(window.hwndClient, nullptr, FALSE);
}

// A graph whose counter the source lacks is told once; the other graphs go on.
void TellMissingCounters() {
    const uint16_t missing = exchange.missingCounters.load(std::memory_order_acquire);
    const uint16_t fresh = uint16_t(missing & ~missingTold);
    missingTold = missing;
    NoteStallMissing(missing);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (fresh & (1u << g)) {
            char reason[REASON_SIZE];
            QueryMissingReason(g, reason, sizeof reason);
            TellUnavailable(reason);
        }
    }
}

}  // namespace

void ResetTimerTickState() {
    missingTold = 0;
}

void UpdateGraphs() {
    if (GatherPublications() == 0) {
        RequestIntervalWake();
        return;
    }
    // Nothing is drawn that nobody can see: the history goes on, and the client is repainted
    // whole, as the history stands then, once it is seen again.
    const bool seen = WinIsWindowShowing(window.hwndClient) != FALSE;
    if (seen) {
        EraseGraphs();
    }
    CloseGatheredIntervals();
    WinAccessibleChanged(window.hwndClient);
    // A new automatic maximum redraws everything on the new scale.
    if (ScaleOutOfDate()) {
        LayoutPlot(ClipRegion);
    } else if (seen) {
        DrawGraphs();
    } else {
        WinInvalidateRect(window.hwndClient, nullptr, FALSE);
    }
    RequestIntervalWake();
}

void TimerTick() {
    TellOutage();
    TellMissingCounters();
    if (!PointerGate()) {
        return;
    }
    // Reported without stopping anything: the burst goes on being measured and drawn.
    if (exchange.measurementStatus.exchange(0) == MEASUREMENT_LIMIT) {
        ShowReport(REPORT_MEASUREMENT, "Measurement exceeded max (65,000)");
    }
    UpdateGraphs();
}

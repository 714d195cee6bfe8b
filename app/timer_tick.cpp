// SPDX-License-Identifier: MIT
#include "app/timer_tick.h"
#include "app/monitor.h"
#include "app/thrashing_notice.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "history/scrape_history.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/window_state.h"

namespace {

void TellUnavailable(Monitor& monitor, const char* reason) {
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    char text[REASON_SIZE + 40];
    std::snprintf(text, sizeof text, "Paging counters unavailable: %s", reason);
    ShowMessage(window, exchange, text);
}

// While the counters cannot be read no second is measured, so nothing is added; the user is
// told once per outage, and without the arrow the wait pointer would stay for good.
void TellOutage(Monitor& monitor) {
    auto& exchange = monitor.sampler.exchange;
    auto& pointer = monitor.pointer;
    uint16_t fresh = COUNTERS_UNAVAILABLE;
    if (!exchange.countersUnavailable.compare_exchange_strong(fresh,
                                                              COUNTERS_UNAVAILABLE_REPORTED)) {
        return;
    }
    ShowArrowPointer(pointer);
    char reason[REASON_SIZE];
    QueryOutageReason(exchange, reason, sizeof reason);
    TellUnavailable(monitor, reason);
}

// Without stall information the strip cannot be shown: its item is disabled and the readout says
// why, without a box; the picture is drawn again whenever that changes.
void NoteStallMissing(Monitor& monitor, uint16_t missing) {
    auto& history = monitor.history;
    auto& window = monitor.window;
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

// The series whose absence is told: all but a curve switched off whose counter many sources lack.
uint16_t TellableSeries(const SettingsState& settings) {
    uint16_t tellable = 0;
    for (int s = 0; s < SERIES_COUNT; ++s) {
        if (!SeriesCatalogue[s].sourceMayLack || SeriesShown(settings, s)) {
            tellable = uint16_t(tellable | (1u << s));
        }
    }
    return tellable;
}

// A graph whose counter the source lacks is told once, or once it is switched on; the other
// graphs go on.
void TellMissingCounters(Monitor& monitor) {
    auto& exchange = monitor.sampler.exchange;
    auto& timerTick = monitor.timerTick;
    const uint16_t missing = exchange.missingCounters.load(std::memory_order_acquire);
    const uint16_t told = uint16_t(missing & TellableSeries(monitor.settings));
    const uint16_t fresh = uint16_t(told & ~timerTick.missingTold);
    timerTick.missingTold = told;
    NoteStallMissing(monitor, missing);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (fresh & (1u << g)) {
            char reason[REASON_SIZE];
            QueryMissingReason(exchange, g, reason, sizeof reason);
            TellUnavailable(monitor, reason);
        }
    }
}

// Erases the curves as they stand, appends what append adds to the history (points of them at
// most) and draws them again. Nothing is drawn that nobody can see: the history goes on, and the
// client is repainted whole, as the history stands then, once it is seen again. While the
// history fills, the points drawn stay where they stand and each curve one point longer covers
// every pixel of the shorter, so only a scroll needs the erase: drawing then changes, and blits,
// only the new segments' pixels.
template <typename Append>
void AdvanceDrawnHistory(Monitor& monitor, ULONG points, Append append) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& layout = monitor.layout;
    auto& GraphPS = monitor.GraphPS;
    auto& hGridPath = monitor.hGridPath;
    auto& vGridPath = monitor.vGridPath;
    auto& window = monitor.window;
    const bool seen = WinIsWindowShowing(window.hwndClient) != FALSE;
    const bool scrolls =
        history.historyFull != 0 || points > ULONG(HISTORY_POINTS - history.fillPos);
    if (seen && scrolls) {
        EraseGraphs(GraphPS, history, settings);
    }
    append();
    WinAccessibleChanged(window.hwndClient);
    // A new automatic maximum redraws everything on the new scale.
    if (ScaleOutOfDate(layout, history, settings)) {
        LayOutMonitorPlot(monitor);
    } else if (seen) {
        DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    } else {
        WinInvalidateRect(window.hwndClient, nullptr, FALSE);
    }
}

// The node's past from its Prometheus server, once: its points stand first in the plot, before
// any measured here, or the user hears why there are none and the plot starts empty.
void TakeInStoredScrapes(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& exchange = monitor.sampler.exchange;
    auto& storedScrapes = monitor.sampler.storedScrapes;
    auto& window = monitor.window;
    auto& timerTick = monitor.timerTick;
    const uint16_t state = storedScrapes.state.exchange(STORED_NONE, std::memory_order_acquire);
    if (state == STORED_REFUSED) {
        char text[REASON_SIZE + 40];
        std::snprintf(text, sizeof text, "Prometheus history unavailable: %s",
                      storedScrapes.reason);
        ShowMessage(window, exchange, text);
        return;
    }
    if (state != STORED_READY) {
        return;
    }
    const ULONG count = PointsFromScrapes(storedScrapes.scrapes, storedScrapes.count,
                                          settings.options.secondsPerPoint, timerTick.points);
    if (count == 0) {
        return;
    }
    AdvanceDrawnHistory(monitor, count, [&] {
        for (ULONG k = 0; k < count; ++k) {
            AppendPoint(history, timerTick.points[k]);
        }
        ShowDueReports(monitor);
    });
}

// Whether the intervals can wait until the window is seen or the ring's seconds are near full:
// nobody sees the plot, and closing them brings no moving-average report, which the user sees
// when it is due.
bool NothingDueUnseen(Monitor& monitor) {
    const USHORT w = monitor.history.averageWindow;
    return (w == 0 || w == AVERAGE_EXPONENTIAL) &&
           WinIsWindowShowing(monitor.window.hwndClient) == FALSE;
}

}  // namespace

void ShowDueReports(Monitor& monitor) {
    AverageReport& report = monitor.history.averageReport;
    if (report.due) {
        report.due = 0;
        ShowReport(monitor.messages, monitor.window, monitor.watchedSource, REPORT_MOVING_AVERAGE,
                   report.text);
    }
}

void ResetTimerTickState(TimerTickState& timerTick) {
    timerTick.missingTold = 0;
    timerTick.intervalsDeferred = 0;
}

void UpdateGraphs(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& interval = monitor.interval;
    auto& exchange = monitor.sampler.exchange;
    auto& timerTick = monitor.timerTick;
    // Cleared first: a paint the drawing below brings about takes nothing in again.
    const bool wasDeferred = std::exchange(timerTick.intervalsDeferred, uint16_t(0)) != 0;
    const ULONG due = GatherPublications(interval, exchange, settings);
    // After the gathering, which sees every publication the sampler made: the stored scrapes,
    // handed over before its first read, are then in place if any publication is.
    TakeInStoredScrapes(monitor);
    if (due > 0) {
        AdvanceDrawnHistory(monitor, due, [&] {
            CloseGatheredIntervals(interval, history, settings);
            ShowDueReports(monitor);
        });
    }
    if (NothingDueUnseen(monitor)) {
        // The client painted when it is seen again takes in the intervals meanwhile first; an
        // interval closed unseen has asked for that paint already.
        if (!wasDeferred && due == 0) {
            WinInvalidateRect(monitor.window.hwndClient, nullptr, FALSE);
        }
        timerTick.intervalsDeferred = 1;
        RequestHiddenIntervalWake(interval, exchange, settings);
    } else {
        RequestIntervalWake(interval, exchange, settings);
    }
}

void TakeInDeferredIntervals(Monitor& monitor) {
    if (monitor.timerTick.intervalsDeferred) {
        UpdateGraphs(monitor);
    }
}

void TimerTick(Monitor& monitor) {
    auto& exchange = monitor.sampler.exchange;
    auto& pointer = monitor.pointer;
    TellOutage(monitor);
    TellMissingCounters(monitor);
    if (PointerGate(pointer, exchange)) {
        // A burst above the scale needs no box: its curve runs along the top edge and the
        // readout gives its value.
        UpdateGraphs(monitor);
    }
    // After the graphs, so that the point an episode starts in can name who swapped in it.
    TellThrashing(monitor);
}

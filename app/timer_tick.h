// SPDX-License-Identifier: MIT
// The heartbeat: whenever the sampler wakes the window (an interval's seconds are measured, the
// first sample, an outage, a missing counter, a burst), the window tells the user what is due, a
// thrashing episode's start among it, and takes the new publications in, erasing, advancing and
// redrawing the curves for every interval they complete.
#pragma once

#include <cstdint>

#include "history/graph_history.h"

struct Monitor;

struct TimerTickState {
    // Bit g: graph g's missing counter has been told, until it is back.
    uint16_t missingTold;
    // Set while nobody sees the plot and the window is woken only every HIDDEN_WAKE_SECONDS:
    // the history may lag the publications until then.
    uint16_t intervalsDeferred;
    // The points made of a node's stored scrapes, on their way into the history.
    MeasuredPoint points[HISTORY_POINTS];
};

void TimerTick(Monitor& monitor);
// Takes in what the sampler has published since and draws the intervals it completes; also
// used by the display's stop, so no second measured before it is lost.
void UpdateGraphs(Monitor& monitor);
void ResetTimerTickState(TimerTickState& timerTick);
// Brings the history up to the publications where a hidden window let them wait: before the
// client is painted, and before the plot is described.
void TakeInDeferredIntervals(Monitor& monitor);
// Shows the report the history has due in its box beside the window, and takes it; the box of a
// report still standing absorbs it.
void ShowDueReports(Monitor& monitor);

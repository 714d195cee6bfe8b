// SPDX-License-Identifier: MIT
// The heartbeat: whenever the sampler wakes the window (an interval's seconds are measured, the
// first sample, an outage, a missing counter, a burst), the window tells the user what is due and
// takes the new publications in, erasing, advancing and redrawing the curves for every interval
// they complete.
#pragma once

void TimerTick();
// Takes in what the sampler has published since and draws the intervals it completes; also
// used by the display's stop, so no second measured before it is lost.
void UpdateGraphs();
void ResetTimerTickState();

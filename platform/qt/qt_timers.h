// Window timers inside the layer: one timer file per window and id, watched by the event loop; a
// timer whose period is the sleep of the program's own thread ticks just after that thread wakes.
#pragma once

#include "platform/pmtypes.h"

// Stops every timer of a window that is going away.
void QtStopTimersOf(HWND hwnd);
void ResetQtTimers();

// Window timers inside the layer: one Qt timer per window and id.
#pragma once

#include "platform/pmtypes.h"

// Stops every timer of a window that is going away.
void QtStopTimersOf(HWND hwnd);
void ResetQtTimers();

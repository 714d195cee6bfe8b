// SPDX-License-Identifier: MIT
// Event semaphores associated with windows: the event loop watches each one's descriptor and
// delivers its posts to the window as a message.
#pragma once

#include "platform/pmtypes.h"

// Ends every association of a window that is going away.
void QtEndEventSemsOf(HWND hwnd);
void ResetQtEventSems();

// SPDX-License-Identifier: MIT
// The layer's application, message queue and loop, window classes and message routing, with
// the reset of the whole window layer for tests.
#pragma once

#include "platform/pmtypes.h"

struct WindowClass {
    const char* name;
    PFNWP proc;
    ULONG style;
};

// nullptr for a class never registered.
const WindowClass* QtFindClass(const char* name);

// WM_QUIT: the next WinGetMsg returns FALSE.
void QtPostQuit();

// Destroys every window, dialog and event semaphore association and forgets classes and a pending
// quit; the application stays.
void ResetQtWindowManager();

// SPDX-License-Identifier: MIT
#include "shell/update_wake.h"

#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"
#include "shell/window_state.h"

// Ties the sampler's event semaphore to the client window as WM_SEM1; stopping repeats the call
// for the same pair with message 0.
void StartUpdateWake(const WindowState& window, SampleExchange& exchange) {
    WinAssociateEventSem(window.hwndClient, SampleWake(exchange), WM_SEM1);
}

void StopUpdateWake(const WindowState& window, SampleExchange& exchange) {
    WinAssociateEventSem(window.hwndClient, SampleWake(exchange), 0);
}

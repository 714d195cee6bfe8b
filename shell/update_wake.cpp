// SPDX-License-Identifier: MIT
#include "shell/update_wake.h"

#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"
#include "shell/window_state.h"

// Both functions name the same client and semaphore: WM_SEM1 as the message starts delivery, 0
// ends it.
void StartUpdateWake() {
    WinAssociateEventSem(window.hwndClient, SampleWake(), WM_SEM1);
}

void StopUpdateWake() {
    WinAssociateEventSem(window.hwndClient, SampleWake(), 0);
}

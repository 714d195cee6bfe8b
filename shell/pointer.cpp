// SPDX-License-Identifier: MIT
#include "shell/pointer.h"

#include <atomic>

#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"

// Keeps the wait pointer over the client until the first sample is in, then switches to the arrow.
// Both Show functions store the handle they set, so that PointerMouseMove can set it again on each
// move.
void ResetPointerState(PointerState& pointer) {
    pointer = PointerState{};
}

void ShowWaitPointer(PointerState& pointer) {
    pointer.CurrentPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    WinSetPointer(HWND_DESKTOP, pointer.CurrentPointer);
}

void ShowArrowPointer(PointerState& pointer) {
    pointer.CurrentPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    WinSetPointer(HWND_DESKTOP, pointer.CurrentPointer);
    // From here on PointerGate lets ticks through without consulting the exchange, even if no
    // sample ever arrives.
    pointer.ArrowPointerSet = 1;
}

BOOL PointerGate(PointerState& pointer, const SampleExchange& exchange) {
    if (pointer.ArrowPointerSet) {
        return TRUE;
    }
    // Acquire pairs with the sampler's release: the first cycle's counts are visible from here.
    if (exchange.awaitingFirstSample.load(std::memory_order_acquire)) {
        return FALSE;
    }
    ShowArrowPointer(pointer);
    return TRUE;
}

MRESULT PointerMouseMove(const PointerState& pointer) {
    WinSetPointer(HWND_DESKTOP, pointer.CurrentPointer);
    return TRUE;
}

// SPDX-License-Identifier: MIT
// The mouse pointer over the client: the wait pointer until the sampler's first cycle has
// completed, the arrow from then on.
#pragma once

#include "platform/pmtypes.h"

struct PointerState {
    HPOINTER CurrentPointer;
    USHORT ArrowPointerSet;
};

extern PointerState pointer;

void ResetPointerState();
void ShowWaitPointer();
// Replaces the wait pointer by the arrow for good; also used when no sample will ever come.
void ShowArrowPointer();
// TRUE if the tick may go on.
BOOL PointerGate();
// WM_MOUSEMOVE: shows CurrentPointer again.
MRESULT PointerMouseMove();

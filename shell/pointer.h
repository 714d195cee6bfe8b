// SPDX-License-Identifier: MIT
// The mouse pointer over the client: the wait pointer until the sampler's first cycle has
// completed, the arrow from then on.
#pragma once

#include "platform/pmtypes.h"
#include "sampler/sample_exchange.h"

struct PointerState {
    HPOINTER CurrentPointer;
    USHORT ArrowPointerSet;
};

void ResetPointerState(PointerState& pointer);
void ShowWaitPointer(PointerState& pointer);
// Replaces the wait pointer by the arrow for good; also used when no sample will ever come.
void ShowArrowPointer(PointerState& pointer);
// TRUE if the tick may go on.
BOOL PointerGate(PointerState& pointer, const SampleExchange& exchange);
// WM_MOUSEMOVE: shows CurrentPointer again.
MRESULT PointerMouseMove(const PointerState& pointer);

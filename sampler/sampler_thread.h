// The measuring thread: once a second it turns the paging counters and the millisecond clock
// into per-second counts and a running count of measured seconds in the exchange.
#pragma once

#include "platform/pmtypes.h"

struct SamplerState {
    SEL globalSeg;
    USHORT swapOffset;
    USHORT discardOffset;
    ULONG swapBase;
    ULONG discardBase;
    ULONG clockBase;
};

// Thread entry: start, then cycles until samplerStop is found set.
void SamplerThread();
// Obtains the segment and the baselines; false (and the exchange told) if the counters are
// unavailable.
bool SamplerStart(SamplerState& state);
// One cycle: sleep, read, publish. False if the counters could not be read.
bool SamplerCycle(SamplerState& state);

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
    // False until both counters have been read, and again after a read that failed: the next
    // cycle then only takes new baselines, so a gap never shows as one huge second.
    bool haveBases;
    // The last measured second had a change at or over the limit.
    bool overLimit;
    // The last read failed and the exchange says so.
    bool unavailable;
};

// Thread entry: start, then cycles until samplerStop is found set.
void SamplerThread();
// Obtains the segment and the baselines; false (and the exchange told) if the counters cannot
// be read now. The cycles go on trying.
bool SamplerStart(SamplerState& state);
// One cycle: sleep, then read and publish, or only take baselines after a failed read.
void SamplerCycle(SamplerState& state);

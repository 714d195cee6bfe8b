// The files this machine's counters come from, beyond the layer's header: tests point them at
// stand-ins for a missing, odd or older kernel's files and count what the reads cost.
#pragma once

#include "platform/counters.h"
#include "platform/linux/vmstat.h"

// Sources opened from now on read these files instead of /proc/vmstat (nullptr: back to it).
void SetCounterFiles(const char* vmstatPath);
// What the source's reads of /proc/vmstat have cost so far.
FileReadCounts CounterFileReads(HCOUNTERS handle);
// Closes every source; the next open starts afresh.
void ResetCounterSources();

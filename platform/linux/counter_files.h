// SPDX-License-Identifier: MIT
// The files this machine's counters come from, beyond the layer's header: tests point them at
// stand-ins for a missing, odd or older kernel's files and count what the reads cost.
#pragma once

#include "platform/counters.h"
#include "platform/linux/vmstat.h"

// Sources opened from now on read these files instead of /proc/vmstat and /proc/pressure/memory
// (nullptr: back to them).
void SetCounterFiles(const char* vmstatPath, const char* pressurePath = nullptr);
// What the source's reads of /proc/vmstat have cost so far.
FileReadCounts CounterFileReads(HCOUNTERS handle);
// Closes every source, this machine's and the nodes'; the next open starts afresh.
void ResetCounterSources();

// SPDX-License-Identifier: MIT
// This machine's counter source, and the files its counters come from: tests point them at
// stand-ins for a missing, odd or older kernel's files and count what the reads cost.
#pragma once

#include "platform/counter_source.h"
#include "platform/linux/vmstat.h"

// Its address is empty. Its open refuses a description that is no /proc/vmstat name (lower-case
// letters, digits and '_') nor, counted in STALL_MICROSECONDS, memory_some or memory_full, and
// more than four stand-ins of one counter.
extern const CounterSource LocalCounterSource;

// Sources opened from now on read these files instead of /proc/vmstat and /proc/pressure/memory
// (nullptr: back to them).
void SetCounterFiles(const char* vmstatPath, const char* pressurePath = nullptr);
// What the source's reads of /proc/vmstat have cost so far; nothing for another kind of source.
FileReadCounts CounterFileReads(CounterHandle handle);
// Closes every source of this machine.
void ResetLocalCounters();
// Closes every source, this machine's and the nodes'; the next open starts afresh.
void ResetCounterSources();

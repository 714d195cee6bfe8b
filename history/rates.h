// SPDX-License-Identifier: MIT
// A count over the time it was measured, as every point of the plot has it: the live intervals'
// points and those made from a node's stored scrapes.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"

// A count (pages, or microseconds of stall) per second over the time it was measured, rounded;
// 0 where nothing was measured.
ULONG RateOf(uint64_t count, uint64_t nanoseconds);
// Stall microseconds over the time measured, as a share of it in ten-thousandths.
USHORT StallShare(uint64_t microseconds, uint64_t nanoseconds);

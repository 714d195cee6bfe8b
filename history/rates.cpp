// SPDX-License-Identifier: MIT
#include "history/rates.h"

#include <algorithm>

#include "history/graph_history.h"

namespace {

// Divides a count by its measured time to get a rounded rate per second, from which the stall's
// share is then scaled.
constexpr uint64_t NANOSECONDS_PER_SECOND = 1000000000;
// A second's stall is at most a million microseconds, STALL_WHOLE ten-thousandths.
constexpr ULONG STALL_MICROSECONDS_PER_UNIT = 1000000 / STALL_WHOLE;

}  // namespace

ULONG RateOf(uint64_t count, uint64_t nanoseconds) {
    if (nanoseconds == 0) {
        return 0;
    }
    // In 64 bits the product would overflow for counts above about 18.4 billion.
    const unsigned __int128 rate =
        ((unsigned __int128)count * NANOSECONDS_PER_SECOND + nanoseconds / 2) / nanoseconds;
    return ULONG(std::min<unsigned __int128>(rate, UINT32_MAX));
}

USHORT StallShare(uint64_t microseconds, uint64_t nanoseconds) {
    const ULONG perSecond = RateOf(microseconds, nanoseconds);
    // For example, 250000 microseconds per second gives (250000 + 50) / 100 = 2500, a quarter.
    return USHORT(std::min<ULONG>(
        (perSecond + STALL_MICROSECONDS_PER_UNIT / 2) / STALL_MICROSECONDS_PER_UNIT, STALL_WHOLE));
}

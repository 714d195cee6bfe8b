// SPDX-License-Identifier: MIT
// Which rises of a counter no kernel can make: more pages than a point's 32 bits carry per
// second (or events), or more stall than twice the time measured and a second. Such a rise is a new
// series, as a fall is: a broken exporter or a crafted file, never a burst to draw.
#pragma once

#include <cstdint>

#include "series/series_catalogue.h"

inline constexpr uint64_t RISE_NANOSECONDS_PER_SECOND = 1000000000;

// change counted over nanoseconds by measured series m (a graph's pages, or the stall's
// microseconds).
constexpr bool ImpossibleRise(int m, uint64_t change, uint64_t nanoseconds) {
    if (SeriesCatalogue[m].description.unit != CounterUnit::STALL_MICROSECONDS) {
        return (unsigned __int128)change * RISE_NANOSECONDS_PER_SECOND >
               (unsigned __int128)UINT32_MAX * nanoseconds;
    }
    // Microseconds: the stall over a stretch cannot be longer than the stretch; the slack takes
    // a source whose counters are read a little apart from the time it reports.
    return (unsigned __int128)change * 1000 > (unsigned __int128)nanoseconds * 2 + 1000000000;
}

// SPDX-License-Identifier: MIT
// A node's past as its Prometheus server kept it, scrape by scrape, turned into the points the
// plot opens on with the accounting of live points: each change from one scrape to the next is
// spread evenly over its time, a point is its count over the time it measured, and a counter
// that goes backwards, rises more than a kernel counts, changes origin or is missing starts a
// new series, its stretch adding nothing.
#pragma once

#include "history/graph_history.h"
#include "platform/counters.h"
#include "platform/pmtypes.h"
#include "sampler/sample_exchange.h"

static_assert(STORED_SCRAPES >= ULONG(HISTORY_POINTS) * 60 + 1,
              "the exchange holds the scrapes of the longest intervals at one a second");

// The points of the intervals of secondsPerPoint that end at the newest of count scrapes (oldest
// first, their counters in the exchange's order), the last HISTORY_POINTS of them at most,
// oldest first, from the interval the oldest scrape stands in; the oldest point's span begins
// at that scrape. A point over which a series measured no time has the series' bit in
// unmeasured. Answers how many; none from fewer than two scrapes, nor from scrapes out of order
// or outside 1970 to 2106 (the seconds a ULONG holds), whatever the array holds.
ULONG PointsFromScrapes(const COUNTERSAMPLE* scrapes, ULONG count, USHORT secondsPerPoint,
                        MeasuredPoint* points);

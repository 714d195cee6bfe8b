// SPDX-License-Identifier: MIT
#include "history/scrape_history.h"

#include <algorithm>
#include <cstdint>

#include "history/rates.h"
#include "sampler/counter_rise.h"

namespace {

constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr uint64_t NANOSECONDS_PER_MILLISECOND = 1000000;
// The latest scrape time whose second a point's ULONG span holds; a stretch's nanoseconds and
// the boundaries before the oldest scrape stay far inside 64 bits from 1970 to it.
constexpr int64_t LATEST_SCRAPE_MS = int64_t(UINT32_MAX) * MILLISECONDS_PER_SECOND - 500;

// Where one series' curve stands at a time: what it counted since the oldest scrape, the
// milliseconds that was measured over, and those in which the server held no count of it.
struct CurvePoint {
    uint64_t total;
    uint64_t measuredMs;
    uint64_t missingMs;
};

// A stretch with the counter missing at either end: the server held no count of it there.
bool Missing(const COUNTERSAMPLE& a, const COUNTERSAMPLE& b, int m) {
    return a.counters[m].state != COUNTER_PRESENT || b.counters[m].state != COUNTER_PRESENT;
}

// The stretch from scrape a to scrape b counts for the series only where both hold the counter
// from one origin and it neither went backwards nor rose more than a kernel counts.
bool Counts(const COUNTERSAMPLE& a, const COUNTERSAMPLE& b, int m) {
    const COUNTERVALUE& from = a.counters[m];
    const COUNTERVALUE& to = b.counters[m];
    return from.state == COUNTER_PRESENT && to.state == COUNTER_PRESENT &&
           from.origin == to.origin && to.value >= from.value && b.utcMs > a.utcMs &&
           !ImpossibleRise(m, to.value - from.value,
                           uint64_t(b.utcMs - a.utcMs) * NANOSECONDS_PER_MILLISECOND);
}

// Scrapes oldest first, from 1970 to LATEST_SCRAPE_MS: what the walk and its arithmetic rely on.
bool InOrder(const COUNTERSAMPLE* scrapes, ULONG count) {
    for (ULONG t = 0; t < count; ++t) {
        if (scrapes[t].utcMs < 0 || scrapes[t].utcMs > LATEST_SCRAPE_MS ||
            (t > 0 && scrapes[t].utcMs < scrapes[t - 1].utcMs)) {
            return false;
        }
    }
    return true;
}

// The series' curve at each of the boundaries (in increasing order), walking the scrapes once:
// between two scrapes it runs straight, so a stretch's change is spread evenly over its time.
void CurveAtBoundaries(const COUNTERSAMPLE* scrapes, ULONG count, int m, const int64_t* boundaries,
                       ULONG boundaryCount, CurvePoint* curve) {
    CurvePoint reached{};
    ULONG next = 1;
    for (ULONG b = 0; b < boundaryCount; ++b) {
        const int64_t at = boundaries[b];
        while (next < count && scrapes[next].utcMs <= at) {
            const COUNTERSAMPLE& from = scrapes[next - 1];
            const COUNTERSAMPLE& to = scrapes[next];
            if (Counts(from, to, m)) {
                reached.total += to.counters[m].value - from.counters[m].value;
                reached.measuredMs += uint64_t(to.utcMs - from.utcMs);
            } else if (Missing(from, to, m)) {
                reached.missingMs += uint64_t(to.utcMs - from.utcMs);
            }
            ++next;
        }
        curve[b] = reached;
        if (next >= count || at <= scrapes[0].utcMs) {
            continue;
        }
        const COUNTERSAMPLE& from = scrapes[next - 1];
        const COUNTERSAMPLE& to = scrapes[next];
        if (Counts(from, to, m)) {
            const uint64_t into = uint64_t(at - from.utcMs);
            const uint64_t length = uint64_t(to.utcMs - from.utcMs);
            const uint64_t change = to.counters[m].value - from.counters[m].value;
            curve[b].total += uint64_t((unsigned __int128)change * into / length);
            curve[b].measuredMs += into;
        } else if (Missing(from, to, m)) {
            curve[b].missingMs += uint64_t(at - from.utcMs);
        }
    }
}

ULONG SecondsOf(int64_t utcMs) {
    return ULONG((utcMs + MILLISECONDS_PER_SECOND / 2) / MILLISECONDS_PER_SECOND);
}

}  // namespace

ULONG PointsFromScrapes(const COUNTERSAMPLE* scrapes, ULONG count, USHORT secondsPerPoint,
                        MeasuredPoint* points) {
    if (count < 2 || secondsPerPoint == 0 || !InOrder(scrapes, count)) {
        return 0;
    }
    const int64_t oldest = scrapes[0].utcMs;
    const int64_t newest = scrapes[count - 1].utcMs;
    const int64_t intervalMs = int64_t(secondsPerPoint) * MILLISECONDS_PER_SECOND;
    if (newest <= oldest) {
        return 0;
    }
    const ULONG pointCount =
        ULONG(std::min<int64_t>((newest - oldest + intervalMs - 1) / intervalMs, HISTORY_POINTS));
    int64_t boundaries[HISTORY_POINTS + 1];
    for (ULONG b = 0; b <= pointCount; ++b) {
        boundaries[b] = newest - int64_t(pointCount - b) * intervalMs;
    }
    for (ULONG k = 0; k < pointCount; ++k) {
        points[k] = MeasuredPoint{};
        points[k].startUtc = SecondsOf(std::max(boundaries[k], oldest));
        points[k].endUtc = SecondsOf(boundaries[k + 1]);
    }
    CurvePoint curve[HISTORY_POINTS + 1];
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        CurveAtBoundaries(scrapes, count, m, boundaries, pointCount + 1, curve);
        for (ULONG k = 0; k < pointCount; ++k) {
            const uint64_t counted = curve[k + 1].total - curve[k].total;
            const uint64_t measuredMs = curve[k + 1].measuredMs - curve[k].measuredMs;
            const uint64_t measuredNs = measuredMs * NANOSECONDS_PER_MILLISECOND;
            if (measuredMs == 0) {
                points[k].unmeasured |= USHORT(1u << m);
            }
            if (curve[k + 1].missingMs != curve[k].missingMs) {
                points[k].missing |= USHORT(1u << m);
            }
            if (m < GRAPH_COUNT) {
                points[k].values[m] = RateOf(counted, measuredNs);
            } else {
                points[k].stall[m - GRAPH_COUNT] = StallShare(counted, measuredNs);
            }
        }
    }
    return pointCount;
}

// SPDX-License-Identifier: MIT
// One instance watched live through its Prometheus server: each read asks the server for the
// raw samples scraped since the last one it gave, and gives the totals as they stood at the
// newest scrape, stamped with the scrape's own time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/counter_source.h"
#include "platform/pmtypes.h"

inline constexpr ULONG MAX_PROMETHEUS_SOURCES = 64;
// One query stays well inside the sampler's one-second cycle, as a node's read does.
inline constexpr long LIVE_TIMEOUT_MS = 800;
inline constexpr long LIVE_CONNECT_TIMEOUT_MS = 300;
// A few seconds of one instance's samples are kilobytes; the first query's two minutes tens.
inline constexpr size_t LIVE_MAX_BODY = 4 * 1024 * 1024;
// The scrapes of one answer kept: the newest, and the one before it for the spacing.
inline constexpr ULONG LIVE_SCRAPES = 4;
// The first query looks this far back, so that an instance scraped once a minute has a scrape
// in it; later ones from the last scrape taken on, never further back than the longest window.
inline constexpr ULONG LIVE_FIRST_SECONDS = 120;
inline constexpr ULONG LIVE_LONGEST_SECONDS = 600;
// The spacing of scrapes believed, from one a second to one every five minutes.
inline constexpr int64_t LIVE_SHORTEST_SPACING_NS = 1000000000;
inline constexpr int64_t LIVE_LONGEST_SPACING_NS = 300000000000;
// No new scrape for this many spacings, and at least this long, is an instance no longer
// scraped.
inline constexpr int64_t LIVE_STALE_SPACINGS = 4;
inline constexpr int64_t LIVE_STALE_LEAST_NS = 10000000000;
// The latest scrape time taken, 2106, whose nanoseconds stay far inside 64 bits; a later one
// (a server's clock, or ours, gone wrong) is no scrape.
inline constexpr int64_t LIVE_LATEST_UTC_MS = int64_t(UINT32_MAX) * 1000;

// Its address is PrometheusAddress's. Its open refuses a bad address, a description no node
// serves, more than MAX_COUNTERS descriptions or no free source, and fetches nothing; its name
// is the instance label; its page size is never told.
extern const CounterSource PrometheusCounterSource;

// Closes every instance's source.
void ResetPrometheusCounters();

// What the reads of one instance have taken so far, and what the next read does with an
// answer: kept by the source between reads.
struct LiveScrapes {
    bool haveScrape;
    // The newest scrape given: its server time, what it gave, and the monotonic time it was
    // first seen at.
    int64_t scrapeUtcMs;
    COUNTERREAD given;
    int64_t seenNs;
    // Monotonic time minus the server's scrape time, fixed at the first scrape, so that the
    // reads' times are the scrapes' own spacing, whatever the clocks do meanwhile.
    int64_t offsetNs;
    // The spacing of the last two scrapes, within the bounds believed.
    int64_t spacingNs;
};

enum class LiveTake {
    // A scrape newer than the last one given: in the read.
    NEW_SCRAPE,
    // Nothing newer yet: the read is the last one again, which the sampler counts no time over.
    SAME_SCRAPE,
    // Nothing newer for longer than an instance is left unscraped, or never a scrape at all.
    STALE,
};

// Whether a read at nowNs asks the server: always before the first scrape, and from a second
// before the next scrape is due on.
bool LiveQueryDue(const LiveScrapes& live, int64_t nowNs);
// The seconds the query at nowNs looks back: enough to reach past the last scrape given.
ULONG LiveWindowSeconds(const LiveScrapes& live, int64_t nowNs);
// Takes the newest of filled scrapes (oldest first, as ReadHistoryAnswer gives them) that is
// newer than the last given, from 1970 to LIVE_LATEST_UTC_MS, and holds at least one counter (a
// time where every series has a staleness marker is none) into live and read; count counters.
// Without one, the last read again, or STALE.
LiveTake TakeLiveScrapes(LiveScrapes* live, const COUNTERSAMPLE* scrapes, ULONG filled, ULONG count,
                         int64_t nowNs, COUNTERREAD* read);

// SPDX-License-Identifier: MIT
#include "app/fleet_thread.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/doscalls.h"

namespace {

// Polls the server from a thread of its own: each round takes the clock, works out how far back to
// ask, queries into the room PrepareFleetLink made, and accounts the answer into the shared state.
// The wait for the server is outside the lock. PrepareFleetLink must have succeeded before
// FleetThread starts.
constexpr ULONG MILLISECONDS_PER_SECOND = 1000;
// A query asks for an hour at most, however long the last one was ago.
constexpr ULONG LONGEST_QUERY_SECONDS = 3600;

ULONG NowUtc() {
    SEL globalSeg = 0;
    SEL localSeg = 0;
    DosGetInfoSeg(&globalSeg, &localSeg);
    ULONG now = 0;
    DosReadInfoSegULong(globalSeg, INFOSEG_TIME_SECONDS, &now);
    return now;
}

}  // namespace

bool PrepareFleetLink(FleetLink& link, const char* server, const char* match) {
    // Only the pointers are kept, so both strings must outlive the link.
    link.server = server;
    link.match = match;
    link.nodes.reset(new (std::nothrow) FLEETNODE[FLEET_MAX_NODES]);
    link.scrapes.reset(new (std::nothrow) COUNTERSAMPLE[FLEET_MAX_NODES * FLEET_SCRAPES_PER_NODE]);
    return link.nodes != nullptr && link.scrapes != nullptr;
}

ULONG FleetQuerySeconds(const FleetLink& link, ULONG nowUtc) {
    const ULONG interval = link.secondsPerPoint.load(std::memory_order_relaxed);
    // A clock set back would make the unsigned difference below wrap.
    if (link.answered == 0 || nowUtc < link.lastQueryUtc) {
        return 2 * interval;
    }
    // With an interval of 5 and the last answered query 5 seconds ago this asks for 10. A failed
    // query leaves lastQueryUtc alone, so the span grows until one is answered.
    return std::min(nowUtc - link.lastQueryUtc + interval, LONGEST_QUERY_SECONDS);
}

void FleetCycle(FleetLink& link) {
    const ULONG now = NowUtc();
    const FLEETQUERY query{link.server, link.match, FleetDescriptions.data(), FLEET_COUNTERS,
                           FleetQuerySeconds(link, now)};
    FLEETANSWER answer{link.nodes.get(),
                       FLEET_MAX_NODES,
                       link.scrapes.get(),
                       FLEET_MAX_NODES * FLEET_SCRAPES_PER_NODE,
                       0,
                       0,
                       0};
    char error[FLEET_STATUS_SIZE];
    const USHORT result = ReadFleetSamples(&query, &answer, error, sizeof error);
    {
        const std::lock_guard<std::mutex> hold(link.lock);
        if (result != 0) {
            // Told once: the line stands until a query is answered.
            if (!link.failing) {
                std::snprintf(link.status, sizeof link.status, "%s", error);
                link.failing = true;
            }
        } else {
            if (link.failing) {
                std::snprintf(link.status, sizeof link.status, "%s", "");
                link.failing = false;
            }
            AccountFleetAnswer(link.state, answer);
            ++link.answered;
            // The second read before the query, so samples stored while it ran fall into the next
            // span.
            link.lastQueryUtc = now;
        }
    }
    DosPostEventSem(link.wake);
}

void FleetThread(void* argument) {
    FleetLink& link = *static_cast<FleetLink*>(argument);
    while (link.stop.load(std::memory_order_acquire) == 0) {
        FleetCycle(link);
        // A stop set during the query must not be followed by a whole interval's sleep.
        if (link.stop.load(std::memory_order_acquire) != 0) {
            break;
        }
        DosSleep(ULONG(link.secondsPerPoint.load(std::memory_order_relaxed)) *
                 MILLISECONDS_PER_SECOND);
    }
}

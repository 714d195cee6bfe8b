// SPDX-License-Identifier: MIT
// The fleet's querying thread: once an interval it asks the Prometheus server for every node's
// raw samples since the last query, accounts them into the fleet's state and wakes the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/fleet_state.h"
#include "platform/fleet_samples.h"
#include "platform/pmtypes.h"

inline constexpr ULONG FLEET_STATUS_SIZE = 512;
inline constexpr USHORT FLEET_DEFAULT_SECONDS = 5;

// Everything the thread shares with the window. The window reads state and status under lock
// only; the thread holds it only while it accounts an answer, never while it waits for one.
struct FleetLink {
    const char* server;
    const char* match;
    std::atomic<USHORT> secondsPerPoint{FLEET_DEFAULT_SECONDS};
    std::atomic<int> stop{0};
    HEV wake;
    std::mutex lock;
    FleetState state;
    // What the window's status line says: the last query's failure, until one succeeds.
    char status[FLEET_STATUS_SIZE];
    bool failing;
    // Queries answered, and the UTC second of the last.
    ULONG answered;
    ULONG lastQueryUtc;
    // The answer's room: pages that no answer fills are never touched.
    std::unique_ptr<FLEETNODE[]> nodes;
    std::unique_ptr<COUNTERSAMPLE[]> scrapes;
};

// The answer's room; false when it cannot be had.
bool PrepareFleetLink(FleetLink& link, const char* server, const char* match);
// The seconds the next query asks for: since the last one and an interval before it, so that a
// scrape stored late is still found; two intervals for the first.
ULONG FleetQuerySeconds(const FleetLink& link, ULONG nowUtc);
// One query, accounted, and the window woken.
void FleetCycle(FleetLink& link);
// Thread entry, given the FleetLink: a query at once, then one an interval until stop is set.
void FleetThread(void* link);

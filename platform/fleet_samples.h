// SPDX-License-Identifier: MIT
// Every node a Prometheus server scrapes, read at once: one query of the raw samples of a few
// counters of all of them, each node's scrapes handed over as a Prometheus history's are.
#pragma once

#include "platform/counters.h"
#include "platform/pmtypes.h"

// An instance label is kept up to this, its end included; a longer one names no node.
inline constexpr ULONG FLEET_INSTANCE_SIZE = 128;
// The scrapes of one node one answer keeps, the newest: the change of a counter between the
// first and the last is the same whatever lies between.
inline constexpr ULONG FLEET_SCRAPES_PER_NODE = 16;
// A selector of label matchers the user narrows the fleet with, its end included.
inline constexpr ULONG FLEET_MATCH_SIZE = 512;

struct FLEETNODE {
    char instance[FLEET_INSTANCE_SIZE];
    // Its scrapes in FLEETANSWER's scrapes, oldest first.
    ULONG first;
    ULONG count;
};

// Room the caller gives, filled by a read: nodes in no particular order, their scrapes' counters
// in the order of the descriptions asked for, COUNTER_MISSING where a series has no sample at a
// time. A node that finds no room is only counted in nodesLeftOut.
struct FLEETANSWER {
    FLEETNODE* nodes;
    ULONG nodeCapacity;
    COUNTERSAMPLE* scrapes;
    ULONG scrapeCapacity;
    ULONG nodeCount;
    ULONG scrapeCount;
    ULONG nodesLeftOut;
};

struct FLEETQUERY {
    // The Prometheus server's URL (http or https, with any path it is served under).
    const char* server;
    // Label matchers ANDed with the metrics' names (job="node", ...), as CheckFleetMatch takes
    // them; nullptr or "" for every node.
    const char* match;
    // The counters, read by their nodeMetric names; none with stand-ins.
    const CounterDescription* descriptions;
    ULONG count;
    // The seconds of samples up to the server's now.
    ULONG seconds;
};

// Whether match is a list of label matchers the query can take: name, one of = != =~ !~ and a
// quoted string, separated by commas, within braces or not. 0, or non-zero with why in reason
// (cut to size - 1).
USHORT CheckFleetMatch(const char* match, char* reason, ULONG size);
// Reads the raw samples (never a rate) the server holds of every node's counters over the
// query's seconds into answer. Non-zero with a sentence naming the server and the reason in
// error (cut to errorSize - 1) when the server does not answer or refuses the query.
USHORT ReadFleetSamples(const FLEETQUERY* query, FLEETANSWER* answer, char* error, ULONG errorSize);

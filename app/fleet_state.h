// SPDX-License-Identifier: MIT
// The fleet window's state: every node a Prometheus server scrapes, each with its memory stall
// over the view and its swapping over the newest point, accounted as the monitor's points are.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "history/graph_history.h"
#include "platform/counters.h"
#include "platform/fleet_samples.h"
#include "platform/pmtypes.h"
#include "series/series_catalogue.h"

// The nodes one fleet follows at most; an answer of more leaves the rest out.
inline constexpr ULONG FLEET_MAX_NODES = 20000;
// Intervals without a new scrape after which a node is greyed, and after which it leaves.
inline constexpr USHORT FLEET_GREY_INTERVALS = 3;
inline constexpr USHORT FLEET_LEAVE_INTERVALS = 10;
// The series a fleet asks every node for, in the answer's order: the catalogue's rows.
inline constexpr int FLEET_SERIES[] = {SERIES_PSWPOUT, SERIES_PSWPIN, SERIES_MEMORY_SOME};
inline constexpr ULONG FLEET_COUNTERS = ULONG(std::size(FLEET_SERIES));
// The descriptions of FLEET_SERIES, as the fleet's query asks for them.
inline constexpr std::array<CounterDescription, FLEET_COUNTERS> FleetDescriptions = [] {
    std::array<CounterDescription, FLEET_COUNTERS> descriptions{};
    for (ULONG i = 0; i < FLEET_COUNTERS; ++i) {
        descriptions[i] = SeriesCatalogue[FLEET_SERIES[i]].description;
    }
    return descriptions;
}();

struct FleetNode {
    char instance[FLEET_INSTANCE_SIZE];
    // The newest scrape accounted, its counters in the catalogue's order: the next point starts
    // there, so consecutive points share no second.
    COUNTERSAMPLE last;
    bool haveLast;
    // Each position of the view: the stall's share of the point's time, in ten-thousandths,
    // whether the point measured it, and the milliseconds it spans.
    USHORT stall[HISTORY_POINTS];
    bool stallMeasured[HISTORY_POINTS];
    ULONG spanMs[HISTORY_POINTS];
    // Pages per second over the newest point, while swapMeasured says it measured them.
    ULONG swapOut;
    ULONG swapIn;
    bool swapMeasured;
    // Intervals since a scrape of it last came.
    USHORT unseen;
    // The stall's share of the time the points in view measured it over, in ten-thousandths,
    // and that time in seconds.
    USHORT viewStall;
    ULONG viewSeconds;
};

struct FleetState {
    std::vector<FleetNode> nodes;
    std::unordered_map<std::string, ULONG> byInstance;
    // Indexes of nodes by their stall over the view, worst first; of equal ones by instance.
    std::vector<ULONG> order;
    // The view's positions form a ring: newest is the newest point's, count how many are in it.
    USHORT newest;
    USHORT count;
    // The row the keys move, an index into order.
    ULONG selected;
};

// A node's share of the point at view column k (0 the oldest in view); measured false where
// the point measured none.
USHORT FleetStallAt(const FleetState& fleet, const FleetNode& node, ULONG k, bool* measured);
// Whether the node has gone unscraped long enough to be shown grey.
inline bool FleetNodeGrey(const FleetNode& node) {
    return node.unseen >= FLEET_GREY_INTERVALS;
}
// One interval: the view moves on by one point, each node of answer gets the point from its
// newest scrape accounted to the newest of answer's (a reset or a missing series measures
// nothing, no spike), nodes unscraped for FLEET_LEAVE_INTERVALS leave, and the order is made
// again.
void AccountFleetAnswer(FleetState& fleet, const FLEETANSWER& answer);
// The rows below the shown ones: how many, and the worst stall among them.
struct FleetRest {
    ULONG count;
    USHORT worstStall;
};
FleetRest FleetRestAfter(const FleetState& fleet, ULONG shown);
// "and 982 more, the worst 3 % stalled"; "" when none is left.
void FormatFleetRest(const FleetRest& rest, char* text, ULONG size);

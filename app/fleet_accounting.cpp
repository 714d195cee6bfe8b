// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/fleet_state.h"
#include "history/scrape_history.h"

namespace {

// Keeps a rolling history of memory stall for a set of nodes and ranks them by it. Each answer
// advances one ring position shared by all nodes and joins each given node's new scrapes to its
// last stored one, giving one point for that position. Nodes unseen for too long are then dropped,
// and the rest are sorted by their mean stall over the ring. The sorted result is a list of
// indexes into the node array, so it must be rebuilt whenever nodes are added or removed.
constexpr int64_t MILLISECONDS_PER_SECOND = 1000;
constexpr int STALL_MEASURED = GRAPH_COUNT + STALL_SOME;

// A fleet answer's scrape with its counters moved to the catalogue's places, the others missing.
COUNTERSAMPLE InCatalogueOrder(const COUNTERSAMPLE& scrape) {
    COUNTERSAMPLE placed{};
    placed.utcMs = scrape.utcMs;
    // Every place starts out as missing, so a series the answer does not carry cannot pass for a
    // counter that stands at zero.
    for (COUNTERVALUE& counter : placed.counters) {
        counter = COUNTERVALUE{0, COUNTER_MISSING, 0};
    }
    for (ULONG i = 0; i < FLEET_COUNTERS; ++i) {
        placed.counters[FLEET_SERIES[i]] = scrape.counters[i];
    }
    return placed;
}

// Ring position of the k-th point in view, where 0 is the oldest and count - 1 the newest. With
// newest 2 and count 3, k = 0 gives position 0 and k = 2 gives position 2. Adding HISTORY_POINTS
// before subtracting count keeps the unsigned sum from going below zero once the ring has wrapped.
ULONG PositionOf(const FleetState& fleet, ULONG k) {
    return (ULONG(fleet.newest) + HISTORY_POINTS + 1 + k - fleet.count) % HISTORY_POINTS;
}

FleetNode* FindOrAdd(FleetState& fleet, const char* instance) {
    const auto found = fleet.byInstance.find(instance);
    if (found != fleet.byInstance.end()) {
        return &fleet.nodes[found->second];
    }
    if (fleet.nodes.size() >= FLEET_MAX_NODES) {
        return nullptr;
    }
    // The index is the size before the append, so this has to come ahead of emplace_back.
    fleet.byInstance.emplace(instance, ULONG(fleet.nodes.size()));
    FleetNode& node = fleet.nodes.emplace_back();
    // Zeroed rings make the points from before the node's arrival read as unmeasured.
    std::memset(&node, 0, sizeof node);
    std::snprintf(node.instance, sizeof node.instance, "%s", instance);
    return &node;
}

// The point from the node's last scrape to the newest of its new ones, as one span of the
// monitor's accounting of stored scrapes.
void AccountNode(FleetState& fleet, FleetNode& node, const COUNTERSAMPLE* scrapes, ULONG count) {
    COUNTERSAMPLE span[FLEET_SCRAPES_PER_NODE + 1];
    ULONG spanCount = 0;
    // Starting from the last stored scrape lets consecutive answers join without a gap between
    // their spans.
    if (node.haveLast) {
        span[spanCount++] = node.last;
    }
    for (ULONG i = 0; i < count && i < FLEET_SCRAPES_PER_NODE; ++i) {
        // Scrapes already taken in with an earlier answer are passed over, so overlapping answers
        // count nothing twice.
        if (!node.haveLast || scrapes[i].utcMs > node.last.utcMs) {
            span[spanCount++] = InCatalogueOrder(scrapes[i]);
        }
    }
    // With nothing new the node keeps its raised unseen count, which is what leads to its removal.
    if (spanCount == (node.haveLast ? 1u : 0u)) {
        return;
    }
    node.unseen = 0;
    node.last = span[spanCount - 1];
    node.haveLast = true;
    const int64_t lengthMs = span[spanCount - 1].utcMs - span[0].utcMs;
    // A first scrape on its own is only a baseline: a rate needs two. The ring position stays
    // unmeasured, as AccountFleetAnswer left it.
    if (spanCount < 2 || lengthMs <= 0) {
        return;
    }
    // One point over the whole span: its seconds rounded up.
    const int64_t seconds = std::clamp<int64_t>(
        (lengthMs + MILLISECONDS_PER_SECOND - 1) / MILLISECONDS_PER_SECOND, 1, 0xFFFF);
    MeasuredPoint points[HISTORY_POINTS];
    if (PointsFromScrapes(span, spanCount, USHORT(seconds), points) == 0) {
        return;
    }
    const MeasuredPoint& point = points[0];
    // A set bit in the mask means the value was not measured.
    const bool stallMeasured = (point.unmeasured & (1u << STALL_MEASURED)) == 0;
    node.stall[fleet.newest] = stallMeasured ? point.stall[STALL_SOME] : 0;
    node.stallMeasured[fleet.newest] = stallMeasured;
    // The true length, not the rounded seconds, is stored as the point's weight for the mean in
    // Order.
    node.spanMs[fleet.newest] = ULONG(std::min<int64_t>(lengthMs, UINT32_MAX));
    node.swapMeasured = (point.unmeasured & ((1u << SERIES_PSWPOUT) | (1u << SERIES_PSWPIN))) == 0;
    node.swapOut = point.values[SERIES_PSWPOUT];
    node.swapIn = point.values[SERIES_PSWPIN];
}

// Closes the gaps in place and keeps the nodes' relative order. Moving a node changes its index,
// so the name lookup is rebuilt; the sorted order stays stale until Order runs.
void Leave(FleetState& fleet) {
    size_t out = 0;
    for (size_t i = 0; i < fleet.nodes.size(); ++i) {
        if (fleet.nodes[i].unseen >= FLEET_LEAVE_INTERVALS) {
            continue;
        }
        if (out != i) {
            fleet.nodes[out] = fleet.nodes[i];
        }
        ++out;
    }
    if (out == fleet.nodes.size()) {
        return;
    }
    fleet.nodes.resize(out);
    fleet.byInstance.clear();
    for (size_t i = 0; i < out; ++i) {
        fleet.byInstance.emplace(fleet.nodes[i].instance, ULONG(i));
    }
}

void Order(FleetState& fleet) {
    for (FleetNode& node : fleet.nodes) {
        uint64_t stalled = 0;
        uint64_t measuredMs = 0;
        for (ULONG k = 0; k < fleet.count; ++k) {
            const ULONG at = PositionOf(fleet, k);
            if (node.stallMeasured[at]) {
                // Each share is weighted by its span: 60 s at 2000 and 20 s at 6000 give a mean of
                // 3000, not 4000. Unmeasured points add to neither sum, so they do not pull the
                // mean down.
                stalled += uint64_t(node.stall[at]) * node.spanMs[at];
                measuredMs += node.spanMs[at];
            }
        }
        node.viewStall = measuredMs > 0 ? USHORT(stalled / measuredMs) : 0;
        node.viewSeconds =
            ULONG((measuredMs + MILLISECONDS_PER_SECOND / 2) / uint64_t(MILLISECONDS_PER_SECOND));
    }
    fleet.order.resize(fleet.nodes.size());
    for (ULONG i = 0; i < fleet.order.size(); ++i) {
        fleet.order[i] = i;
    }
    std::sort(fleet.order.begin(), fleet.order.end(), [&fleet](ULONG a, ULONG b) {
        const FleetNode& x = fleet.nodes[a];
        const FleetNode& y = fleet.nodes[b];
        if (x.viewStall != y.viewStall) {
            return x.viewStall > y.viewStall;
        }
        // Names break ties, so nodes with equal stall do not swap rows from one answer to the
        // next.
        return std::strcmp(x.instance, y.instance) < 0;
    });
    // The selection is a row number, not a node, so it is only pulled back when the list has
    // become shorter.
    if (fleet.selected >= fleet.order.size()) {
        fleet.selected = fleet.order.empty() ? 0 : ULONG(fleet.order.size() - 1);
    }
}

}  // namespace

// The share of the k-th point in view, counted from the oldest. An unmeasured point gives 0, and
// only the flag tells it from a measured share of 0.
USHORT FleetStallAt(const FleetState& fleet, const FleetNode& node, ULONG k, bool* measured) {
    const ULONG at = PositionOf(fleet, k);
    *measured = k < fleet.count && node.stallMeasured[at];
    return *measured ? node.stall[at] : 0;
}

void AccountFleetAnswer(FleetState& fleet, const FLEETANSWER& answer) {
    fleet.newest = USHORT((fleet.newest + 1) % HISTORY_POINTS);
    fleet.count = USHORT(std::min<int>(fleet.count + 1, HISTORY_POINTS));
    // The new position is cleared for every node before the answer is read: the ring may still
    // hold an old point there, and a node absent from the answer must show as unmeasured.
    for (FleetNode& node : fleet.nodes) {
        node.stall[fleet.newest] = 0;
        node.stallMeasured[fleet.newest] = false;
        node.spanMs[fleet.newest] = 0;
        node.swapMeasured = false;
        node.unseen = USHORT(std::min<int>(node.unseen + 1, FLEET_LEAVE_INTERVALS));
    }
    for (ULONG n = 0; n < answer.nodeCount; ++n) {
        const FLEETNODE& given = answer.nodes[n];
        // Subtracting instead of adding first and count avoids overflow: with 10 scrapes, first 8
        // and count 3 fail because 3 > 2. The name must hold its terminator before it is used as a
        // string.
        if (given.first > answer.scrapeCount || given.count > answer.scrapeCount - given.first ||
            std::memchr(given.instance, '\0', sizeof given.instance) == nullptr) {
            continue;
        }
        FleetNode* node = FindOrAdd(fleet, given.instance);
        if (node != nullptr) {
            AccountNode(fleet, *node, answer.scrapes + given.first, given.count);
        }
    }
    // Removal comes first because it changes the indexes that Order puts in its list.
    Leave(fleet);
    Order(fleet);
}

FleetRest FleetRestAfter(const FleetState& fleet, ULONG shown) {
    FleetRest rest{0, 0};
    for (size_t r = shown; r < fleet.order.size(); ++r) {
        ++rest.count;
        rest.worstStall = std::max(rest.worstStall, fleet.nodes[fleet.order[r]].viewStall);
    }
    return rest;
}

void FormatFleetRest(const FleetRest& rest, char* text, ULONG size) {
    if (rest.count == 0) {
        std::snprintf(text, size, "%s", "");
        return;
    }
    std::snprintf(text, size, "and %u more, the worst %u %% stalled", rest.count,
                  (rest.worstStall + STALL_WHOLE / 200) / (STALL_WHOLE / 100));
}

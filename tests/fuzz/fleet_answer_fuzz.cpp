// SPDX-License-Identifier: MIT
// libFuzzer over a Prometheus server's answer to the fleet's query: read into a small room of
// nodes and scrapes at a fixed now, then accounted twice into a fleet. Every answer is read or
// refused, the nodes and their scrapes inside the room, each node's scrapes in order and in the
// reader's window, its instance ended, and the fleet's order a permutation of its nodes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/fleet_state.h"
#include "platform/linux/fleet_query.h"
#include "platform/linux/prometheus_counter_history.h"

namespace {

// 2026-12-25 12:23:20 UTC.
constexpr int64_t NOW_MS = 1798201400000;
constexpr ULONG NODE_ROOM = 8;
constexpr ULONG SCRAPE_ROOM = 40;

FLEETNODE nodes[NODE_ROOM];
COUNTERSAMPLE scrapes[SCRAPE_ROOM];

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NodeMetric metrics[FLEET_COUNTERS];
    static const bool mapped = [] {
        bool all = true;
        for (ULONG m = 0; m < FLEET_COUNTERS; ++m) {
            all = NodeMetricOf(FleetDescriptions[m], &metrics[m]) && all;
        }
        return all;
    }();
    Check(mapped);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FLEETANSWER answer{nodes, NODE_ROOM, scrapes, SCRAPE_ROOM, 0, 0, 0};
    char detail[256];
    const HistoryAnswer result =
        ReadFleetAnswerInto(text, metrics, FLEET_COUNTERS, NOW_MS, &answer, detail, sizeof detail);
    Check(answer.nodeCount <= NODE_ROOM && answer.scrapeCount <= SCRAPE_ROOM);
    Check(result == HistoryAnswer::SAMPLES || answer.nodeCount == 0);
    for (ULONG n = 0; n < answer.nodeCount; ++n) {
        const FLEETNODE& node = nodes[n];
        Check(std::memchr(node.instance, '\0', sizeof node.instance) != nullptr);
        Check(node.count >= 1 && node.count <= FLEET_SCRAPES_PER_NODE);
        Check(node.first + node.count <= answer.scrapeCount);
        for (ULONG t = node.first; t < node.first + node.count; ++t) {
            Check(scrapes[t].utcMs >= 0 && scrapes[t].utcMs <= NOW_MS + HISTORY_AHEAD_MS);
            Check(t == node.first || scrapes[t - 1].utcMs < scrapes[t].utcMs);
        }
    }
    FleetState fleet{};
    AccountFleetAnswer(fleet, answer);
    AccountFleetAnswer(fleet, answer);
    Check(fleet.order.size() == fleet.nodes.size() && fleet.nodes.size() <= answer.nodeCount);
    std::vector<ULONG> order = fleet.order;
    std::sort(order.begin(), order.end());
    for (ULONG i = 0; i < order.size(); ++i) {
        Check(order[i] == i);
        Check(fleet.nodes[i].viewStall <= STALL_WHOLE);
    }
    return 0;
}

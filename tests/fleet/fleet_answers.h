// SPDX-License-Identifier: MIT
// Fleet answers as the query hands them over, built for tests: nodes whose counters run at
// steady rates, one scrape a second.
#pragma once

#include <string>
#include <vector>

#include "app/fleet_state.h"
#include "platform/fleet_samples.h"

// count scrapes a second apart from fromSecond on (UTC, 2027), swapping out and in at so many
// pages a second and stalled so many microseconds a second; counters from an arbitrary start.
inline std::vector<COUNTERSAMPLE> SteadyScrapes(int64_t fromSecond, int count, uint64_t out,
                                                uint64_t in, uint64_t stallUs) {
    std::vector<COUNTERSAMPLE> scrapes;
    const int64_t base = 1798761600;
    for (int s = 0; s < count; ++s) {
        COUNTERSAMPLE scrape{};
        const uint64_t at = uint64_t(fromSecond + s);
        scrape.utcMs = (base + int64_t(at)) * 1000;
        scrape.counters[0] = COUNTERVALUE{1000000 + out * at, COUNTER_PRESENT, 0};
        scrape.counters[1] = COUNTERVALUE{2000000 + in * at, COUNTER_PRESENT, 0};
        scrape.counters[2] = COUNTERVALUE{3000000 + stallUs * at, COUNTER_PRESENT, 0};
        scrapes.push_back(scrape);
    }
    return scrapes;
}

struct AnswerBuilder {
    std::vector<FLEETNODE> nodes;
    std::vector<COUNTERSAMPLE> scrapes;

    void Node(const std::string& instance, const std::vector<COUNTERSAMPLE>& own) {
        FLEETNODE node{};
        std::snprintf(node.instance, sizeof node.instance, "%s", instance.c_str());
        node.first = ULONG(scrapes.size());
        node.count = ULONG(own.size());
        scrapes.insert(scrapes.end(), own.begin(), own.end());
        nodes.push_back(node);
    }

    FLEETANSWER Answer() {
        return FLEETANSWER{nodes.data(),
                           ULONG(nodes.size()),
                           scrapes.data(),
                           ULONG(scrapes.size()),
                           ULONG(nodes.size()),
                           ULONG(scrapes.size()),
                           0};
    }
};

// SPDX-License-Identifier: MIT
// Publications as the sampler makes them, for the window's side of the tests: each cycle adds
// its pages to the running totals and its time to the measured time, the whole seconds rounded
// from the time covered.
#pragma once

#include <cstdint>

#include "sampler/sample_exchange.h"
#include "tests/app/test_monitor.h"

inline constexpr uint64_t FEED_SECOND_NS = 1000000000;
inline constexpr ULONG FEED_START_UTC = 1767225600;  // 2026-01-01 00:00:00 UTC

struct PublicationFeed {
    SamplePublication last{};
    uint64_t coveredNs = 0;

    // One cycle of ns nanoseconds in which the graphs' counters moved by pages0 and pages1; a
    // graph given measured false had its counter starting anew, or with missing0 set, missing.
    void Cycle(uint64_t pages0, uint64_t pages1, uint64_t ns = FEED_SECOND_NS,
               bool measured0 = true, bool measured1 = true, bool missing0 = false) {
        coveredNs += ns;
        last.sequence++;
        last.elapsedSeconds = ULONG((coveredNs + FEED_SECOND_NS / 2) / FEED_SECOND_NS);
        last.measuredUntil = FEED_START_UTC + last.elapsedSeconds;
        if (measured0) {
            last.total[0] += pages0;
            last.measuredNs[0] += ns;
        } else if (missing0) {
            last.missingNs[0] += ns;
        }
        if (measured1) {
            last.total[1] += pages1;
            last.measuredNs[1] += ns;
        }
        PublishSample(exchange, last);
    }
    // Seconds at a steady rate each.
    void Seconds(int count, uint64_t pages0, uint64_t pages1) {
        for (int i = 0; i < count; ++i) {
            Cycle(pages0, pages1);
        }
    }
};

// SPDX-License-Identifier: MIT
// libFuzzer over a Prometheus server's answer: the reader with the monitor's five counters at a
// fixed now, at the exchange's capacity and at a small one, then the points of what it filled at
// 1, 5 and 60 s per point. Every answer is read or refused, the samples in order and in the
// reader's window, the small read the newest part of the large one, the points within the plot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "history/scrape_history.h"
#include "platform/linux/prometheus_counter_history.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"

namespace {

// 2026-12-25 12:23:20 UTC.
constexpr int64_t NOW_MS = 1798201400000;
// Two names, so that the count of each instance's samples is taken before one is read.
const std::vector<std::string> INSTANCES = {"node1:9100", "localhost:9100"};
constexpr ULONG SMALL_CAPACITY = 3;

COUNTERSAMPLE large[STORED_SCRAPES];
COUNTERSAMPLE small[SMALL_CAPACITY];

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

struct Read {
    HistoryAnswer result;
    ULONG filled;
    char detail[256];
};

Read ReadAnswer(std::string_view answer, const NodeMetric* metrics, COUNTERSAMPLE* samples,
                ULONG capacity) {
    Read read{};
    read.result = ReadHistoryAnswer(answer, metrics, MEASURED_COUNT, INSTANCES, NOW_MS, samples,
                                    capacity, &read.filled, read.detail, sizeof read.detail);
    Check(read.filled <= capacity);
    Check(read.result == HistoryAnswer::SAMPLES || read.filled == 0);
    for (const char c : std::string_view(read.detail)) {
        Check(static_cast<unsigned char>(c) >= ' ' && c != '\x7f');
    }
    for (ULONG t = 0; t < read.filled; ++t) {
        Check(samples[t].utcMs >= 0 && samples[t].utcMs <= NOW_MS + HISTORY_AHEAD_MS);
        Check(t == 0 || samples[t - 1].utcMs < samples[t].utcMs);
    }
    for (const USHORT seconds : {USHORT(1), USHORT(5), USHORT(60)}) {
        MeasuredPoint points[HISTORY_POINTS];
        const ULONG count = PointsFromScrapes(samples, read.filled, seconds, points);
        Check(count <= ULONG(HISTORY_POINTS));
        Check((count > 0) == (read.filled >= 2));
    }
    return read;
}

bool SameSample(const COUNTERSAMPLE& a, const COUNTERSAMPLE& b) {
    if (a.utcMs != b.utcMs) {
        return false;
    }
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        const COUNTERVALUE& x = a.counters[m];
        const COUNTERVALUE& y = b.counters[m];
        if (x.state != y.state || x.origin != y.origin ||
            (x.state == COUNTER_PRESENT && x.value != y.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NodeMetric metrics[MEASURED_COUNT];
    static const bool mapped = [] {
        bool all = true;
        for (int m = 0; m < MEASURED_COUNT; ++m) {
            all = NodeMetricOf(MeasuredDescriptions[m], &metrics[m]) && all;
        }
        return all;
    }();
    Check(mapped);
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const Read whole = ReadAnswer(answer, metrics, large, STORED_SCRAPES);
    const Read newest = ReadAnswer(answer, metrics, small, SMALL_CAPACITY);
    // What is kept of each series while reading is enough for the newest samples at any room.
    Check(newest.result == whole.result);
    Check(std::strcmp(newest.detail, whole.detail) == 0);
    Check(newest.filled == std::min(whole.filled, SMALL_CAPACITY));
    for (ULONG t = 0; t < newest.filled; ++t) {
        Check(SameSample(small[t], large[whole.filled - newest.filled + t]));
    }
    return 0;
}

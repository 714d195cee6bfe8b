// SPDX-License-Identifier: MIT
// libFuzzer over the answers a Prometheus server gives the reads of one instance watched live:
// the input is up to eight answers, apart at each 0x1e byte, read in turn at times the answers'
// own lengths move on, each through the answer reader and into the instance's scrapes. Every
// read stands at a scrape no older than the last, a read with nothing newer is the last again,
// and the query's window and the spacing stay within their bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/prometheus_counter_history.h"
#include "platform/linux/prometheus_counter_source.h"
#include "series/series_catalogue.h"

namespace {

// 2026-12-25 12:23:20 UTC.
constexpr int64_t NOW_MS = 1798201400000;
constexpr int64_t SECOND_NS = 1000000000;
constexpr size_t MOST_ANSWERS = 8;
const std::vector<std::string> INSTANCE = {"node1:9100"};

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

bool SameRead(const COUNTERREAD& a, const COUNTERREAD& b) {
    if (a.monotonicNs != b.monotonicNs) {
        return false;
    }
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        if (a.counters[m].state != b.counters[m].state ||
            a.counters[m].value != b.counters[m].value) {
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
    std::string_view input(reinterpret_cast<const char*>(data), size);
    LiveScrapes live{};
    COUNTERREAD last{};
    int64_t nowNs = 100 * SECOND_NS;
    for (size_t answers = 0; answers < MOST_ANSWERS && !input.empty(); ++answers) {
        const size_t end = std::min(input.find('\x1e'), input.size());
        const std::string_view answer = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));
        nowNs += SECOND_NS + int64_t(answer.size() % 7) * SECOND_NS;
        const ULONG window = LiveWindowSeconds(live, nowNs);
        Check(window >= 1 && window <= std::max(LIVE_FIRST_SECONDS, LIVE_LONGEST_SECONDS));
        COUNTERSAMPLE scrapes[LIVE_SCRAPES];
        ULONG filled = 0;
        char detail[256];
        const HistoryAnswer result =
            ReadHistoryAnswer(answer, metrics, MEASURED_COUNT, INSTANCE, NOW_MS, scrapes,
                              LIVE_SCRAPES, &filled, detail, sizeof detail);
        if (result != HistoryAnswer::SAMPLES && result != HistoryAnswer::NO_SAMPLES) {
            continue;
        }
        const bool had = live.haveScrape;
        const LiveScrapes before = live;
        COUNTERREAD read{};
        const LiveTake take = TakeLiveScrapes(&live, scrapes, filled, MEASURED_COUNT, nowNs, &read);
        switch (take) {
            case LiveTake::NEW_SCRAPE:
                Check(!had || live.scrapeUtcMs > before.scrapeUtcMs);
                Check(!had || read.monotonicNs > last.monotonicNs);
                Check(live.seenNs == nowNs);
                last = read;
                break;
            case LiveTake::SAME_SCRAPE:
                Check(had && SameRead(read, last));
                break;
            case LiveTake::STALE:
                Check(live.haveScrape == had && live.scrapeUtcMs == before.scrapeUtcMs);
                break;
        }
        Check(!live.haveScrape || (live.spacingNs >= LIVE_SHORTEST_SPACING_NS &&
                                   live.spacingNs <= LIVE_LONGEST_SPACING_NS));
    }
    return 0;
}

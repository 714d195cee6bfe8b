// SPDX-License-Identifier: MIT
// What one interval of the fleet window costs at 10,000 nodes: a recorded answer of that size,
// generated here as Prometheus answers a range-vector selector (three series a node, ten
// scrapes a series: a 5 s interval and 5 s before it at one scrape a second), read by the
// bounded parser and accounted into a fleet that already holds the interval before.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/fleet_state.h"
#include "platform/fleet_samples.h"
#include "platform/linux/fleet_query.h"
#include "platform/linux/node_metrics.h"

namespace {

// Unix seconds, fixed so that each run builds the same text.
constexpr int64_t FIRST_SECOND = 1798761600;
constexpr int SCRAPES = 10;

// Series are grouped by counter, not by node: with 10,000 nodes, a node's three series lie 10,000
// entries apart and the reader has to bring them together by instance. Scrapes run from the given
// second to nine seconds after it.
std::string RecordedAnswer(int nodes, int64_t from) {
    std::string json = R"({"status":"success","data":{"resultType":"matrix","result":[)";
    const char* names[] = {"node_pressure_memory_waiting_seconds_total", "node_vmstat_pswpin",
                           "node_vmstat_pswpout"};
    bool first = true;
    for (const char* name : names) {
        for (int n = 0; n < nodes; ++n) {
            char head[256];
            std::snprintf(head, sizeof head,
                          R"(%s{"metric":{"__name__":"%s","instance":"node%05d:9100",)"
                          R"("job":"node"},"values":[)",
                          first ? "" : ",", name, n);
            first = false;
            json += head;
            for (int s = 0; s < SCRAPES; ++s) {
                // Values depend on the absolute second, so two answers that overlap in time agree
                // on the scrapes they share.
                const int64_t at = from + s;
                // The character after "node_" tells the counters apart: 'p' for the pressure
                // seconds, 'v' for the two vmstat counts.
                const double value = name[5] == 'p' ? 100.0 + double(n % 7) * 0.01 * double(at)
                                                    : double(1000 + (n % 13) * at);
                char sample[64];
                // The node number sets the milliseconds, so nodes are scraped at different
                // moments: node 1234 at .234 of each second.
                std::snprintf(sample, sizeof sample, R"(%s[%lld.%03d,"%.6g"])", s > 0 ? "," : "",
                              static_cast<long long>(at), n % 1000, value);
                json += sample;
            }
            json += "]}";
        }
    }
    json += "]}}";
    return json;
}

// Owns the arrays at full capacity, allocated once outside the timed loop. An answer only points
// into them, so the room must outlive it, and a new answer reuses the same storage.
struct Room {
    std::unique_ptr<FLEETNODE[]> nodes{new FLEETNODE[FLEET_MAX_NODES]};
    std::unique_ptr<COUNTERSAMPLE[]> scrapes{
        new COUNTERSAMPLE[FLEET_MAX_NODES * FLEET_SCRAPES_PER_NODE]};
    FLEETANSWER Answer() {
        return FLEETANSWER{nodes.get(),
                           FLEET_MAX_NODES,
                           scrapes.get(),
                           FLEET_MAX_NODES * FLEET_SCRAPES_PER_NODE,
                           0,
                           0,
                           0};
    }
};

void Metrics(NodeMetric* metrics) {
    for (ULONG i = 0; i < FLEET_COUNTERS; ++i) {
        NodeMetricOf(FleetDescriptions[i], &metrics[i]);
    }
}

void FleetInterval(benchmark::State& state) {
    const int nodes = int(state.range(0));
    const std::string before = RecordedAnswer(nodes, FIRST_SECOND);
    // Starts five seconds later: the first answer covers seconds 0 to 9 and this one 5 to 14, so
    // five scrapes appear in both.
    const std::string answer = RecordedAnswer(nodes, FIRST_SECOND + 5);
    NodeMetric metrics[FLEET_COUNTERS];
    Metrics(metrics);
    Room room;
    FLEETANSWER read = room.Answer();
    char detail[256];
    FleetState held{};
    ReadFleetAnswerInto(before, metrics, FLEET_COUNTERS, (FIRST_SECOND + 60) * 1000, &read, detail,
                        sizeof detail);
    AccountFleetAnswer(held, read);
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from the fleet as the first answer left it; otherwise the second
        // iteration would account the same answer twice. The copy is kept out of the timing.
        FleetState fleet = held;
        state.ResumeTiming();
        read = room.Answer();
        ReadFleetAnswerInto(answer, metrics, FLEET_COUNTERS, (FIRST_SECOND + 60) * 1000, &read,
                            detail, sizeof detail);
        AccountFleetAnswer(fleet, read);
        benchmark::DoNotOptimize(fleet.order.data());
    }
    state.counters["answer_MB"] = double(answer.size()) / 1e6;
    // Taken from the last iteration's read; a figure below the benchmark's argument means that not
    // every node was read.
    state.counters["nodes_read"] = double(read.nodeCount);
}

}  // namespace

BENCHMARK(FleetInterval)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

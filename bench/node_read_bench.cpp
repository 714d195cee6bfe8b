// SPDX-License-Identifier: MIT
// What one read of a node costs the monitor: N reads of the catalogue's counters from the
// exporter at a URL, back to back or a pause apart (the monitor's are a second apart, its caches
// gone cold meanwhile), the process's CPU per read, and the share of it that is the reading of
// the body, timed alone on a body the exporter sent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/linux/node_counter_source.h"
#include "platform/linux/node_metrics.h"
#include "series/series_catalogue.h"

namespace {

double ProcessCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double WallUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [READS] [PAUSE-MS] [BODY-FILE]\n", argv[0]);
        return 2;
    }
    const long reads = argc > 2 ? std::max(1L, std::strtol(argv[2], nullptr, 10)) : 1000;
    const long pauseMs = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 0;
    const timespec pause{pauseMs / 1000, (pauseMs % 1000) * 1000000};
    ULONG node = 0;
    char reason[512];
    if (NodeCounterSource.open(argv[1], MeasuredDescriptions.data(), MEASURED_COUNT, &node, reason,
                               sizeof reason) != 0) {
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    COUNTERREAD read{};
    // The first read makes the connection and warms the caches; it is not counted.
    if (NodeCounterSource.read(node, &read) != 0) {
        NodeCounterSource.error(node, reason, sizeof reason);
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    const double cpuBefore = ProcessCpuUs();
    const double wallBefore = WallUs();
    long failed = 0;
    for (long r = 0; r < reads; ++r) {
        if (pauseMs > 0) {
            nanosleep(&pause, nullptr);
        }
        failed += NodeCounterSource.read(node, &read) != 0 ? 1 : 0;
    }
    // A pause costs a wake of its own, which the sampler pays whatever it reads.
    const double cpu = (ProcessCpuUs() - cpuBefore) / double(reads);
    const double wall = (WallUs() - wallBefore) / double(reads) - double(pauseMs) * 1e3;
    std::printf("reads %ld, failed %ld\n", reads, failed);
    std::printf("CPU per read: %.1f us (wall %.1f us), %ld ms apart\n", cpu, wall, pauseMs);
    ULONG present = 0;
    for (ULONG i = 0; i < MEASURED_COUNT; ++i) {
        present += read.counters[i].state == COUNTER_PRESENT ? 1 : 0;
    }
    std::printf("counters present: %lu of %d\n", (unsigned long)present, MEASURED_COUNT);
    NodeCounterSource.close(node);

    // The reading of a body alone, on a copy the exporter served (curl -s URL > FILE).
    if (argc > 4) {
        FILE* file = std::fopen(argv[4], "rb");
        if (file == nullptr) {
            std::perror(argv[4]);
            return 1;
        }
        std::string body;
        char chunk[4096];
        for (size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
            body.append(chunk, got);
        }
        std::fclose(file);
        NodeMetric metrics[MAX_COUNTERS];
        for (ULONG i = 0; i < MEASURED_COUNT; ++i) {
            NodeMetricOf(MeasuredDescriptions[i], &metrics[i]);
        }
        COUNTERVALUE values[MAX_COUNTERS];
        NodeCounterFound found[MAX_COUNTERS];
        ExpositionScan scan{};
        constexpr long PARSES = 20000;
        const double parseBefore = ProcessCpuUs();
        for (long p = 0; p < PARSES; ++p) {
            ReadNodeBody(body, metrics, MEASURED_COUNT, values, found, &scan);
        }
        std::printf("reading a body of %zu bytes: %.2f us\n", body.size(),
                    (ProcessCpuUs() - parseBefore) / double(PARSES));
    }
    return failed == 0 ? 0 : 1;
}

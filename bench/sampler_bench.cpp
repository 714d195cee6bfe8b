// SPDX-License-Identifier: MIT
// What one sampler cycle costs on this machine's /proc/vmstat, its second of sleep left out:
// microseconds per cycle, and the passes over the file and system calls it makes.
#include <benchmark/benchmark.h>

#include "platform/doscalls.h"
#include "platform/linux/counter_files.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"

// The benchmark's own sleep, ahead of the Linux layer's on the link line: the cycle's second
// passes at once.
USHORT DosSleep(ULONG) {
    return 0;
}

namespace {

// Large (the stored scrapes): in static storage.
SamplerLink link;

void SamplerCycleOnThisMachine(benchmark::State& state) {
    ResetCounterSources();
    ResetSampleExchange(link.exchange, link.storedScrapes);
    SamplerState sampler{};
    if (!SamplerStart(link, sampler)) {
        state.SkipWithError("the paging counters cannot be read here");
        return;
    }
    const FileReadCounts before = CounterFileReads(sampler.source);
    for (auto _ : state) {
        SamplerCycle(link, sampler);
    }
    const FileReadCounts after = CounterFileReads(sampler.source);
    const double cycles = double(state.iterations());
    state.counters["file_reads"] = double(after.passes - before.passes) / cycles;
    state.counters["syscalls"] = double(after.preads - before.preads) / cycles;
    state.counters["failed"] = link.exchange.countersUnavailable.load() != 0 ? 1 : 0;
    SamplerEnd(sampler);
}
BENCHMARK(SamplerCycleOnThisMachine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

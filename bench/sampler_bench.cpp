// What one sampler cycle costs on this machine's /proc/vmstat, its second of sleep left out:
// microseconds per cycle, and the file reads and system calls it makes.
#include <benchmark/benchmark.h>

#include "platform/doscalls.h"
#include "platform/linux/info_segment.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"

// The benchmark's own sleep, ahead of the Linux layer's on the link line: the cycle's second
// passes at once, and, as a real second would, it leaves the counter snapshot behind.
USHORT DosSleep(ULONG) {
    ExpireInfoSegSnapshot();
    return 0;
}

namespace {

void SamplerCycleOnThisMachine(benchmark::State& state) {
    ResetInfoSeg();
    ResetSampleExchange();
    SamplerState sampler{};
    if (!SamplerStart(sampler)) {
        state.SkipWithError("the paging counters cannot be read here");
        return;
    }
    const InfoSegReadCounts before = InfoSegReads();
    for (auto _ : state) {
        SamplerCycle(sampler);
    }
    const InfoSegReadCounts after = InfoSegReads();
    const double cycles = double(state.iterations());
    state.counters["file_reads"] = double(after.fileReads - before.fileReads) / cycles;
    state.counters["syscalls"] = double(after.preads - before.preads) / cycles;
    state.counters["failed"] = exchange.countersUnavailable.load() != 0 ? 1 : 0;
}
BENCHMARK(SamplerCycleOnThisMachine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: MIT
// The measuring thread: once a second it reads the graphs' and the stall's counters and publishes,
// for each, the running total counted since the start and the time it was counted over.
#pragma once

#include <cstdint>

#include "platform/counter_source.h"
#include "platform/pmtypes.h"
#include "sampler/sample_exchange.h"
#include "sampler/swap_users_sampling.h"
#include "sampler/thrashing_episode.h"
#include "series/series_catalogue.h"

struct CounterTrack {
    // The counter as last read, and which of its readings that was.
    uint64_t base;
    USHORT origin;
    // False until the counter has been read, and again after it was missing.
    bool haveBase;
};

struct SamplerState {
    CounterHandle source;
    // False until a read has given the bases, and again after a read that failed: the next
    // cycle then only takes new bases, so an outage never shows as one huge second.
    bool haveRead;
    int64_t lastReadNs;
    // The time the publications cover, which the whole seconds are rounded from.
    uint64_t coveredNs;
    // What the next publication carries on from.
    SamplePublication totals;
    CounterTrack counters[MEASURED_COUNT];
    // The last read failed and the exchange says so.
    bool unavailable;
    // Bit m: measured series m's counter was missing in the last read.
    uint16_t missing;
    // The memory stall's last seconds, against the setup's thresholds.
    ThrashingEpisode thrashing;
    // Who swapped, swept in the seconds that swapped; of this machine only.
    SwapUsersSampling swapUsers;
};

// What one sampler thread is to read, set before it starts: the source, nullptr or "" for this
// machine, else a node's URL; the instance label its Prometheus server gives the node, nullptr
// for the server's to be looked for; the server asked, at the start, for the last
// historySeconds of the node's counters, which go to the window as storedScrapes (nullptr for
// none); and when the memory stall makes a thrashing episode.
struct SamplerSetup {
    const char* source;
    const char* instance;
    const char* historyServer;
    ULONG historySeconds;
    ThrashingThresholds thrashing;
};

// Everything one sampler thread shares with its window; each watched machine has its own, so
// two sampler threads never touch the same state.
struct SamplerLink {
    SamplerSetup setup;
    SampleExchange exchange;
    StoredScrapes storedScrapes;
};

void SetSamplerSource(SamplerSetup& setup, const char* source, const char* instance = nullptr);
void SetSamplerHistory(SamplerSetup& setup, const char* server, ULONG seconds);

// Thread entry, given the SamplerLink it serves: start, then cycles until its samplerStop is
// found set.
void SamplerThread(void* link);
// Opens the source, hands the window the node's stored scrapes if a server is set, and takes the
// first bases; false (and the exchange told) if the counters cannot be read now. The cycles go
// on trying.
bool SamplerStart(SamplerLink& link, SamplerState& state);
// One cycle: sleep, then read and publish, or only take bases after a failed read.
void SamplerCycle(SamplerLink& link, SamplerState& state);
// Closes the source.
void SamplerEnd(SamplerState& state);

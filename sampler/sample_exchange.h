// SPDX-License-Identifier: MIT
// What the sampler thread and the window share: a ring of the sampler's latest publications (for
// each graph the running total since the start and the time it was measured over, and the whole
// seconds measured), what the window must be told, and the event semaphore that wakes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/counters.h"
#include "platform/pmtypes.h"
#include "sampler/swap_user_list.h"
#include "series/series_catalogue.h"

// The publications the ring holds: a minute of seconds, so that a window held up for less than
// that still finds every second it missed.
inline constexpr ULONG PUBLICATION_RING = 64;
inline constexpr size_t REASON_SIZE = 768;

struct SamplePublication {
    // 1 for the first publication; the start, before any, is 0 with everything zero.
    ULONG sequence;
    // Whole seconds measured since the start; the time of outages is not measured.
    ULONG elapsedSeconds;
    // Seconds since 1970 (UTC) at the read.
    ULONG measuredUntil;
    // Per measured series (the graphs, then the stall): what was counted since the start (pages,
    // or microseconds of stall), and the nanoseconds it was counted over. A second in which a
    // counter was missing or started anew adds to neither.
    uint64_t total[MEASURED_COUNT];
    uint64_t measuredNs[MEASURED_COUNT];
    // The nanoseconds in which the series' counter was missing or not a count, which the
    // source's missing reason tells of; a counter that started anew adds none.
    uint64_t missingNs[MEASURED_COUNT];
};

struct SampleExchange {
    // Guards the ring, the wake request and the reasons; held for a copy at a time.
    std::mutex lock;
    SamplePublication ring[PUBLICATION_RING];
    // The newest publication's sequence; publication s stands in ring[s % PUBLICATION_RING].
    ULONG published;
    // The window wants waking once elapsedSeconds reaches this; 0: no wake asked for.
    ULONG wakeAtSeconds;
    char outageReason[REASON_SIZE];
    char missingReason[MEASURED_COUNT][REASON_SIZE];
    // Who swapped since the window last took the list (this machine only), and how many times
    // it took one: the sampler counts afresh after each take.
    SwapUserList swapUsers;
    ULONG swapUserTakes;
    // Posted when the window has something to do: an interval's seconds are measured, the
    // first sample, an outage, a missing counter, a burst.
    HEV wake;

    // Cleared by the sampler with release order once it has published; the window reads it with
    // acquire order.
    std::atomic<uint16_t> awaitingFirstSample{1};
    std::atomic<uint16_t> samplerStop;
    // COUNTERS_UNAVAILABLE from a failed read until the counters are published again; the window
    // marks the outage as told with COUNTERS_UNAVAILABLE_REPORTED.
    std::atomic<uint16_t> countersUnavailable;
    // Bit m: measured series m's counter was missing in the last read.
    std::atomic<uint16_t> missingCounters;
    // The memory stall's share of the onset window, in per cent, when a thrashing episode has
    // started and the window has not yet told of it; 0 otherwise. Posts no wake: the window
    // takes it back to 0 at its next one.
    std::atomic<uint16_t> thrashingPercent;
};

inline constexpr uint16_t COUNTERS_UNAVAILABLE = 1;
inline constexpr uint16_t COUNTERS_UNAVAILABLE_REPORTED = 2;

// The scrapes of a node that its Prometheus server holds, for the first plot: as many as 101
// intervals of 60 seconds take at one scrape a second.
inline constexpr ULONG STORED_SCRAPES = 101 * 60 + 1;

inline constexpr uint16_t STORED_NONE = 0;
inline constexpr uint16_t STORED_READY = 1;
inline constexpr uint16_t STORED_REFUSED = 2;

// Written by the sampler once, before its first read of the counters; read by the window once
// the state says so.
struct StoredScrapes {
    // Oldest first, count of them; with STORED_REFUSED, why there are none.
    COUNTERSAMPLE scrapes[STORED_SCRAPES];
    ULONG count;
    char reason[REASON_SIZE];
    // Set by the sampler with release order once the scrapes or the reason are in place; the
    // window takes it back to STORED_NONE with acquire order.
    std::atomic<uint16_t> state;
};

// Back to the program-start values: no publication but the start, awaitingFirstSample set, no
// stored scrapes, and no wake semaphore yet.
void ResetSampleExchange(SampleExchange& exchange, StoredScrapes& storedScrapes);
// The semaphore the window is woken by, made on first use.
HEV SampleWake(SampleExchange& exchange);

// Sampler side. The publication goes into the ring; a wake asked for is posted once its seconds
// are measured.
void PublishSample(SampleExchange& exchange, const SamplePublication& publication);
void WakeWindow(SampleExchange& exchange);
void SetOutageReason(SampleExchange& exchange, const char* reason);
void SetMissingReason(SampleExchange& exchange, int measured, const char* reason);
// The list count(takes) gives, counted since take number takes of the window, stands in for
// the one before; count runs under the exchange's lock, so no take falls between its counting
// and the list's publication.
template <typename Count>
void CountSwapUsers(SampleExchange& exchange, Count count) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    exchange.swapUsers = count(exchange.swapUserTakes);
}

// Window side. Copies the publications after sequence that the ring still holds, oldest first,
// into out (room for PUBLICATION_RING); answers how many.
ULONG CopyPublicationsAfter(SampleExchange& exchange, ULONG sequence, SamplePublication* out);
SamplePublication LatestPublication(SampleExchange& exchange);
// Asks for a wake once elapsedSeconds reaches seconds, posted at once if it has.
void RequestWakeAt(SampleExchange& exchange, ULONG seconds);
void CancelWake(SampleExchange& exchange);
void QueryOutageReason(SampleExchange& exchange, char* text, size_t size);
void QueryMissingReason(SampleExchange& exchange, int measured, char* text, size_t size);
// The list counted since the last take, which the sampler then starts anew.
SwapUserList TakeSwapUsers(SampleExchange& exchange);
// The same list, left in place.
SwapUserList PeekSwapUsers(SampleExchange& exchange);

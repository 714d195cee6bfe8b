// The words shared between the sampler thread and the window, without a lock: each is one
// atomic word.
#pragma once

#include <atomic>
#include <cstdint>

// A second whose change reaches this is reported to the user, once per run of such seconds.
inline constexpr uint32_t MEASUREMENT_LIMIT = 65000;

struct SampleExchange {
    // Pages per second: today's machines swap tens of thousands and reclaim about a million
    // pages a second, so a second's change takes 32 bits.
    std::atomic<uint32_t> latestDelta[2];
    std::atomic<uint16_t> elapsedSeconds;
    // When the last measured second ended, in seconds since 1970 (UTC); stored before
    // elapsedSeconds grows, with release order, so a window that has read elapsedSeconds with
    // acquire order finds at least that second's end here.
    std::atomic<uint32_t> measuredUntil;
    // MEASUREMENT_LIMIT when a run of seconds at or over the limit has begun since the window
    // last looked; the window puts it back to 0.
    std::atomic<uint16_t> measurementStatus;
    // Cleared by the sampler with release order; the window reads it with acquire order.
    std::atomic<uint16_t> awaitingFirstSample;
    std::atomic<uint16_t> samplerStop;
    // 1 from a failed read of the counters until a cycle has measured again (release order, so
    // a window that reads 0 sees that cycle's counts); the window marks the outage as told
    // with COUNTERS_UNAVAILABLE_REPORTED.
    std::atomic<uint16_t> countersUnavailable;
};

inline constexpr uint16_t COUNTERS_UNAVAILABLE = 1;
inline constexpr uint16_t COUNTERS_UNAVAILABLE_REPORTED = 2;

extern SampleExchange exchange;

// Back to the program-start values: all zero, awaitingFirstSample set.
void ResetSampleExchange();

// The words shared between the sampler thread and the window, without a lock: each is one
// 16-bit atomic word.
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr uint16_t MEASUREMENT_LIMIT = 65000;

struct SampleExchange {
    std::atomic<uint16_t> latestDelta[2];
    std::atomic<uint16_t> elapsedSeconds;
    std::atomic<uint16_t> measurementStatus;
    // Cleared by the sampler with release order; the window reads it with acquire order.
    std::atomic<uint16_t> awaitingFirstSample;
    std::atomic<uint16_t> samplerStop;
    // Set by the sampler when the counters cannot be read; the window then tells the user once
    // and stops adding points.
    std::atomic<uint16_t> countersUnavailable;
};

extern SampleExchange exchange;

// Back to the program-start values: all zero, awaitingFirstSample set.
void ResetSampleExchange();

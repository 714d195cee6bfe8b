// SPDX-License-Identifier: MIT
// When a machine thrashes: the rule, over the stall of each second the sampler measures, that
// starts an episode (told once) and ends it again once the machine has been quiet for a while.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"

// The longest window the onset is measured over: the seconds the episode keeps.
inline constexpr ULONG THRASHING_MAX_STALL_SECONDS = 60;
inline constexpr ULONG THRASHING_MAX_CLEAR_SECONDS = 3600;

// An episode starts when, over the last stallSeconds measured seconds, some task waited for memory
// at least stallPercent of the time and in none of them less than clearPercent: a spike shorter
// than the window leaves quiet seconds in it. It ends after clearSeconds measured seconds in a
// row each below clearPercent.
struct ThrashingThresholds {
    ULONG stallPercent = 20;
    ULONG stallSeconds = 10;
    ULONG clearPercent = 5;
    ULONG clearSeconds = 30;
};

// The ranges a threshold is taken from; the clearing share may not stand above the onset's.
inline constexpr ULONG THRASHING_MIN_PERCENT = 1;
inline constexpr ULONG THRASHING_MAX_PERCENT = 100;

struct ThrashingEpisode {
    // The stall and the time of the last seconds, the newest at next - 1, as microseconds.
    uint32_t stalledUs[THRASHING_MAX_STALL_SECONDS];
    uint32_t measuredUs[THRASHING_MAX_STALL_SECONDS];
    ULONG next;
    // Measured seconds in a row at or above clearPercent, and below it.
    ULONG busySeconds;
    ULONG quietSeconds;
    bool active;
};

// Seconds not measured (an outage) break both runs: neither an onset nor a clearing counts across
// them.
void BreakStallRuns(ThrashingEpisode& episode);
// Takes one second's stall (stalledUs of measuredUs microseconds; measuredUs 0 for a second that
// was not measured, which breaks both runs) and answers the share of the window, in per cent
// rounded, when it starts an episode; 0 otherwise. thresholds are in their ranges.
ULONG NoteStallSecond(ThrashingEpisode& episode, const ThrashingThresholds& thresholds,
                      uint64_t stalledUs, uint64_t measuredUs);

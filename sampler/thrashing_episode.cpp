// SPDX-License-Identifier: MIT
#include "sampler/thrashing_episode.h"

#include <algorithm>

namespace {

// A cycle the process was stopped or starved through counts as a minute at most, which the
// ring's 32 bits hold; and the stall never stands above the time it was measured over, whatever
// a source says.
constexpr uint64_t LONGEST_SECOND_US = 60000000;

// In whole numbers, with the limit itself included: 50000 of 1000000 us is at least 5 per cent, as
// both sides come to 5000000.
bool AtLeast(uint64_t stalledUs, uint64_t measuredUs, ULONG percent) {
    return stalledUs * 100 >= uint64_t(percent) * measuredUs;
}

}  // namespace

// The ring and active stay as they are. Old entries do no harm: an onset needs stallSeconds new
// busy seconds in a row, which are the very ones it sums.
void BreakStallRuns(ThrashingEpisode& episode) {
    episode.busySeconds = 0;
    episode.quietSeconds = 0;
}

ULONG NoteStallSecond(ThrashingEpisode& episode, const ThrashingThresholds& thresholds,
                      uint64_t stalledUs, uint64_t measuredUs) {
    if (measuredUs == 0) {
        BreakStallRuns(episode);
        return 0;
    }
    measuredUs = std::min(measuredUs, LONGEST_SECOND_US);
    stalledUs = std::min(stalledUs, measuredUs);
    const ULONG slot = episode.next % THRASHING_MAX_STALL_SECONDS;
    episode.stalledUs[slot] = uint32_t(stalledUs);
    episode.measuredUs[slot] = uint32_t(measuredUs);
    episode.next = (slot + 1) % THRASHING_MAX_STALL_SECONDS;
    if (AtLeast(stalledUs, measuredUs, thresholds.clearPercent)) {
        episode.busySeconds = std::min(episode.busySeconds + 1, THRASHING_MAX_STALL_SECONDS);
        episode.quietSeconds = 0;
    } else {
        episode.busySeconds = 0;
        episode.quietSeconds = std::min(episode.quietSeconds + 1, THRASHING_MAX_CLEAR_SECONDS);
        if (episode.quietSeconds >= thresholds.clearSeconds) {
            episode.active = false;
        }
    }
    // While an episode is active nothing more is reported, so each onset is told once.
    if (episode.active || episode.busySeconds < thresholds.stallSeconds) {
        return 0;
    }
    uint64_t stalled = 0;
    uint64_t measured = 0;
    for (ULONG k = 1; k <= thresholds.stallSeconds; ++k) {
        // next is already past the newest second, so k = 1 is the newest. Adding the ring's size
        // first keeps the unsigned difference from wrapping: next 0 gives 59.
        const ULONG at =
            (episode.next + THRASHING_MAX_STALL_SECONDS - k) % THRASHING_MAX_STALL_SECONDS;
        stalled += episode.stalledUs[at];
        measured += episode.measuredUs[at];
    }
    if (!AtLeast(stalled, measured, thresholds.stallPercent)) {
        return 0;
    }
    episode.active = true;
    // Half the divisor rounds to the nearest: 2360000 of 10000000 us gives 24. measured is not 0,
    // as seconds of no length never enter the ring.
    return ULONG((stalled * 100 + measured / 2) / measured);
}

// SPDX-License-Identifier: MIT
// How the sampler's publications become points. The running totals form a curve over the
// measured seconds; an interval is secondsPerPoint of those seconds, and its value is its change
// of total over the time it measured, so every page counted lands in exactly one interval. A
// publication that spans several seconds (the process was stopped, the machine suspended) is
// spread over them in proportion to time.
#pragma once

#include <cstdint>

#include "history/graph_history.h"
#include "history/rates.h"
#include "platform/pmtypes.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"
#include "settings/options.h"

// A stretch of the curve: its whole seconds, its UTC seconds, and per measured series what it
// counted and the nanoseconds that was measured over.
struct CurveSpan {
    ULONG seconds;
    ULONG utcSeconds;
    uint64_t total[MEASURED_COUNT];
    uint64_t measuredNs[MEASURED_COUNT];
    uint64_t missingNs[MEASURED_COUNT];
};

struct IntervalState {
    // Where the next walk over the publications starts: a point of the curve at or after
    // publication resume.sequence and before the next one, in the exchange's terms. Points
    // between publications are found in proportion to time.
    SamplePublication resume;
    // What the interval in progress measured before resume, when the walk could not start where
    // the interval did: the user stopped the display meanwhile.
    CurveSpan partial;
    // When the interval in progress began, UTC; 0 before anything was measured.
    ULONG startUtc;
    // The publications the last GatherPublications found after resume, oldest first.
    SamplePublication gathered[PUBLICATION_RING];
    ULONG gatheredCount;
    // Who swapped since the last point closed, taken from the sampler by the gathering that
    // found the next one due: the newest point it closes keeps it.
    SwapUserList swapUsers;
};

void ResetIntervalState(IntervalState& interval);

// The interval in progress goes on from the newest publication: the seconds since the walk last
// stood there add no points, and who swapped in them is dropped. Used when the user starts the
// display again, and at start-up.
void SyncElapsedSeconds(IntervalState& interval, SampleExchange& exchange);
// Finds the publications waiting after resume; answers how many intervals they close. Where
// they close any, takes who swapped meanwhile from the sampler.
ULONG GatherPublications(IntervalState& interval, SampleExchange& exchange,
                         const SettingsState& settings);
// Closes the intervals the gathered publications complete, in order: each one's values (pages per
// second, and the stall's share of the time) stand in history.intervalValue and intervalStall
// while AdvanceHistory appends them, and its span is stamped on the new point. Of more intervals
// than the history holds only the newest are appended.
void CloseGatheredIntervals(IntervalState& interval, GraphHistory& history,
                            const SettingsState& settings);
// Sets what the gathered publications measured of the interval in progress aside, and moves
// resume to the newest of them: used when the user stops the display, whose restart drops the
// stopped time.
void SetIntervalAside(IntervalState& interval);
// Asks the sampler for a wake once the interval in progress has its seconds.
void RequestIntervalWake(const IntervalState& interval, SampleExchange& exchange,
                         const SettingsState& settings);
// The seconds a window nobody sees lets pass between its wakes, at most: the ring holds every
// publication they span, with room for a wake posted late.
inline constexpr ULONG HIDDEN_WAKE_SECONDS = PUBLICATION_RING * 3 / 4;
// While nobody sees the plot the window need not wake for each interval: it asks for a wake once
// as many whole intervals have their seconds as HIDDEN_WAKE_SECONDS holds (one at least), and
// takes them in at once, or when it is seen again.
void RequestHiddenIntervalWake(const IntervalState& interval, SampleExchange& exchange,
                               const SettingsState& settings);
// A new interval length: the graphs start again from position 0, and the interval in progress
// goes on from where it began, now to the new length. No measured second is lost.
void RestartInterval(IntervalState& interval, GraphHistory& history, SampleExchange& exchange,
                     const SettingsState& settings);

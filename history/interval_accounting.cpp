// SPDX-License-Identifier: MIT
#include "history/interval_accounting.h"

#include <algorithm>

#include "history/graph_history.h"
#include "settings/options.h"

namespace {

// The curve from one point to a later one.
CurveSpan Between(const SamplePublication& from, const SamplePublication& to) {
    CurveSpan span{};
    span.seconds = to.elapsedSeconds - from.elapsedSeconds;
    // A clock set back gives the stretch no time of day of its own.
    span.utcSeconds =
        to.measuredUntil >= from.measuredUntil ? to.measuredUntil - from.measuredUntil : 0;
    for (int g = 0; g < MEASURED_COUNT; ++g) {
        span.total[g] = to.total[g] - from.total[g];
        span.measuredNs[g] = to.measuredNs[g] - from.measuredNs[g];
        span.missingNs[g] = to.missingNs[g] - from.missingNs[g];
    }
    return span;
}

uint64_t Proportion(uint64_t value, ULONG part, ULONG whole) {
    return uint64_t((unsigned __int128)value * part / whole);
}

// The first part seconds of span, in proportion to time. whole is not 0.
CurveSpan PartOf(const CurveSpan& span, ULONG part) {
    CurveSpan share{};
    share.seconds = part;
    share.utcSeconds = ULONG(Proportion(span.utcSeconds, part, span.seconds));
    for (int g = 0; g < MEASURED_COUNT; ++g) {
        share.total[g] = Proportion(span.total[g], part, span.seconds);
        share.measuredNs[g] = Proportion(span.measuredNs[g], part, span.seconds);
        share.missingNs[g] = Proportion(span.missingNs[g], part, span.seconds);
    }
    return share;
}

void Add(CurveSpan& sum, const CurveSpan& span) {
    sum.seconds += span.seconds;
    sum.utcSeconds += span.utcSeconds;
    for (int g = 0; g < MEASURED_COUNT; ++g) {
        sum.total[g] += span.total[g];
        sum.measuredNs[g] += span.measuredNs[g];
        sum.missingNs[g] += span.missingNs[g];
    }
}

void Subtract(CurveSpan& from, const CurveSpan& span) {
    from.seconds -= span.seconds;
    from.utcSeconds -= span.utcSeconds;
    for (int g = 0; g < MEASURED_COUNT; ++g) {
        from.total[g] -= span.total[g];
        from.measuredNs[g] -= span.measuredNs[g];
        from.missingNs[g] -= span.missingNs[g];
    }
}

void MoveAlong(SamplePublication& point, const CurveSpan& span) {
    point.elapsedSeconds += span.seconds;
    point.measuredUntil += span.utcSeconds;
    for (int g = 0; g < MEASURED_COUNT; ++g) {
        point.total[g] += span.total[g];
        point.measuredNs[g] += span.measuredNs[g];
        point.missingNs[g] += span.missingNs[g];
    }
}

// One interval the walk closes: its stretch of the curve and its time of day, and where the walk
// stands after it.
struct ClosedInterval {
    const CurveSpan& span;
    ULONG startUtc;
    ULONG endUtc;
    const SamplePublication& resume;
    const CurveSpan& partial;
};

// The walk: every interval the gathered publications complete, in order, handed to close. The
// stretch after the last boundary stays unwalked, so a new interval length can walk it again from
// where the interval began.
template <typename Close>
void Walk(const IntervalState& interval, ULONG secondsPerPoint, Close close) {
    CurveSpan have = interval.partial;
    SamplePublication at = interval.resume;
    ULONG startUtc = interval.startUtc;
    // A partial longer than the interval (a shorter interval was chosen after a stop) closes
    // intervals of its own first.
    while (have.seconds >= secondsPerPoint) {
        const CurveSpan share = PartOf(have, secondsPerPoint);
        Subtract(have, share);
        const ULONG endUtc = startUtc + share.utcSeconds;
        close(ClosedInterval{share, startUtc, endUtc, at, have});
        startUtc = endUtc;
    }
    for (ULONG i = 0; i < interval.gatheredCount; ++i) {
        const SamplePublication& next = interval.gathered[i];
        CurveSpan rest = Between(at, next);
        while (have.seconds + rest.seconds >= secondsPerPoint) {
            const CurveSpan share = PartOf(rest, secondsPerPoint - have.seconds);
            Subtract(rest, share);
            Add(have, share);
            MoveAlong(at, share);
            // A boundary on the publication itself: the walk stands on it.
            if (rest.seconds == 0) {
                at = next;
            }
            const CurveSpan none{};
            close(ClosedInterval{have, startUtc, at.measuredUntil, at, none});
            startUtc = at.measuredUntil;
            have = CurveSpan{};
        }
        Add(have, rest);
        at = next;
    }
}

// The start publication has no time of day; the first one measured tells when it was.
void DateTheResumePoint(IntervalState& interval) {
    if (interval.resume.measuredUntil == 0 && interval.gatheredCount > 0) {
        const SamplePublication& first = interval.gathered[0];
        interval.resume.measuredUntil =
            first.measuredUntil - (first.elapsedSeconds - interval.resume.elapsedSeconds);
    }
    if (interval.startUtc == 0 && interval.resume.measuredUntil != 0) {
        interval.startUtc = interval.resume.measuredUntil - interval.partial.seconds;
    }
}

// Where the interval in progress has its seconds, in the exchange's elapsed seconds.
ULONG NextIntervalEnd(const IntervalState& interval, const SettingsState& settings) {
    return interval.resume.elapsedSeconds + settings.options.secondsPerPoint -
           std::min(interval.partial.seconds, ULONG(settings.options.secondsPerPoint));
}

}  // namespace

void ResetIntervalState(IntervalState& interval) {
    interval.resume = SamplePublication{};
    interval.partial = CurveSpan{};
    interval.startUtc = 0;
    interval.gatheredCount = 0;
    interval.swapUsers = SwapUserList{};
}

void SyncElapsedSeconds(IntervalState& interval, SampleExchange& exchange) {
    interval.resume = LatestPublication(exchange);
    interval.gatheredCount = 0;
    TakeSwapUsers(exchange);
    // An interval set aside keeps its start; otherwise it starts here.
    if (interval.partial.seconds == 0) {
        interval.startUtc = 0;
    }
}

ULONG GatherPublications(IntervalState& interval, SampleExchange& exchange,
                         const SettingsState& settings) {
    interval.gatheredCount =
        CopyPublicationsAfter(exchange, interval.resume.sequence, interval.gathered);
    ULONG due = 0;
    Walk(interval, settings.options.secondsPerPoint, [&due](const ClosedInterval&) { ++due; });
    if (due > 0) {
        interval.swapUsers = TakeSwapUsers(exchange);
    }
    return due;
}

void CloseGatheredIntervals(IntervalState& interval, GraphHistory& history,
                            const SettingsState& settings) {
    DateTheResumePoint(interval);
    const ULONG secondsPerPoint = settings.options.secondsPerPoint;
    ULONG due = 0;
    Walk(interval, secondsPerPoint, [&due](const ClosedInterval&) { ++due; });
    // Intervals that would scroll out of the history at once are only walked past: the history
    // and the moving average's ring hold the newest HISTORY_POINTS values.
    ULONG skip = due > ULONG(HISTORY_POINTS) ? due - ULONG(HISTORY_POINTS) : 0;
    // The walk reads the state it started from; what it leaves is stored once it is done.
    ULONG startUtc = interval.startUtc;
    SamplePublication resume = interval.resume;
    CurveSpan partial = interval.partial;
    ULONG left = due - skip;
    Walk(interval, secondsPerPoint, [&](const ClosedInterval& closed) {
        startUtc = closed.endUtc;
        resume = closed.resume;
        partial = closed.partial;
        if (skip > 0) {
            --skip;
            return;
        }
        MeasuredPoint point{};
        for (int m = 0; m < MEASURED_COUNT; ++m) {
            if (closed.span.measuredNs[m] == 0) {
                point.unmeasured = USHORT(point.unmeasured | (1u << m));
            }
            if (closed.span.missingNs[m] != 0) {
                point.missing = USHORT(point.missing | (1u << m));
            }
        }
        for (int g = 0; g < GRAPH_COUNT; ++g) {
            point.values[g] = RateOf(closed.span.total[g], closed.span.measuredNs[g]);
        }
        for (int s = 0; s < STALL_COUNT; ++s) {
            const int m = GRAPH_COUNT + s;
            point.stall[s] = StallShare(closed.span.total[m], closed.span.measuredNs[m]);
        }
        point.startUtc = closed.startUtc;
        point.endUtc = closed.endUtc;
        if (--left == 0) {
            point.swapUsers = interval.swapUsers;
        }
        AppendPoint(history, point);
    });
    interval.swapUsers = SwapUserList{};
    interval.startUtc = startUtc;
    interval.resume = resume;
    interval.partial = partial;
}

void SetIntervalAside(IntervalState& interval) {
    if (interval.gatheredCount == 0) {
        return;
    }
    DateTheResumePoint(interval);
    const SamplePublication& newest = interval.gathered[interval.gatheredCount - 1];
    Add(interval.partial, Between(interval.resume, newest));
    interval.resume = newest;
    interval.gatheredCount = 0;
}

void RequestIntervalWake(const IntervalState& interval, SampleExchange& exchange,
                         const SettingsState& settings) {
    RequestWakeAt(exchange, NextIntervalEnd(interval, settings));
}

void RequestHiddenIntervalWake(const IntervalState& interval, SampleExchange& exchange,
                               const SettingsState& settings) {
    const ULONG seconds = std::max<ULONG>(settings.options.secondsPerPoint, 1);
    const ULONG intervals = std::max<ULONG>(HIDDEN_WAKE_SECONDS / seconds, 1);
    RequestWakeAt(exchange, NextIntervalEnd(interval, settings) + (intervals - 1) * seconds);
}

void RestartInterval(IntervalState& interval, GraphHistory& history, SampleExchange& exchange,
                     const SettingsState& settings) {
    ResetHistory(history);
    RequestIntervalWake(interval, exchange, settings);
}

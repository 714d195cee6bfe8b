// SPDX-License-Identifier: MIT
#include "history/graph_history.h"

#include <algorithm>
#include <cstdio>

#include "platform/doscalls.h"
#include "platform/number_format.h"

namespace {

// Stores each measured point twice: in arrays indexed by plot position, which shift left by one
// once full, and in rings that overwrite their oldest slot instead of moving. AppendPoint fills
// the interval fields, AdvanceHistory moves them into both stores and smooths the curve values,
// and StampNewestPoint then dates the new position. Curve heights are derived from the stored
// values through curveUnit, so a change of scale recomputes them without loss.
constexpr USHORT LAST_POSITION = HISTORY_POINTS - 1;
// Averages above this are reported; the box does not change the value.
constexpr ULONG AVERAGE_REPORT_LIMIT = 100;

USHORT PreviousRingSlot(USHORT slot) {
    return slot == 0 ? LAST_POSITION : USHORT(slot - 1);
}

// Mean of the w ring slots ending at the one just written, walking backwards across slot 0.
// Sixty 32-bit values cannot wrap a 64-bit sum, and the mean fits 32 bits again.
ULONG MovingAverage(const ULONG* ring, USHORT newestSlot, USHORT w) {
    // w must not be 0. With w = 3 and newestSlot = 1 the slots read are 1, 0 and 100.
    uint64_t sum = 0;
    USHORT slot = newestSlot;
    for (USHORT j = 0; j < w; ++j) {
        sum += ring[slot];
        slot = PreviousRingSlot(slot);
    }
    return ULONG(sum / w);
}

// The figure is grouped as the user's locale writes numbers: "10,733" in en_US.
void ReportAverage(AverageReport& report, ULONG value) {
    // While a report is due its text stays as it is, and the new figure is dropped.
    if (report.due) {
        return;
    }
    char figure[LOCALE_NUMBER_SIZE];
    FormatLocaleCount(value, figure, sizeof figure);
    std::snprintf(report.text, sizeof report.text, "Moving Average measured value %s", figure);
    report.due = 1;
}

LONG CurveHeight(const GraphHistory& history, ULONG value) {
    // The division drops the remainder: 1,234,567 at a unit of 100 gives 12,345, before the cap at
    // CURVE_CEILING.
    return LONG(std::min<ULONG>(value / history.curveUnit, CURVE_CEILING));
}

void StorePoint(GraphHistory& history, int graph, USHORT position, ULONG value) {
    history.values[graph][position] = value;
    history.points[graph][position].y = CurveHeight(history, value);
}

}  // namespace

// Start-up derives averageWindow only after this, so the whole record may start from zero;
// tests use it to begin from the program-start state.
void CreateHistory(GraphHistory& history) {
    history = GraphHistory{};
    SEL localSeg = 0;
    // Has to follow the zeroing above, which would wipe timeSeg; LocalClockSeconds reads the time
    // zone through it.
    DosGetInfoSeg(&history.timeSeg, &localSeg);
}

ULONG LocalClockSeconds(const GraphHistory& history, ULONG utc) {
    // The zone is read unsigned but is a signed count of minutes west: 300 takes 18,000 seconds
    // off, -60 adds 3,600.
    const SHORT minutesWest = SHORT(DosReadInfoSegUShort(history.timeSeg, INFOSEG_TIMEZONE));
    return ULONG(utc - LONG(minutesWest) * 60);
}

// The ring holds the last 101 points' raw values, one per point appended, so the newest point's
// is the slot before ringPos and older points' lie further back.
int RingSlotOf(const GraphHistory& history, USHORT position) {
    const int back = NewestPosition(history) - position;
    // HISTORY_POINTS is added because % keeps the sign of a negative dividend. With ringPos 0 the
    // newest point gives (0 - 1 - 0 + 202) % 101 = 100, the last slot.
    return (history.ringPos - 1 - back + 2 * HISTORY_POINTS) % HISTORY_POINTS;
}

ULONG RawValueAt(const GraphHistory& history, int graph, USHORT position) {
    return history.rawRing[graph][RingSlotOf(history, position)];
}

const SwapUserList& SwapUsersAt(const GraphHistory& history, USHORT position) {
    // The reference points into the ring, so its contents change once AdvanceHistory reuses the
    // slot.
    return history.swapUserRing[RingSlotOf(history, position)];
}

void StampNewestPoint(GraphHistory& history, ULONG start, ULONG end) {
    const USHORT position = NewestPosition(history);
    history.spanStart[position] = start;
    history.spanEnd[position] = end;
}

void AppendPoint(GraphHistory& history, const MeasuredPoint& point) {
    std::copy(point.values, point.values + GRAPH_COUNT, history.intervalValue);
    std::copy(point.stall, point.stall + STALL_COUNT, history.intervalStall);
    history.intervalUnmeasured = point.unmeasured;
    history.intervalMissing = point.missing;
    history.intervalSwapUsers = point.swapUsers;
    AdvanceHistory(history);
    // Only after AdvanceHistory is the new point the newest one; stamped earlier, the times would
    // land on its predecessor.
    StampNewestPoint(history, LocalClockSeconds(history, point.startUtc),
                     LocalClockSeconds(history, point.endUtc));
}

ULONG LargestInView(const GraphHistory& history, const SettingsState& settings) {
    // Compares the stored values, smoothed where averaging is on and not divided by curveUnit, so
    // the result does not depend on the current scale. It stays 0 when no shown series has a
    // measured point.
    ULONG largest = 0;
    const LONG count = CurvePointCount(history);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (!SeriesShown(settings, g)) {
            continue;
        }
        for (LONG k = 0; k < count; ++k) {
            if (PointMeasured(history, g, k)) {
                largest = std::max(largest, history.values[g][k]);
            }
        }
    }
    return largest;
}

void SetCurveUnit(GraphHistory& history, ULONG unit) {
    // A unit of 0 would divide by zero in CurveHeight.
    if (unit == 0 || unit == history.curveUnit) {
        return;
    }
    history.curveUnit = unit;
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        for (int k = 0; k < HISTORY_POINTS; ++k) {
            history.points[g][k].y = CurveHeight(history, history.values[g][k]);
        }
    }
}

void DeriveAverageWindow(GraphHistory& history, const SettingsState& settings) {
    const USHORT seconds = SmoothingSeconds[SmoothingModeOf(settings.options)];
    // The exponential marker is no duration and passes through undivided. Otherwise 60 seconds at
    // 5 per point give a window of 12, and a time shorter than one point gives 0, which
    // AdvanceHistory takes as no averaging.
    history.averageWindow = seconds == AVERAGE_EXPONENTIAL
                                ? seconds
                                : USHORT(seconds / settings.options.secondsPerPoint);
}

void ResetHistory(GraphHistory& history) {
    // ringPos and the rings stay as they are: RingSlotOf counts back from ringPos, so lookups work
    // wherever the ring stands.
    history.fillPos = 0;
    history.historyFull = 0;
}

void AdvanceHistory(GraphHistory& history) {
    const USHORT fillPos = history.fillPos;
    const USHORT ringPos = history.ringPos;
    const USHORT w = history.averageWindow;
    const bool full = history.historyFull != 0;
    for (int s = 0; s < STALL_COUNT; ++s) {
        USHORT* stall = history.stall[s];
        if (full) {
            // The ranges overlap, which std::copy allows here because the destination starts
            // before the source.
            std::copy(stall + 1, stall + HISTORY_POINTS, stall);
        }
        stall[fillPos] = history.intervalStall[s];
    }
    if (full) {
        for (int k = 0; k < LAST_POSITION; ++k) {
            history.spanStart[k] = history.spanStart[k + 1];
            history.spanEnd[k] = history.spanEnd[k + 1];
            history.unmeasured[k] = history.unmeasured[k + 1];
            history.missing[k] = history.missing[k + 1];
        }
    }
    history.unmeasured[fillPos] = history.intervalUnmeasured;
    history.missing[fillPos] = history.intervalMissing;
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        POINTL* points = history.points[g];
        ULONG* values = history.values[g];
        if (full) {
            for (int k = 0; k < LAST_POSITION; ++k) {
                points[k].y = points[k + 1].y;
                values[k] = values[k + 1];
            }
        } else {
            // x is set once, while the plot fills; later shifts move only y, so x stays equal to
            // the index.
            points[fillPos].x = fillPos;
        }

        const ULONG raw = history.intervalValue[g];
        // Written before the averaging below, which starts at this slot.
        history.rawRing[g][ringPos] = raw;

        if (w == 0 || fillPos == 0 || w == AVERAGE_EXPONENTIAL) {
            StorePoint(history, g, fillPos, raw);
            continue;
        }
        const ULONG y = MovingAverage(history.rawRing[g], ringPos, w);
        StorePoint(history, g, fillPos, y);
        // One report per rise above the limit: averages of 90, 120, 130, 80, 110 call
        // ReportAverage at 120 and at 110, as the 80 clears the flag.
        if (y <= AVERAGE_REPORT_LIMIT) {
            history.averageReported[g] = 0;
        } else if (!history.averageReported[g]) {
            history.averageReported[g] = 1;
            ReportAverage(history.averageReport, y);
        }
    }

    history.swapUserRing[ringPos] = history.intervalSwapUsers;
    // Cleared so that these users are not counted again for a later interval.
    history.intervalSwapUsers = SwapUserList{};
    history.ringPos = ringPos == LAST_POSITION ? 0 : USHORT(ringPos + 1);
    // The 101st point sets historyFull and leaves fillPos on the last position, so shifting begins
    // with the 102nd.
    if (fillPos == LAST_POSITION) {
        history.historyFull = 1;
    } else {
        history.fillPos = USHORT(fillPos + 1);
    }
}

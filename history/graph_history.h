// SPDX-License-Identifier: MIT
// The graphs' data: 101-point polylines that fill and then scroll, rings of raw interval values
// for the moving average, and the smoothing in force.
#pragma once

#include <cstdint>

#include "platform/number_format.h"
#include "platform/pmtypes.h"
#include "sampler/swap_user_list.h"
#include "settings/options.h"

inline constexpr int HISTORY_POINTS = 101;

inline constexpr USHORT SmoothingSeconds[5] = {0, 15, 30, 60, 0xFFFF};
// The memory stall's share of a point's time is kept in ten-thousandths: this is all of it.
inline constexpr USHORT STALL_WHOLE = 10000;
inline constexpr USHORT AVERAGE_EXPONENTIAL = 0xFFFF;

// A point's drawn height is its value in the scale's units, cut here: far above the plot's
// height (at most 65000 units), so the part of a segment inside the plot is the one the true
// value gives, while page and device coordinates stay far from overflowing.
inline constexpr LONG CURVE_CEILING = LONG(1) << 30;

inline constexpr size_t AVERAGE_REPORT_TEXT_SIZE =
    sizeof "Moving Average measured value " + LOCALE_NUMBER_SIZE;

// A moving average above the report limit, waiting for the window to show it.
struct AverageReport {
    USHORT due;
    char text[AVERAGE_REPORT_TEXT_SIZE];
};

struct GraphHistory {
    // The polylines as drawn: x is the position, y the value in units of curveUnit pages per
    // second, cut at CURVE_CEILING.
    POINTL points[GRAPH_COUNT][HISTORY_POINTS];
    // Each point's value in pages per second, as measured.
    ULONG values[GRAPH_COUNT][HISTORY_POINTS];
    // Each point's memory stall, some task and all tasks waiting, in ten-thousandths of its time.
    USHORT stall[STALL_COUNT][HISTORY_POINTS];
    // Set while the source has no stall to measure (a kernel without pressure information): the
    // strip is not drawn and the readout says why.
    USHORT stallMissing[STALL_COUNT];
    ULONG rawRing[GRAPH_COUNT][HISTORY_POINTS];
    // Who swapped over each point (this machine's only), in the slots of the raw values' ring.
    SwapUserList swapUserRing[HISTORY_POINTS];
    // Bit m of a point: measured series m (the graphs, then the stall) measured no time over it,
    // so the point has no value of that series: the curve leaves it out and the readout says so.
    USHORT unmeasured[HISTORY_POINTS];
    // Bit m of a point: series m's counter was missing for some of its time, as the source's
    // missing reason tells.
    USHORT missing[HISTORY_POINTS];
    // The local clock times, in seconds since 1970, at which each point's span began and ended.
    ULONG spanStart[HISTORY_POINTS];
    ULONG spanEnd[HISTORY_POINTS];
    USHORT fillPos;
    USHORT ringPos;
    USHORT historyFull;
    // The values of the interval that AdvanceHistory appends next: pages per second, and the
    // stall's share of its time.
    ULONG intervalValue[GRAPH_COUNT];
    USHORT intervalStall[STALL_COUNT];
    USHORT intervalUnmeasured;
    USHORT intervalMissing;
    // Taken by the AdvanceHistory that appends it, which leaves none for the next.
    SwapUserList intervalSwapUsers;
    USHORT averageWindow;
    // Pages per second of one unit of the points' height: 1, or the power of ten that brings an
    // automatic maximum beyond 65000 within the plot's units.
    ULONG curveUnit = 1;
    // Set once a moving average above the report limit has been reported, until one at or
    // below it comes: one report per run.
    USHORT averageReported[GRAPH_COUNT];
    // The first report made since the window last took one; those made meanwhile would only be
    // absorbed by its box.
    AverageReport averageReport;
    // The information segment the clock times come from.
    SEL timeSeg;
};

// One interval's values as measured: pages per second of each graph, the stall's share of its
// time, and the span of time it stands for, in seconds since 1970 (UTC).
struct MeasuredPoint {
    ULONG values[GRAPH_COUNT];
    USHORT stall[STALL_COUNT];
    // Bit m: measured series m (the graphs, then the stall) measured no time over the point (its
    // counter was missing or not a count, or it started anew): its value is not 0 but unknown.
    USHORT unmeasured;
    // Bit m: series m's counter was missing or not a count for some of the point's time.
    USHORT missing;
    ULONG startUtc;
    ULONG endUtc;
    // Who swapped over the point; none where nothing swapped or a node is watched.
    SwapUserList swapUsers;
};

// Number of points of every graph's polyline as drawn and erased.
inline LONG CurvePointCount(const GraphHistory& history) {
    return history.historyFull ? HISTORY_POINTS : history.fillPos;
}
// The position the last point was written to; meaningful once a point exists.
inline USHORT NewestPosition(const GraphHistory& history) {
    return history.historyFull ? USHORT(HISTORY_POINTS - 1) : USHORT(history.fillPos - 1);
}
// The raw interval value behind the point at position, which the moving average smoothed.
ULONG RawValueAt(const GraphHistory& history, int graph, USHORT position);
// Who swapped over the point at position.
const SwapUserList& SwapUsersAt(const GraphHistory& history, USHORT position);
// A time in seconds since 1970 (UTC) on the local clock, with the local offset of this moment.
ULONG LocalClockSeconds(const GraphHistory& history, ULONG utc);

void CreateHistory(GraphHistory& history);
void DeriveAverageWindow(GraphHistory& history, const SettingsState& settings);
void ResetHistory(GraphHistory& history);
// A moving average above the report limit is left in history.averageReport for the window.
void AdvanceHistory(GraphHistory& history);
// Gives the point just appended the span of time it stands for.
void StampNewestPoint(GraphHistory& history, ULONG start, ULONG end);
// Appends the point as AdvanceHistory appends an interval's values, and stamps it with its span
// on the local clock.
void AppendPoint(GraphHistory& history, const MeasuredPoint& point);
// Whether the point at position measured measured series m (a graph, or GRAPH_COUNT + a stall).
inline bool PointMeasured(const GraphHistory& history, int m, LONG position) {
    return (history.unmeasured[position] & (1u << m)) == 0;
}
// Whether series m's counter was missing for some of the point's time.
inline bool PointMissing(const GraphHistory& history, int m, LONG position) {
    return (history.missing[position] & (1u << m)) != 0;
}
// The largest value of the points in view, of the graphs shown; 0 while there are none.
ULONG LargestInView(const GraphHistory& history, const SettingsState& settings);
// Draws the points' heights anew in units of unit pages per second (not 0).
void SetCurveUnit(GraphHistory& history, ULONG unit);

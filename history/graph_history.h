// The graphs' data: 101-point polylines that fill and then scroll, rings of raw interval values
// for the moving average, and the smoothing in force.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"
#include "settings/options.h"

inline constexpr int HISTORY_POINTS = 101;

inline constexpr USHORT SmoothingSeconds[5] = {0, 15, 30, 60, 0xFFFF};
inline constexpr USHORT AVERAGE_EXPONENTIAL = 0xFFFF;

// A point's drawn height is its value cut here: far above any Y maximum (at most 65000), so
// the part of a segment inside the plot is the one the true value gives, while page and
// device coordinates stay far from overflowing.
inline constexpr LONG CURVE_CEILING = LONG(1) << 30;

struct GraphHistory {
    // The polylines as drawn: x is the position, y the value cut at CURVE_CEILING.
    POINTL points[GRAPH_COUNT][HISTORY_POINTS];
    // Each point's value in pages per second, as measured.
    ULONG values[GRAPH_COUNT][HISTORY_POINTS];
    ULONG rawRing[GRAPH_COUNT][HISTORY_POINTS];
    // The local clock times, in seconds since 1970, at which each point's span began and ended.
    ULONG spanStart[HISTORY_POINTS];
    ULONG spanEnd[HISTORY_POINTS];
    USHORT fillPos;
    USHORT ringPos;
    USHORT historyFull;
    // The value, in pages per second, of the interval that AdvanceHistory appends next.
    ULONG intervalValue[GRAPH_COUNT];
    USHORT averageWindow;
    // Set once a moving average above the report limit has been reported, until one at or
    // below it comes: one report per run.
    USHORT averageReported[GRAPH_COUNT];
    // The information segment the clock times come from.
    SEL timeSeg;
};

extern GraphHistory history;

// Number of points of every graph's polyline as drawn and erased.
inline LONG CurvePointCount() {
    return history.historyFull ? HISTORY_POINTS : history.fillPos;
}
// The position the last point was written to; meaningful once a point exists.
inline USHORT NewestPosition() {
    return history.historyFull ? USHORT(HISTORY_POINTS - 1) : USHORT(history.fillPos - 1);
}
// The raw interval value behind the point at position, which the moving average smoothed.
ULONG RawValueAt(int graph, USHORT position);
// A time in seconds since 1970 (UTC) on the local clock, with the local offset of this moment.
ULONG LocalClockSeconds(ULONG utc);

void CreateHistory();
void DeriveAverageWindow();
void ResetHistory();
void AdvanceHistory();
// Gives the point just appended the span of time it stands for.
void StampNewestPoint(ULONG start, ULONG end);

// The two graphs' data: 101-point polylines that fill and then scroll, rings of raw interval
// averages for the moving average, and the state of the interval in progress.
#pragma once

#include "platform/pmtypes.h"
#include "settings/options.h"

inline constexpr int HISTORY_POINTS = 101;

inline constexpr USHORT SmoothingSeconds[5] = {0, 15, 30, 60, 0xFFFF};
inline constexpr USHORT AVERAGE_EXPONENTIAL = 0xFFFF;

struct GraphHistory {
    POINTL points[GRAPH_COUNT][HISTORY_POINTS];
    USHORT rawRing[GRAPH_COUNT][HISTORY_POINTS];
    USHORT fillPos;
    USHORT ringPos;
    USHORT historyFull;
    USHORT intervalAccum[GRAPH_COUNT];
    USHORT tickCount;
    USHORT lastElapsedSeconds;
    USHORT averageWindow;
};

extern GraphHistory history;

// Number of points of every graph's polyline as drawn and erased.
inline LONG CurvePointCount() {
    return history.historyFull ? HISTORY_POINTS : history.fillPos;
}

void CreateHistory();
void DeriveAverageWindow();
void SyncElapsedSeconds();
void ResetHistory();
void RestartInterval();
void AdvanceHistory();

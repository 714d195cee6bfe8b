// SPDX-License-Identifier: MIT
// Plot geometry: the scale (the Y maximum, fixed or following the points in view), page units
// chosen so the plot is 100 units wide and as many units high as the scale's top, margins for
// title and labels, the presentation space all plot drawing goes through and the region that
// clips curves and grids.
#pragma once

#include <cstdint>

#include "history/graph_history.h"
#include "platform/pmtypes.h"
#include "settings/options.h"
#include "shell/window_state.h"

// Label column of an automatic maximum: six characters and the margins, as for 65000.
inline constexpr int GRID_PATH_POINTS = 20;
using GridPath = POINTL[GRID_PATH_POINTS];

inline constexpr USHORT AUTO_LABEL_DIGITS = 7;
// The plot's height in units at most: a larger maximum counts in units of a power of ten.
inline constexpr uint64_t PLOT_TOP_LIMIT = 65000;

struct PlotLayout {
    RECTL clientRect;
    LONG screenCharWidth;
    LONG screenCharHeight;
    USHORT labelDigits;
    USHORT charWidthUnits;
    USHORT plotLeft;
    USHORT plotBottom;
    USHORT hGridDivisions = 10;
    USHORT labelsSuppressed;
    SIZEL pageSize;
    MATRIXLF plotMatrix;
    LONG graphCharWidth;
    LONG graphCharHeight;
    // The scale: pages per second at the plot's top edge; pages per second of one unit of the
    // plot's height; that height in units. With a fixed maximum the unit is 1 and the height
    // the maximum itself.
    uint64_t axisMax;
    ULONG valueUnit = 1;
    ULONG plotTop;
    // The memory stall strip's height in units: a few pixels, at least one unit.
    ULONG stripHeight;
    // The share each of the strip's first stripDrawnCount cells was last drawn with, by its
    // place in the plot; 0 cells while the strip has not been drawn since it was last covered.
    USHORT stripDrawn[HISTORY_POINTS];
    LONG stripDrawnCount;
};

// Back to the state before the first layout (no presentation space, 10 divisions).
void ResetPlotLayout(PlotLayout& layout, HPS& GraphPS, HRGN& ClipRegion);

void LayoutPlot(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                GraphHistory& history, SettingsState& settings, const WindowState& window,
                HRGN& region);
// Whether the automatic maximum, as the points in view now ask for it, differs from the scale
// laid out: the next interval then lays the plot out anew instead of drawing on.
bool ScaleOutOfDate(PlotLayout& layout, GraphHistory& history, SettingsState& settings);
// Replaces region by one covering, in device pixels, the client's lower-left corner up to and
// including the plot's upper-right corner. Does nothing while no GraphPS exists.
void BuildClipRegion(PlotLayout& layout, HPS& GraphPS, HRGN& region);
// The history position whose x lies nearest device column x, or -1 when the device point
// (x, y), origin at the client's lower-left corner, lies outside the plot.
LONG PlotPositionAt(PlotLayout& layout, LONG x, LONG y);
// graphCharWidth and graphCharHeight from GraphPS's font, in page units; start-up reads them
// once more after its first layout. Does nothing while no GraphPS exists.
void QueryGraphFontMetrics(PlotLayout& layout, HPS& GraphPS);

// Plot geometry: page units chosen so the plot is 100 units wide and yAxisMax units high,
// margins for title and labels, the presentation space all plot drawing goes through and the
// region that clips curves and grids.
#pragma once

#include "platform/pmtypes.h"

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
};

extern PlotLayout layout;
extern HPS GraphPS;
extern HRGN ClipRegion;

// Back to the state before the first layout (no presentation space, 10 divisions).
void ResetPlotLayout();

void LayoutPlot(HRGN& region);
// Replaces region by one covering, in device pixels, the client's lower-left corner up to and
// including the plot's upper-right corner. Does nothing while no GraphPS exists.
void BuildClipRegion(HRGN& region);
// The history position whose x lies nearest device column x, or -1 when the device point
// (x, y), origin at the client's lower-left corner, lies outside the plot.
LONG PlotPositionAt(LONG x, LONG y);
// graphCharWidth and graphCharHeight from GraphPS's font, in page units; start-up reads them
// once more after its first layout. Does nothing while no GraphPS exists.
void QueryGraphFontMetrics();

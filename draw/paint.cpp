#include "draw/paint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "shell/window_state.h"

namespace {

constexpr LONG PLOT_WIDTH = 100;
constexpr LONG MATRIX_ELEMENTS = 9;
// Units the title stands left of the centre of what the page leaves beside it.
constexpr LONG TITLE_SHIFT = 3;
// A label is at most 6 characters (yAxisMax 65000 gives labelDigits 7).
constexpr int LABEL_BUFFER = 16;

void SetTranslation(LONG x, LONG y) {
    layout.plotMatrix.lM31 = x;
    layout.plotMatrix.lM32 = y;
    GpiSetModelTransformMatrix(GraphPS, MATRIX_ELEMENTS, &layout.plotMatrix, TRANSFORM_REPLACE);
}

void SelectClip(HRGN region) {
    HRGN previous = 0;
    GpiSetClipRegion(GraphPS, region, &previous);
}

void DrawBox(POINTL corner, POINTL opposite) {
    GpiSetCurrentPosition(GraphPS, &corner);
    GpiBox(GraphPS, DRO_OUTLINE, &opposite, 0, 0);
}

// In model coordinates; each grid is one polyline from the plot's lower-left corner.
void DrawGrids() {
    const POINTL origin{0, 0};
    const USHORT flags = settings.options.displayFlags;
    if (flags & DF_VERT_GRID) {
        GpiSetCurrentPosition(GraphPS, &origin);
        GpiPolyLine(GraphPS, VGRID_DRAWN_POINTS, vGridPath);
    }
    if (flags & DF_HORZ_GRID) {
        GpiSetCurrentPosition(GraphPS, &origin);
        GpiPolyLine(GraphPS, 2 * LONG(layout.hGridDivisions), hGridPath);
    }
}

// Erasing and drawing use exactly the same calls, so an erase covers every pixel of a draw.
void TraceCurve(int graph, LONG count) {
    GpiSetCurrentPosition(GraphPS, &history.points[graph][0]);
    GpiPolyLine(GraphPS, count, history.points[graph]);
}

void DrawCurves(LONG count) {
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        GpiSetColor(GraphPS, settings.graphColorValue[g]);
        TraceCurve(g, count);
    }
}

void DrawTitle() {
    const LONG count = window.TitleLength;
    const LONG pageWidth = LONG(layout.plotLeft) + layout.charWidthUnits + PLOT_WIDTH;
    // A page too narrow for the title and its margin would centre it left of the page: it then
    // starts at the page's left edge and the client's edge cuts what does not fit.
    const int64_t spare = pageWidth - int64_t(layout.graphCharWidth) * count;
    const LONG x = LONG(std::max<int64_t>(spare / 2 - TITLE_SHIFT, 0));
    const LONG halfHeight = (layout.graphCharHeight + 1) / 2;
    // The baseline stands at least one unit above the plot's top edge.
    const LONG y =
        LONG(layout.plotBottom) + settings.options.yAxisMax + std::max<LONG>(halfHeight, 1);
    const POINTL at{x, y};
    GpiCharStringAt(GraphPS, &at, count, window.TitleText);
}

// Each label is centred on its height: baseline half a character below it.
void DrawLabels() {
    const int width = std::clamp(int(layout.labelDigits) - 1, 0, LABEL_BUFFER - 1);
    const ULONG top = settings.options.yAxisMax;
    ULONG step = top / layout.hGridDivisions;
    if (step == 0) {
        step = 1;
    }
    POINTL at{layout.graphCharWidth / 2, LONG(layout.plotBottom) - layout.graphCharHeight / 2};
    char text[LABEL_BUFFER];
    for (ULONG value = 0; value <= top; value += step) {
        std::snprintf(text, sizeof text, "%*lu", width, static_cast<unsigned long>(value));
        GpiCharStringAt(GraphPS, &at, width, text);
        at.y += LONG(step);
    }
}

}  // namespace

void PaintClient(HRGN region) {
    const OptionsRecord& options = settings.options;

    // Page coordinates for everything outside the plot.
    SetTranslation(0, 0);
    SelectClip(0);
    WinFillRect(GraphPS, &layout.clientRect, settings.backgroundColorValue);
    GpiSetColor(GraphPS, settings.titleColorValue);
    if (!(options.displayFlags & DF_HIDE_LABELS) && !layout.labelsSuppressed) {
        DrawTitle();
        DrawLabels();
    }
    GpiSetLineType(GraphPS, LINETYPE_DEFAULT);
    DrawBox({layout.plotLeft, layout.plotBottom},
            {LONG(layout.plotLeft) + PLOT_WIDTH, LONG(layout.plotBottom) + options.yAxisMax});

    // Model coordinates, clipped to the plot, for grids and curves.
    SelectClip(region);
    SetTranslation(layout.plotLeft, layout.plotBottom);
    DrawGrids();
    DrawCurves(CurvePointCount());
}

void EraseGraphs() {
    GpiSetColor(GraphPS, settings.backgroundColorValue);
    const LONG count = CurvePointCount();
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        TraceCurve(g, count);
    }
}

void DrawGraphs() {
    if (history.historyFull) {
        // The scrolled curves no longer cover the grid and box pixels the erase cleared.
        GpiSetColor(GraphPS, settings.titleColorValue);
        DrawGrids();
        DrawBox({0, 0}, {PLOT_WIDTH, settings.options.yAxisMax});
    }
    DrawCurves(CurvePointCount());
}

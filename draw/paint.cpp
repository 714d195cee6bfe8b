// SPDX-License-Identifier: MIT
#include "draw/paint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "draw/scale_step.h"
#include "history/graph_history.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "shell/window_state.h"

namespace {

constexpr LONG PLOT_WIDTH = 100;
// The strip's own colour, beside the six of the colour table: magenta.
constexpr ULONG STALL_STRIP_RGB = 0xFF00FF;
constexpr LONG MATRIX_ELEMENTS = 9;
// Units the title stands left of the centre of what the page leaves beside it.
constexpr LONG TITLE_SHIFT = 3;
// A label is at most 6 characters (yAxisMax 65000 gives labelDigits 7, as an automatic maximum
// has).
constexpr int LABEL_BUFFER = 16;

void SetTranslation(PlotLayout& layout, HPS& GraphPS, LONG x, LONG y) {
    layout.plotMatrix.lM31 = x;
    layout.plotMatrix.lM32 = y;
    GpiSetModelTransformMatrix(GraphPS, MATRIX_ELEMENTS, &layout.plotMatrix, TRANSFORM_REPLACE);
}

void SelectClip(HPS& GraphPS, HRGN region) {
    HRGN previous = 0;
    GpiSetClipRegion(GraphPS, region, &previous);
}

void DrawBox(HPS& GraphPS, POINTL corner, POINTL opposite) {
    GpiSetCurrentPosition(GraphPS, &corner);
    GpiBox(GraphPS, DRO_OUTLINE, &opposite, 0, 0);
}

// In model coordinates; each grid is one polyline from the plot's lower-left corner.
void DrawGrids(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
               SettingsState& settings) {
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

// Erasing and drawing use exactly the same calls, so an erase covers every pixel of a draw. A
// point the graph did not measure has no value to join: the curve breaks around it, one
// polyline for each run of measured points.
void TraceCurve(GraphHistory& history, HPS& GraphPS, int graph, LONG count) {
    const POINTL* points = history.points[graph];
    LONG start = 0;
    while (start < count) {
        if (!PointMeasured(history, graph, start)) {
            ++start;
            continue;
        }
        LONG end = start + 1;
        while (end < count && PointMeasured(history, graph, end)) {
            ++end;
        }
        GpiSetCurrentPosition(GraphPS, &points[start]);
        GpiPolyLine(GraphPS, end - start, &points[start]);
        start = end;
    }
}

void DrawCurves(GraphHistory& history, HPS& GraphPS, SettingsState& settings, LONG count) {
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (SeriesShown(settings, g)) {
            GpiSetColor(GraphPS, settings.graphColorValue[g]);
            TraceCurve(history, GraphPS, g, count);
        }
    }
}

// Along the plot's bottom edge one cell per point, from the point before it to the point, shaded
// by the share of the point's time some task waited for memory; the box's edges are drawn again
// over it. Grids under it are covered, in a repaint as in an interval, so both leave the same.
// With keepBlank, a cell at the background's shade that was drawn so before, beside a left
// neighbour at that shade too, is left as it stands: the curves' erase leaves the background
// where they ran, so it holds what drawing it would give. On an idle machine that is every cell.
void DrawStallStrip(PlotLayout& layout, HPS& GraphPS, GraphHistory& history,
                    SettingsState& settings, LONG count, bool keepBlank) {
    if (!SeriesShown(settings, GRAPH_COUNT + STALL_SOME) || history.stallMissing[STALL_SOME] ||
        count == 0) {
        layout.stripDrawnCount = 0;
        return;
    }
    const ULONG background = ULONG(GpiQueryRGBColor(GraphPS, 0, settings.backgroundColorValue));
    USHORT before = 0;
    for (LONG k = 0; k < count; ++k) {
        // A point that measured no stall is left at the background: no share is made up for it.
        const USHORT share =
            PointMeasured(history, GRAPH_COUNT + STALL_SOME, k) ? history.stall[STALL_SOME][k] : 0;
        const bool kept = keepBlank && share == 0 && before == 0 && k < layout.stripDrawnCount &&
                          layout.stripDrawn[k] == 0;
        layout.stripDrawn[k] = share;
        before = share;
        if (kept) {
            continue;
        }
        GpiSetRGBColor(GraphPS, StallShade(background, share));
        const POINTL from{std::max<LONG>(k - 1, 0), 0};
        const POINTL to{k, LONG(layout.stripHeight)};
        GpiSetCurrentPosition(GraphPS, &from);
        GpiBox(GraphPS, DRO_FILL, &to, 0, 0);
    }
    layout.stripDrawnCount = count;
    GpiSetColor(GraphPS, settings.titleColorValue);
    DrawBox(GraphPS, {0, 0}, {PLOT_WIDTH, LONG(layout.plotTop)});
}

void DrawTitle(PlotLayout& layout, HPS& GraphPS, const WindowState& window) {
    const LONG count = window.TitleLength;
    const LONG pageWidth = LONG(layout.plotLeft) + layout.charWidthUnits + PLOT_WIDTH;
    // A page too narrow for the title and its margin would centre it left of the page: it then
    // starts at the page's left edge and the client's edge cuts what does not fit.
    const int64_t spare = pageWidth - int64_t(layout.graphCharWidth) * count;
    const LONG x = LONG(std::max<int64_t>(spare / 2 - TITLE_SHIFT, 0));
    const LONG halfHeight = (layout.graphCharHeight + 1) / 2;
    // The baseline stands at least one unit above the plot's top edge.
    const LONG y = LONG(layout.plotBottom) + LONG(layout.plotTop) + std::max<LONG>(halfHeight, 1);
    const POINTL at{x, y};
    GpiCharStringAt(GraphPS, &at, count, window.TitleText);
}

// Each label is centred on its height: baseline half a character below it. A fixed maximum's
// labels are its divisions in digits; an automatic maximum's are round values, shortened with
// k, M, G where the column is too narrow for their digits.
void DrawLabels(PlotLayout& layout, HPS& GraphPS, SettingsState& settings) {
    const int width = std::clamp(int(layout.labelDigits) - 1, 0, LABEL_BUFFER - 1);
    const uint64_t top = layout.axisMax;
    const bool automatic = (settings.options.displayFlags & DF_AUTO_YMAX) != 0;
    const uint64_t step = std::max<uint64_t>(top / std::max<USHORT>(layout.hGridDivisions, 1), 1);
    const LONG x = layout.graphCharWidth / 2;
    const LONG baselineBelow = layout.graphCharHeight / 2;
    // A label that cannot be made to fit keeps its shortest form, which may be longer.
    char text[LABEL_BUFFER + SCALE_LABEL_SIZE];
    for (uint64_t value = 0; value <= top; value += step) {
        if (automatic) {
            const ScaleLabel label = ScaleLabelText(value, top, width);
            std::snprintf(text, sizeof text, "%*s", width, label.text);
        } else {
            std::snprintf(text, sizeof text, "%*llu", width,
                          static_cast<unsigned long long>(value));
        }
        const POINTL at{x,
                        LONG(layout.plotBottom) + LONG(value / layout.valueUnit) - baselineBelow};
        GpiCharStringAt(GraphPS, &at, width, text);
    }
}

}  // namespace

ULONG ShadeToward(ULONG background, ULONG target, USHORT share) {
    ULONG shade = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const ULONG from = (background >> shift) & 0xFF;
        const ULONG to = (target >> shift) & 0xFF;
        const LONG mixed = LONG(from) + (LONG(to) - LONG(from)) * LONG(share) / LONG(STALL_WHOLE);
        shade |= ULONG(mixed) << shift;
    }
    return shade;
}

ULONG StallShade(ULONG background, USHORT share) {
    return ShadeToward(background, STALL_STRIP_RGB, share);
}

void PaintClient(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                 GraphHistory& history, SettingsState& settings, const WindowState& window,
                 HRGN region) {
    const OptionsRecord& options = settings.options;

    // Page coordinates for everything outside the plot.
    SetTranslation(layout, GraphPS, 0, 0);
    SelectClip(GraphPS, 0);
    WinFillRect(GraphPS, &layout.clientRect, settings.backgroundColorValue);
    GpiSetColor(GraphPS, settings.titleColorValue);
    if (!(options.displayFlags & DF_HIDE_LABELS) && !layout.labelsSuppressed) {
        DrawTitle(layout, GraphPS, window);
        DrawLabels(layout, GraphPS, settings);
    }
    GpiSetLineType(GraphPS, LINETYPE_DEFAULT);
    DrawBox(GraphPS, {layout.plotLeft, layout.plotBottom},
            {LONG(layout.plotLeft) + PLOT_WIDTH, LONG(layout.plotBottom) + LONG(layout.plotTop)});

    // Model coordinates, clipped to the plot, for grids and curves.
    SelectClip(GraphPS, region);
    SetTranslation(layout, GraphPS, layout.plotLeft, layout.plotBottom);
    DrawGrids(layout, GraphPS, hGridPath, vGridPath, settings);
    DrawStallStrip(layout, GraphPS, history, settings, CurvePointCount(history), false);
    DrawCurves(history, GraphPS, settings, CurvePointCount(history));
}

void EraseGraphs(HPS& GraphPS, GraphHistory& history, SettingsState& settings) {
    GpiSetColor(GraphPS, settings.backgroundColorValue);
    const LONG count = CurvePointCount(history);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        if (SeriesShown(settings, g)) {
            TraceCurve(history, GraphPS, g, count);
        }
    }
}

void DrawGraphs(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                GraphHistory& history, SettingsState& settings) {
    const bool grids = (settings.options.displayFlags & (DF_HORZ_GRID | DF_VERT_GRID)) != 0;
    if (history.historyFull) {
        // The scrolled curves no longer cover the grid and box pixels the erase cleared.
        GpiSetColor(GraphPS, settings.titleColorValue);
        DrawGrids(layout, GraphPS, hGridPath, vGridPath, settings);
        DrawBox(GraphPS, {0, 0}, {PLOT_WIDTH, LONG(layout.plotTop)});
    }
    // Grids drawn again over the strip leave no cell as it stood.
    DrawStallStrip(layout, GraphPS, history, settings, CurvePointCount(history),
                   !(history.historyFull && grids));
    DrawCurves(history, GraphPS, settings, CurvePointCount(history));
}

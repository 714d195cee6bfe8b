// SPDX-License-Identifier: MIT
#include "draw/plot_layout.h"

#include <algorithm>
#include <cstdint>

#include "draw/grid_path.h"
#include "draw/scale_step.h"
#include "history/graph_history.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "shell/window_state.h"

namespace {

// One page unit per history position, x = 0..100.
constexpr uint64_t PLOT_WIDTH = 100;
// Scales are carried in thousandths of a pixel per page unit.
constexpr uint64_t SCALE_ONE = 1000;
constexpr ULONG GRAPH_PS_OPTIONS = GPIA_ASSOC | GPIT_MICRO | PU_ARBITRARY;
constexpr LONG MATRIX_ELEMENTS = 9;
// How tall the memory stall strip stands, where one unit is not taller.
constexpr uint64_t STRIP_PIXELS = 5;

struct DivisionRow {
    uint64_t minHeightInChars;
    USHORT divisions;
};

// The first row whose height the client reaches decides; below the last one labels do not fit.
constexpr DivisionRow DIVISION_ROWS[] = {{14, 10}, {9, 5}, {8, 4}, {6, 2}};

// Margins are 16-bit page units; a scale of a few thousandths of a pixel could ask for more.
USHORT Saturate16(uint64_t value) {
    return USHORT(std::min<uint64_t>(value, 0xFFFF));
}

uint64_t NonNegative(LONG value) {
    return uint64_t(std::max<LONG>(value, 0));
}

USHORT DecimalDigits(USHORT value) {
    USHORT digits = 0;
    while (value != 0) {
        value /= 10;
        ++digits;
    }
    return digits;
}

void SetUnitMargins(PlotLayout& layout) {
    layout.plotLeft = 1;
    layout.charWidthUnits = 1;
    layout.plotBottom = 1;
}

void LayoutHorizontal(PlotLayout& layout, uint64_t width, uint64_t charWidth) {
    const uint64_t labelColumn = layout.labelDigits * charWidth;
    // A client no wider than the label column leaves the plot no width: it is laid out as a
    // zero scale, never from a wrapped difference.
    const uint64_t xScale =
        width > labelColumn ? (width - labelColumn) * SCALE_ONE / PLOT_WIDTH : 0;
    if (xScale == 0) {
        layout.charWidthUnits = 1;
        layout.plotLeft = 1;
        return;
    }
    layout.charWidthUnits = std::max<USHORT>(Saturate16(charWidth * SCALE_ONE / xScale), 1);
    layout.plotLeft = Saturate16(labelColumn * SCALE_ONE / xScale + 1);
}

void LayoutVertical(PlotLayout& layout, uint64_t height, uint64_t charHeight, ULONG plotTop) {
    const uint64_t margins = 4 * charHeight;
    // The scale is kept whole rather than cut to 16 bits, where the low bits would give an
    // arbitrary, much larger margin. For a tiny plotTop in a tall client two character heights
    // are then less than one unit; the margin stays at one unit, as for the zero scale, because
    // with none the title would stand on the page's top edge and the 0 label be cut in half. A
    // client shorter than its margins gets the zero scale; its labels are suppressed anyway.
    const uint64_t yScale = height > margins ? (height - margins) * SCALE_ONE / plotTop : 0;
    const uint64_t bottom = yScale == 0 ? 1 : charHeight * 2 * SCALE_ONE / yScale;
    layout.plotBottom = bottom == 0 ? 1 : Saturate16(bottom);
}

void ChooseDivisions(PlotLayout& layout, uint64_t height, uint64_t charHeight) {
    layout.labelsSuppressed = 0;
    for (const DivisionRow& row : DIVISION_ROWS) {
        if (height >= row.minHeightInChars * charHeight) {
            layout.hGridDivisions = row.divisions;
            return;
        }
    }
    layout.labelsSuppressed = 1;
    SetUnitMargins(layout);
}

bool AutomaticMaximum(SettingsState& settings) {
    return (settings.options.displayFlags & DF_AUTO_YMAX) != 0;
}

uint64_t WantedAxisMax(GraphHistory& history, SettingsState& settings) {
    return AutomaticMaximum(settings) ? AutoAxisMax(LargestInView(history, settings))
                                      : settings.options.yAxisMax;
}

// The plot stays PLOT_TOP_LIMIT units high at most: an automatic maximum beyond it is counted
// in units of a power of ten, which divides it, since it is one of 1, 2 or 5 times one.
void ChooseScale(PlotLayout& layout, GraphHistory& history, SettingsState& settings) {
    layout.axisMax = WantedAxisMax(history, settings);
    uint64_t unit = 1;
    while (layout.axisMax / unit > PLOT_TOP_LIMIT) {
        unit *= 10;
    }
    layout.valueUnit = ULONG(unit);
    layout.plotTop = ULONG(layout.axisMax / unit);
    SetCurveUnit(history, layout.valueUnit);
}

// With an automatic maximum the horizontal grid falls on the labels, whose step keeps them
// round and in their column.
void MatchDivisionsToLabels(PlotLayout& layout, SettingsState& settings) {
    if (!AutomaticMaximum(settings) || layout.labelsSuppressed) {
        return;
    }
    const uint64_t step = LabelStep(layout.axisMax, layout.hGridDivisions, layout.labelDigits - 1);
    layout.hGridDivisions = USHORT(layout.axisMax / step);
}

}  // namespace

void ResetPlotLayout(PlotLayout& layout, HPS& GraphPS, HRGN& ClipRegion) {
    layout = PlotLayout{};
    GraphPS = 0;
    ClipRegion = 0;
}

bool ScaleOutOfDate(PlotLayout& layout, GraphHistory& history, SettingsState& settings) {
    return AutomaticMaximum(settings) && WantedAxisMax(history, settings) != layout.axisMax;
}

void LayoutPlot(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                GraphHistory& history, SettingsState& settings, const WindowState& window,
                HRGN& region) {
    const OptionsRecord& options = settings.options;
    ChooseScale(layout, history, settings);
    if (options.displayFlags & DF_HIDE_LABELS) {
        SetUnitMargins(layout);
    } else {
        const uint64_t width = NonNegative(layout.clientRect.xRight);
        const uint64_t height = NonNegative(layout.clientRect.yTop);
        const uint64_t charWidth = NonNegative(layout.screenCharWidth);
        const uint64_t charHeight = NonNegative(layout.screenCharHeight);
        layout.labelDigits = AutomaticMaximum(settings)
                                 ? AUTO_LABEL_DIGITS
                                 : USHORT(DecimalDigits(options.yAxisMax) + 2);
        LayoutHorizontal(layout, width, charWidth);
        LayoutVertical(layout, height, charHeight, layout.plotTop);
        ChooseDivisions(layout, height, charHeight);
        MatchDivisionsToLabels(layout, settings);
    }

    if (GraphPS != 0) {
        HRGN previous = 0;
        GpiSetClipRegion(GraphPS, 0, &previous);
        if (region != 0) {
            GpiDestroyRegion(GraphPS, region);
        }
        region = 0;
        GpiDestroyPS(GraphPS);
    }

    layout.pageSize.cx = LONG(layout.plotLeft) + layout.charWidthUnits + LONG(PLOT_WIDTH);
    layout.pageSize.cy = 2 * LONG(layout.plotBottom) + LONG(layout.plotTop) + 1;
    layout.stripHeight = std::max<ULONG>(ULONG(STRIP_PIXELS * uint64_t(layout.pageSize.cy) /
                                               std::max<LONG>(layout.clientRect.yTop, 1)),
                                         1);

    GraphPS = GpiCreatePS(window.hab, window.ClientDC, &layout.pageSize, GRAPH_PS_OPTIONS);
    GpiSetPageViewport(GraphPS, &layout.clientRect);
    // Curves above the scale run along the plot's top edge, where the clip region ends.
    GpiSetClipCeiling(GraphPS, TRUE);

    if (options.displayFlags & DF_HORZ_GRID) {
        BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);
    }
    if (options.displayFlags & DF_VERT_GRID) {
        BuildGridPath(layout, hGridPath, vGridPath, GridKind::VERTICAL);
    }

    // The new space's model transform is still the identity, so these are page units.
    QueryGraphFontMetrics(layout, GraphPS);

    layout.plotMatrix.lM31 = layout.plotLeft;
    layout.plotMatrix.lM32 = layout.plotBottom;
    GpiSetModelTransformMatrix(GraphPS, MATRIX_ELEMENTS, &layout.plotMatrix, TRANSFORM_REPLACE);

    BuildClipRegion(layout, GraphPS, region);
    WinInvalidateRect(window.hwndClient, nullptr, FALSE);
}

void BuildClipRegion(PlotLayout& layout, HPS& GraphPS, HRGN& region) {
    if (GraphPS == 0) {
        return;
    }
    POINTL corners[2] = {
        {0, 0},
        {LONG(layout.plotLeft) + LONG(PLOT_WIDTH), LONG(layout.plotBottom) + LONG(layout.plotTop)},
    };
    GpiConvert(GraphPS, CVTC_PAGE, CVTC_DEVICE, 2, corners);
    // Region rectangles exclude their right and top bounds; the plot's edges, where the box
    // lines lie, belong inside.
    const RECTL rect{corners[0].x, corners[0].y, corners[1].x + 1, corners[1].y + 1};
    if (region != 0) {
        GpiDestroyRegion(GraphPS, region);
    }
    region = GpiCreateRegion(GraphPS, 1, &rect);
}

void QueryGraphFontMetrics(PlotLayout& layout, HPS& GraphPS) {
    if (GraphPS == 0) {
        return;
    }
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(GraphPS, LONG(sizeof metrics), &metrics);
    layout.graphCharHeight = metrics.lMaxBaselineExt;
    layout.graphCharWidth = metrics.lAveCharWidth;
}

// The page maps linearly onto the client, page 0 at device 0; positions are rounded to the
// nearest, as the drawing rounds its points.
LONG PlotPositionAt(PlotLayout& layout, LONG x, LONG y) {
    const int64_t width = layout.clientRect.xRight;
    const int64_t height = layout.clientRect.yTop;
    const int64_t pageWidth = layout.pageSize.cx;
    const int64_t pageHeight = layout.pageSize.cy;
    if (width <= 0 || height <= 0 || pageWidth <= 0 || pageHeight <= 0 || x < 0 || y < 0) {
        return -1;
    }
    const auto deviceY = [&](int64_t pageY) {
        return (2 * pageY * height + pageHeight) / (2 * pageHeight);
    };
    const int64_t bottom = layout.plotBottom;
    if (y < deviceY(bottom) || y > deviceY(bottom + layout.plotTop)) {
        return -1;
    }
    // Twice the page x of column x, less twice the plot's left edge, rounded.
    const int64_t twice = 2 * x * pageWidth - 2 * int64_t(layout.plotLeft) * width + width;
    if (twice < 0) {
        return -1;
    }
    const int64_t position = twice / (2 * width);
    return position <= int64_t(PLOT_WIDTH) ? LONG(position) : -1;
}

// SPDX-License-Identifier: MIT
#include "draw/grid_path.h"

#include <algorithm>
#include <iterator>

#include "draw/plot_layout.h"

namespace {

constexpr LONG PLOT_RIGHT = 100;
constexpr LONG VGRID_SPACING = 10;
// Two points per division; the path array bounds the divisions.
constexpr USHORT MAX_H_DIVISIONS = GRID_PATH_POINTS / 2;

// Up the left edge to the first line, across, up the right edge to the next, back, ...: every
// connecting run lies on the plot's edge, so the whole grid is one polyline from (0, 0).
void BuildHorizontal(PlotLayout& layout, GridPath& hGridPath, ULONG plotTop) {
    USHORT divisions = std::clamp<USHORT>(layout.hGridDivisions, 1, MAX_H_DIVISIONS);
    // The lines must fall on whole units: the largest divisor of plotTop not above the count.
    while (plotTop % divisions != 0) {
        --divisions;
    }
    layout.hGridDivisions = divisions;
    const LONG step = LONG(plotTop / divisions);
    hGridPath[0] = {0, step};
    for (int i = 1; i < 2 * divisions; ++i) {
        const LONG x = ((i - 1) / 2) % 2 == 0 ? PLOT_RIGHT : 0;
        hGridPath[i] = {x, (i / 2 + 1) * step};
    }
}

// Along the bottom edge to x = 10, up, along the top edge to 20, down, ...
void BuildVertical(GridPath& vGridPath, ULONG plotTop) {
    vGridPath[0] = {VGRID_SPACING, 0};
    for (int i = 1; i < GRID_PATH_POINTS; ++i) {
        const LONG y = ((i - 1) / 2) % 2 == 0 ? LONG(plotTop) : 0;
        vGridPath[i] = {VGRID_SPACING * (i / 2 + 1), y};
    }
}

}  // namespace

void ResetGridPaths(GridPath& hGridPath, GridPath& vGridPath) {
    std::fill(std::begin(hGridPath), std::end(hGridPath), POINTL{0, 0});
    std::fill(std::begin(vGridPath), std::end(vGridPath), POINTL{0, 0});
}

void BuildGridPath(PlotLayout& layout, GridPath& hGridPath, GridPath& vGridPath, GridKind kind) {
    if (kind == GridKind::VERTICAL) {
        BuildVertical(vGridPath, layout.plotTop);
    } else {
        BuildHorizontal(layout, hGridPath, layout.plotTop);
    }
}

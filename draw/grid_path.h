// SPDX-License-Identifier: MIT
// The two optional grids as serpentine polylines in model space, each drawn by one call.
#pragma once

#include "draw/plot_layout.h"
#include "platform/pmtypes.h"

inline constexpr LONG VGRID_DRAWN_POINTS = 18;

void ResetGridPaths(GridPath& hGridPath, GridPath& vGridPath);
// kind IDM_VERT_GRID builds vGridPath; any other value builds hGridPath.
void BuildGridPath(PlotLayout& layout, GridPath& hGridPath, GridPath& vGridPath, USHORT kind);

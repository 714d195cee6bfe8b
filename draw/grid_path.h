// SPDX-License-Identifier: MIT
// The two optional grids as serpentine polylines in model space, each drawn by one call.
#pragma once

#include "draw/plot_layout.h"
#include "platform/pmtypes.h"

inline constexpr LONG VGRID_DRAWN_POINTS = 18;

void ResetGridPaths(GridPath& hGridPath, GridPath& vGridPath);
enum class GridKind { HORIZONTAL, VERTICAL };

// Builds the path of that kind, hGridPath or vGridPath, and leaves the other as it is.
void BuildGridPath(PlotLayout& layout, GridPath& hGridPath, GridPath& vGridPath, GridKind kind);

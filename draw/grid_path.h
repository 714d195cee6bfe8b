// SPDX-License-Identifier: MIT
// The two optional grids as serpentine polylines in model space, each drawn by one call.
#pragma once

#include "platform/pmtypes.h"

inline constexpr int GRID_PATH_POINTS = 20;
inline constexpr LONG VGRID_DRAWN_POINTS = 18;

extern POINTL hGridPath[GRID_PATH_POINTS];
extern POINTL vGridPath[GRID_PATH_POINTS];

void ResetGridPaths();
// kind IDM_VERT_GRID builds vGridPath; any other value builds hGridPath.
void BuildGridPath(USHORT kind);

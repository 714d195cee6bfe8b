// SPDX-License-Identifier: MIT
// Full repaint of the client and the per-interval erase and redraw of the curves.
#pragma once

#include "platform/pmtypes.h"

void PaintClient(HRGN region);
void EraseGraphs();
void DrawGraphs();

// SPDX-License-Identifier: MIT
// Full repaint of the client and the per-interval erase and redraw of the curves.
#pragma once

#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmtypes.h"
#include "settings/options.h"
#include "shell/window_state.h"

void PaintClient(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                 GraphHistory& history, SettingsState& settings, const WindowState& window,
                 HRGN region);
void EraseGraphs(HPS& GraphPS, GraphHistory& history, SettingsState& settings);
void DrawGraphs(PlotLayout& layout, HPS& GraphPS, GridPath& hGridPath, GridPath& vGridPath,
                GraphHistory& history, SettingsState& settings);
// The background blended toward target by share ten-thousandths (STALL_WHOLE is all of it),
// channel by channel; 24-bit RGB.
ULONG ShadeToward(ULONG background, ULONG target, USHORT share);
// The stall strip's shade of a share of the time stalled: the background at 0, the strip's own
// colour at STALL_WHOLE.
ULONG StallShade(ULONG background, USHORT share);

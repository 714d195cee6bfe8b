// SPDX-License-Identifier: MIT
// The fleet window's picture: one row per node, worst first (its name, its stall strip over the
// view and its swapping over the newest point), a line for the rows that do not fit, and the
// status line at the bottom.
#pragma once

#include "app/fleet_state.h"
#include "platform/pmtypes.h"

inline constexpr ULONG FLEET_NO_ROW = 0xFFFFFFFF;
// The background, the text, a greyed node's and the selected row's colours, as RGB.
inline constexpr ULONG FLEET_BACKGROUND_RGB = 0xFFFFFF;
inline constexpr ULONG FLEET_TEXT_RGB = 0x000000;
inline constexpr ULONG FLEET_GREY_RGB = 0x9A9A9A;
inline constexpr ULONG FLEET_SELECTED_RGB = 0xD6E2F6;
// The characters of the name column and of the rates' column.
inline constexpr LONG FLEET_NAME_CHARS = 24;
inline constexpr LONG FLEET_RATE_CHARS = 34;

// Client pixels, origin at the lower-left corner: the rows stand from the top down, the status
// line at the bottom and the line of the rest above it.
struct FleetLayout {
    LONG width;
    LONG height;
    LONG rowHeight;
    LONG descender;
    LONG charWidth;
    LONG stripLeft;
    LONG cellWidth;
    LONG rateLeft;
    ULONG rowsShown;
    bool restLine;
};

FleetLayout LayOutFleet(LONG width, LONG height, const FONTMETRICS& font, ULONG nodes);
// The row under client height y, an index into the fleet's order; FLEET_NO_ROW for none.
ULONG FleetRowAt(const FleetLayout& layout, LONG y);
// Draws everything on hps, a presentation space of the client in pixels.
void PaintFleet(HPS hps, const FleetLayout& layout, const FleetState& fleet, const char* status);
// "out 1200/s in 340/s stall 41 %" of one node, as its row and assistive technology tell it.
void FormatFleetRates(const FleetNode& node, char* text, ULONG size);

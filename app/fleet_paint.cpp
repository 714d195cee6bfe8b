// SPDX-License-Identifier: MIT
#include "app/fleet_paint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/paint.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"

namespace {

// Lays out and draws the list of nodes, one row each with a name, a stall strip and the current
// rates. The layout is worked out once from the window size, font and node count, and both
// painting and the lookup of a row from a pointer position read it, so they agree on where rows
// lie. Coordinates grow upward from the bottom edge while rows are numbered from the top. The
// lowest line holds the status, and the line above it sums up the nodes that found no room.
constexpr LONG MARGIN = 4;

// Draws in whatever colour is current and cuts the text at chars characters. The baseline is
// raised by the descender so that low strokes stay inside the row.
void Text(HPS hps, const FleetLayout& layout, LONG x, LONG rowBottom, const char* text,
          LONG chars) {
    const LONG count = std::min<LONG>(LONG(std::strlen(text)), chars);
    const POINTL at{x, rowBottom + layout.descender};
    GpiCharStringAt(hps, &at, count, text);
}

// Leaves its colour set, so callers choose the text colour again after a fill.
void Fill(HPS hps, LONG left, LONG bottom, LONG right, LONG top, ULONG rgb) {
    GpiSetRGBColor(hps, rgb);
    const POINTL from{left, bottom};
    const POINTL to{right, top};
    GpiSetCurrentPosition(hps, &from);
    GpiBox(hps, DRO_FILL, &to, 0, 0);
}

// With a height of 200 and rows of 20, row 0 starts at 180 and row 9 at 0.
LONG RowBottom(const FleetLayout& layout, ULONG row) {
    return layout.height - LONG(row + 1) * layout.rowHeight;
}

// One cell per point as the monitor's strip has, the newest at the right: the background at 0 %,
// the strip's full colour at 100 %, a greyed node's in greys.
void DrawStrip(HPS hps, const FleetLayout& layout, const FleetState& fleet, const FleetNode& node,
               LONG bottom, ULONG background) {
    const bool grey = FleetNodeGrey(node);
    const LONG top = bottom + layout.rowHeight - 2;
    // Until the ring is full the columns at the left stay empty, which keeps the newest point in
    // the last column.
    const LONG firstColumn = HISTORY_POINTS - LONG(fleet.count);
    for (ULONG k = 0; k < fleet.count; ++k) {
        bool measured = false;
        // An unmeasured point comes back as share 0 and is drawn like one without stall, so the
        // flag is not looked at here.
        const USHORT share = FleetStallAt(fleet, node, k, &measured);
        const ULONG shade =
            grey ? ShadeToward(background, FLEET_GREY_RGB, share) : StallShade(background, share);
        const LONG left = layout.stripLeft + (firstColumn + LONG(k)) * layout.cellWidth;
        Fill(hps, left, bottom + 1, left + layout.cellWidth - 1, top, shade);
    }
    GpiSetRGBColor(hps, grey ? FLEET_GREY_RGB : FLEET_TEXT_RGB);
    // The outline lies one pixel outside the cells on either side, so it covers neither the oldest
    // nor the newest point.
    const POINTL corner{layout.stripLeft - 1, bottom};
    const POINTL opposite{layout.stripLeft + HISTORY_POINTS * layout.cellWidth, top + 1};
    GpiSetCurrentPosition(hps, &corner);
    GpiBox(hps, DRO_OUTLINE, &opposite, 0, 0);
}

}  // namespace

FleetLayout LayOutFleet(LONG width, LONG height, const FONTMETRICS& font, ULONG nodes) {
    FleetLayout layout{};
    layout.width = width;
    layout.height = height;
    // The lower bounds here and on charWidth keep later divisions away from zero, whatever the
    // font reports.
    layout.rowHeight = std::max<LONG>(font.lMaxBaselineExt + 2, 4);
    layout.descender = font.lMaxDescender + 1;
    layout.charWidth = std::max<LONG>(font.lAveCharWidth, 1);
    layout.stripLeft = MARGIN + (FLEET_NAME_CHARS + 1) * layout.charWidth;
    const LONG stripRoom = width - layout.stripLeft - MARGIN - FLEET_RATE_CHARS * layout.charWidth;
    // A cell is at least one pixel wide, so in a narrow window the strip keeps all its points and
    // the rates move past the right edge.
    layout.cellWidth = std::max<LONG>(stripRoom / HISTORY_POINTS, 1);
    layout.rateLeft = layout.stripLeft + HISTORY_POINTS * layout.cellWidth + layout.charWidth;
    // The status line always; the line of the rest only where rows are left out.
    const LONG rowsRoom = std::max<LONG>(height / layout.rowHeight - 1, 0);
    // With a height of 200 and rows of 20, nine rows fit above the status line. Nine nodes are all
    // shown; with ten, the line for the rest takes one row and eight are shown.
    if (ULONG(rowsRoom) >= nodes) {
        layout.rowsShown = nodes;
    } else {
        layout.rowsShown = ULONG(std::max<LONG>(rowsRoom - 1, 0));
        layout.restLine = true;
    }
    return layout;
}

ULONG FleetRowAt(const FleetLayout& layout, LONG y) {
    if (y >= layout.height || y < 0) {
        return FLEET_NO_ROW;
    }
    // Inverse of RowBottom: with a height of 200 and rows of 20, y from 199 down to 180 gives row
    // 0 and 179 gives row 1. Positions on the lines below the rows give FLEET_NO_ROW.
    const ULONG row = ULONG((layout.height - 1 - y) / layout.rowHeight);
    return row < layout.rowsShown ? row : FLEET_NO_ROW;
}

void FormatFleetRates(const FleetNode& node, char* text, ULONG size) {
    // Adding half a percent before dividing rounds to the nearest whole percent. This is the mean
    // over the view, while the swap rates beside it belong to the newest point.
    const unsigned stall = (node.viewStall + STALL_WHOLE / 200) / (STALL_WHOLE / 100);
    if (node.swapMeasured) {
        std::snprintf(text, size, "out %u/s in %u/s stall %u %%", node.swapOut, node.swapIn, stall);
    } else {
        // Dashes keep unmeasured rates from being read as zero.
        std::snprintf(text, size, "out -/s in -/s stall %u %%", stall);
    }
}

void PaintFleet(HPS hps, const FleetLayout& layout, const FleetState& fleet, const char* status) {
    const RECTL all{0, 0, layout.width, layout.height};
    Fill(hps, all.xLeft, all.yBottom, all.xRight, all.yTop, FLEET_BACKGROUND_RGB);
    // The layout may have been made for a different number of nodes, so the rows are bounded by
    // the current list as well.
    const ULONG rows = std::min<ULONG>(layout.rowsShown, ULONG(fleet.order.size()));
    for (ULONG r = 0; r < rows; ++r) {
        const FleetNode& node = fleet.nodes[fleet.order[r]];
        const LONG bottom = RowBottom(layout, r);
        ULONG background = FLEET_BACKGROUND_RGB;
        if (r == fleet.selected) {
            background = FLEET_SELECTED_RGB;
            // Filled before the text and strip, which are drawn over it. The strip gets the same
            // background, so its cells without stall blend into the selected row.
            Fill(hps, 0, bottom, layout.width - 1, bottom + layout.rowHeight - 1, background);
        }
        GpiSetRGBColor(hps, FleetNodeGrey(node) ? FLEET_GREY_RGB : FLEET_TEXT_RGB);
        Text(hps, layout, MARGIN, bottom, node.instance, FLEET_NAME_CHARS);
        char rates[64];
        FormatFleetRates(node, rates, sizeof rates);
        GpiSetRGBColor(hps, FleetNodeGrey(node) ? FLEET_GREY_RGB : FLEET_TEXT_RGB);
        Text(hps, layout, layout.rateLeft, bottom, rates, FLEET_RATE_CHARS);
        DrawStrip(hps, layout, fleet, node, bottom, background);
    }
    const LONG textChars = std::max<LONG>((layout.width - 2 * MARGIN) / layout.charWidth, 0);
    GpiSetRGBColor(hps, FLEET_TEXT_RGB);
    if (layout.restLine) {
        char rest[96];
        // Counting starts at the first row not painted, so painted rows and the rest add up to the
        // whole list.
        FormatFleetRest(FleetRestAfter(fleet, rows), rest, sizeof rest);
        Text(hps, layout, MARGIN, layout.rowHeight, rest, textChars);
    }
    Text(hps, layout, MARGIN, 0, status, textChars);
}

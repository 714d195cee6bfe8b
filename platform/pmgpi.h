// SPDX-License-Identifier: MIT
// Graphics operations of the platform layer: presentation spaces with arbitrary page units,
// transforms, clip regions, colours, lines, boxes and text.
#pragma once

#include "platform/pmtypes.h"

HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* pageSize, ULONG options);
BOOL GpiDestroyPS(HPS hps);
// Maps the whole page linearly onto the device rectangle, y up.
BOOL GpiSetPageViewport(HPS hps, const RECTL* viewport);
BOOL GpiQueryFontMetrics(HPS hps, LONG metricsLength, FONTMETRICS* metrics);
// Only translations are drawn: a matrix that scales, shears or projects is refused.
BOOL GpiSetModelTransformMatrix(HPS hps, LONG elements, const MATRIXLF* matrix, LONG options);
BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, POINTL* points);

// Region rectangles are in device pixels; right and top bounds are excluded.
HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects);
BOOL GpiDestroyRegion(HPS hps, HRGN region);
// Selects region (0 for none); the previously selected one is stored in *previous if given.
// Answers RGN_RECT, RGN_NULL for an empty region, RGN_ERROR for one not of this space.
LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* previous);

BOOL GpiSetColor(HPS hps, LONG color);
// A colour beyond the table for what follows: 24-bit RGB, 0xRRGGBB.
BOOL GpiSetRGBColor(HPS hps, ULONG rgb);
// The 24-bit RGB value a colour of the table draws with; -1 for one that is not in the table.
LONG GpiQueryRGBColor(HPS hps, ULONG options, LONG color);
BOOL GpiSetMix(HPS hps, LONG mix);
BOOL GpiSetLineType(HPS hps, LONG lineType);
// While set, what a polyline draws above the selected clip region's top edge runs along that
// edge instead of being cut: a curve above the scale rises to the plot's top row on its own
// line and runs along it for as long as it stays above. Off in a new presentation space.
BOOL GpiSetClipCeiling(HPS hps, BOOL ceiling);
BOOL GpiSetCurrentPosition(HPS hps, const POINTL* point);
BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point);
LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points);
// DRO_OUTLINE draws the rectangle's outline from the current position to the corner, DRO_FILL
// fills it, edges included, in the current colour.
LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound);
// Leaves the current position at the end of the string.
LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text);

// SPDX-License-Identifier: MIT
// Where the boxes that stand beside a window go: outside the window's outer rectangle, on the
// side of its screen with room, stacked when there are several.
#pragma once

#include <QRect>
#include <QSize>
#include <vector>

// The outer rectangles, decorations included, for boxes of those outer sizes beside a window
// whose outer rectangle is frame, on a screen whose available area is available. The boxes
// stand together as a column on the right of the frame, else on its left, else as a row below
// it, else above it: the first side with room for them all. Where no side has room (a maximized
// window) they go against the screen's edge on the side where they cover least of the frame,
// on ties below it, then left, above and right, away from the newest and highest points. They
// are kept on the available area, in line with the frame's top or left edge where there is room;
// boxes larger than the area are moved back onto it, a box wider or taller than the area to its
// left or top edge.
std::vector<QRect> QtBoxesBeside(const QRect& frame, const std::vector<QSize>& boxes,
                                 const QRect& available);

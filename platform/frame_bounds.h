// SPDX-License-Identifier: MIT
// The bounds a frame is kept within, whatever a stored record or the window system asks for: a
// size at which its client and controls can be seen and grabbed, no larger than its screen, and
// a place that leaves a strip along its top edge on some screen.
#pragma once

#include <vector>

#include "platform/pmtypes.h"

// A rectangle of the screen in the old coordinates: origin at the screen's lower-left corner.
struct FrameRect {
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    bool operator==(const FrameRect&) const = default;
};

// The smallest client: the plot's curves and box can be read and the graph grabbed, and with
// the decorations around it the title bar keeps its buttons and the menu bar both pull-downs.
inline constexpr SIZEL FRAME_MIN_CLIENT = {140, 60};

// What stays of a frame on some screen: this much of the strip along its top edge, where the
// title bar is, or the graph of a frame without decorations.
inline constexpr LONG FRAME_GRAB_CX = 64;
inline constexpr LONG FRAME_GRAB_CY = 16;

// The frame's outer rectangle kept within the bounds. decorations: how much wider and taller
// the outer rectangle is than the client; screens: the area each screen leaves to windows (its
// available geometry); wholeScreens: each of those screens whole, in the same order, panels
// included (empty: no panels). The screen the frame is on is the one it overlaps most, or the
// nearest; each dimension is at least the smallest client with its decorations and at most that
// screen's, the screen winning where it is the smaller. A frame that leaves its strip on no
// screen is moved onto its own screen as far as it fits, by the shortest way; one that reaches
// under a panel along an edge of its screen is moved off it, into the available area. The
// lower-left corner stays where the rules allow. Without screens only the smallest size holds.
FrameRect FrameFit(const FrameRect& outer, SIZEL decorations, const std::vector<FrameRect>& screens,
                   const std::vector<FrameRect>& wholeScreens);

// Whether the frame's size is within the bounds on its screen; its place is not looked at.
bool FrameSizeFits(const FrameRect& outer, SIZEL decorations,
                   const std::vector<FrameRect>& screens);

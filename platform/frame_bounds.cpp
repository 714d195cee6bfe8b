// SPDX-License-Identifier: MIT
#include "platform/frame_bounds.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Rectangles come from records and window systems: the arithmetic is wide enough for any of
// them, and a range whose ends cross gives its lower end rather than failing.
int64_t Within(int64_t value, int64_t low, int64_t high) {
    return std::max(low, std::min(value, high));
}

int64_t Overlap(int64_t from, int64_t length, int64_t areaFrom, int64_t areaLength) {
    return std::max<int64_t>(
        0, std::min(from + length, areaFrom + areaLength) - std::max(from, areaFrom));
}

int64_t OverlapArea(const FrameRect& rect, const FrameRect& area) {
    return Overlap(rect.x, rect.cx, area.x, area.cx) * Overlap(rect.y, rect.cy, area.y, area.cy);
}

// How far the rectangle's centre lies outside the area, squared.
int64_t DistanceSquared(const FrameRect& rect, const FrameRect& area) {
    const int64_t centreX = int64_t(rect.x) + rect.cx / 2;
    const int64_t centreY = int64_t(rect.y) + rect.cy / 2;
    const int64_t dx = centreX - Within(centreX, area.x, int64_t(area.x) + area.cx);
    const int64_t dy = centreY - Within(centreY, area.y, int64_t(area.y) + area.cy);
    return dx * dx + dy * dy;
}

// The screen the rectangle overlaps most; where it overlaps none, the nearest. Screens without
// an area count for nothing; nullptr when there is no other.
const FrameRect* ScreenOf(const FrameRect& rect, const std::vector<FrameRect>& screens) {
    const FrameRect* best = nullptr;
    int64_t bestOverlap = 0;
    int64_t bestDistance = 0;
    for (const FrameRect& screen : screens) {
        if (screen.cx <= 0 || screen.cy <= 0) {
            continue;
        }
        const int64_t overlap = OverlapArea(rect, screen);
        const int64_t distance = DistanceSquared(rect, screen);
        if (best == nullptr || overlap > bestOverlap ||
            (overlap == 0 && bestOverlap == 0 && distance < bestDistance)) {
            best = &screen;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

SIZEL SmallestOuter(SIZEL decorations) {
    return SIZEL{FRAME_MIN_CLIENT.cx + std::max<LONG>(decorations.cx, 0),
                 FRAME_MIN_CLIENT.cy + std::max<LONG>(decorations.cy, 0)};
}

// The screen wins over the smallest size where it is the smaller.
LONG Bounded(LONG length, LONG smallest, LONG largest) {
    return std::min(std::max(length, smallest), largest);
}

FrameRect Sized(const FrameRect& outer, SIZEL decorations, const FrameRect* screen) {
    const SIZEL smallest = SmallestOuter(decorations);
    const LONG unbounded = std::numeric_limits<LONG>::max();
    return FrameRect{outer.x, outer.y,
                     Bounded(outer.cx, smallest.cx, screen != nullptr ? screen->cx : unbounded),
                     Bounded(outer.cy, smallest.cy, screen != nullptr ? screen->cy : unbounded)};
}

// Whether the strip along the rectangle's top edge lies on the screen far enough to be grabbed.
bool LeavesStrip(const FrameRect& rect, const FrameRect& screen) {
    const int64_t top = int64_t(rect.y) + rect.cy;
    const int64_t stripCy = std::min<int64_t>(rect.cy, FRAME_GRAB_CY);
    const int64_t stripCx = std::min<int64_t>(rect.cx, FRAME_GRAB_CX);
    return top <= int64_t(screen.y) + screen.cy && top - stripCy >= screen.y &&
           Overlap(rect.x, rect.cx, screen.x, screen.cx) >= stripCx;
}

// A panel along an edge of the screen is the room between the screen's edge and its available
// area's; the frame is kept on the available side of each edge that has one, as far as it fits.
void OffPanels(FrameRect& fitted, const FrameRect& available, const FrameRect& whole) {
    const int64_t left = available.x;
    const int64_t bottom = available.y;
    const int64_t right = int64_t(available.x) + available.cx;
    const int64_t top = int64_t(available.y) + available.cy;
    if (top < int64_t(whole.y) + whole.cy && int64_t(fitted.y) + fitted.cy > top) {
        fitted.y = LONG(top - fitted.cy);
    }
    if (bottom > whole.y && fitted.y < bottom) {
        fitted.y = LONG(bottom);
    }
    if (right < int64_t(whole.x) + whole.cx && int64_t(fitted.x) + fitted.cx > right) {
        fitted.x = LONG(right - fitted.cx);
    }
    if (left > whole.x && fitted.x < left) {
        fitted.x = LONG(left);
    }
}

}  // namespace

FrameRect FrameFit(const FrameRect& outer, SIZEL decorations, const std::vector<FrameRect>& screens,
                   const std::vector<FrameRect>& wholeScreens) {
    const FrameRect* screen = ScreenOf(outer, screens);
    FrameRect fitted = Sized(outer, decorations, screen);
    if (screen == nullptr) {
        return fitted;
    }
    const size_t index = size_t(screen - screens.data());
    if (index < wholeScreens.size()) {
        OffPanels(fitted, *screen, wholeScreens[index]);
    }
    for (const FrameRect& other : screens) {
        if (other.cx > 0 && other.cy > 0 && LeavesStrip(fitted, other)) {
            return fitted;
        }
    }
    fitted.x = LONG(Within(fitted.x, screen->x, int64_t(screen->x) + screen->cx - fitted.cx));
    fitted.y = LONG(Within(fitted.y, screen->y, int64_t(screen->y) + screen->cy - fitted.cy));
    return fitted;
}

bool FrameSizeFits(const FrameRect& outer, SIZEL decorations,
                   const std::vector<FrameRect>& screens) {
    const FrameRect sized = Sized(outer, decorations, ScreenOf(outer, screens));
    return sized.cx == outer.cx && sized.cy == outer.cy;
}

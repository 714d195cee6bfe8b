// SPDX-License-Identifier: MIT
#include "platform/frame_bounds.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// How a failing case names a rectangle; beside FrameRect, where the checks look for it.
static std::ostream& operator<<(std::ostream& out, const FrameRect& r) {
    return out << r.cx << "x" << r.cy << " at " << r.x << "," << r.y;
}

namespace {

// Decorations like a window manager's: thin borders, a title bar and a menu bar. The smallest
// frame is then 150 x 105.
constexpr SIZEL DECORATIONS = {10, 45};
constexpr LONG SMALLEST_CX = FRAME_MIN_CLIENT.cx + DECORATIONS.cx;
constexpr LONG SMALLEST_CY = FRAME_MIN_CLIENT.cy + DECORATIONS.cy;

constexpr FrameRect SCREEN = {0, 0, 1024, 768};
// A panel along the bottom edge takes 30 rows of the screen.
constexpr FrameRect ABOVE_PANEL = {0, 30, 1024, 738};
// A second, larger screen to the right of the first.
constexpr FrameRect RIGHT = {1024, 0, 1280, 1024};

// A panel along each other edge of the screen.
constexpr FrameRect BELOW_TOP_PANEL = {0, 0, 1024, 740};
constexpr FrameRect RIGHT_OF_PANEL = {50, 0, 974, 768};
constexpr FrameRect LEFT_OF_PANEL = {0, 0, 1000, 768};

struct FitCase {
    const char* name;
    std::vector<FrameRect> screens;
    FrameRect stored;
    FrameRect fitted;
    // The screens whole, panels included; none given: the screens have no panels.
    std::vector<FrameRect> wholes = {};
};

const std::vector<FitCase> FIT_CASES = {
    // Sizes: at least the smallest frame, at most the screen; the lower-left corner stays.
    {"the default", {SCREEN}, {4, 4, 350, 200}, {4, 4, 350, 200}},
    {"one pixel", {SCREEN}, {4, 4, 1, 1}, {4, 4, SMALLEST_CX, SMALLEST_CY}},
    {"nothing", {SCREEN}, {4, 4, 0, 0}, {4, 4, SMALLEST_CX, SMALLEST_CY}},
    {"negative", {SCREEN}, {4, 4, -5, -300}, {4, 4, SMALLEST_CX, SMALLEST_CY}},
    {"too low", {SCREEN}, {4, 4, 350, 20}, {4, 4, 350, SMALLEST_CY}},
    {"too narrow", {SCREEN}, {4, 4, 2, 200}, {4, 4, SMALLEST_CX, 200}},
    {"the smallest", {SCREEN}, {4, 4, SMALLEST_CX, SMALLEST_CY}, {4, 4, SMALLEST_CX, SMALLEST_CY}},
    {"the screen", {SCREEN}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
    {"too wide", {SCREEN}, {0, 4, 5000, 300}, {0, 4, 1024, 300}},
    {"a resize's 8000 x 8000", {SCREEN}, {4, 4, 8000, 8000}, {0, 0, 1024, 768}},
    {"largest, lowest", {SCREEN}, {-32768, -32768, 32767, 32767}, {0, 0, 1024, 768}},
    {"largest, highest", {SCREEN}, {32767, 32767, 32767, 32767}, {0, 0, 1024, 768}},

    // Places: a strip of 64 x 16 along the top edge stays on a screen, or the frame is moved
    // onto its screen by the shortest way.
    {"far left", {SCREEN}, {-32768, 4, 350, 200}, {0, 4, 350, 200}},
    {"far right", {SCREEN}, {32767, 4, 350, 200}, {674, 4, 350, 200}},
    {"far down", {SCREEN}, {4, -32768, 350, 200}, {4, 0, 350, 200}},
    {"far up", {SCREEN}, {4, 32767, 350, 200}, {4, 568, 350, 200}},
    {"64 columns left on the left", {SCREEN}, {-286, 4, 350, 200}, {-286, 4, 350, 200}},
    {"63 columns left on the left", {SCREEN}, {-287, 4, 350, 200}, {0, 4, 350, 200}},
    {"64 columns left on the right", {SCREEN}, {960, 4, 350, 200}, {960, 4, 350, 200}},
    {"63 columns left on the right", {SCREEN}, {961, 4, 350, 200}, {674, 4, 350, 200}},
    {"the title bar at the top", {SCREEN}, {4, 568, 350, 200}, {4, 568, 350, 200}},
    {"the title bar a row above", {SCREEN}, {4, 569, 350, 200}, {4, 568, 350, 200}},
    {"16 rows left at the bottom", {SCREEN}, {4, -184, 350, 200}, {4, -184, 350, 200}},
    {"15 rows left at the bottom", {SCREEN}, {4, -185, 350, 200}, {4, 0, 350, 200}},

    // Screens: the available area counts, any screen may hold the strip, the one the frame is
    // on (or the nearest) bounds its size and takes it in.
    {"taller than the area", {ABOVE_PANEL}, {4, 4, 350, 768}, {4, 4, 350, 738}},

    // Panels: a frame that reaches under one is moved off it, into the available area; an edge
    // without a panel keeps the rules above.
    {"partly under a bottom panel", {ABOVE_PANEL}, {4, 4, 350, 200}, {4, 30, 350, 200}, {SCREEN}},
    {"wholly under a bottom panel",
     {ABOVE_PANEL},
     {4, -200, 350, 200},
     {4, 30, 350, 200},
     {SCREEN}},
    {"taller than above the panel", {ABOVE_PANEL}, {4, 4, 350, 768}, {4, 30, 350, 738}, {SCREEN}},
    {"just above the panel", {ABOVE_PANEL}, {4, 30, 350, 200}, {4, 30, 350, 200}, {SCREEN}},
    {"under a top panel", {BELOW_TOP_PANEL}, {4, 600, 350, 200}, {4, 540, 350, 200}, {SCREEN}},
    {"under a left panel", {RIGHT_OF_PANEL}, {4, 4, 350, 200}, {50, 4, 350, 200}, {SCREEN}},
    {"under a right panel", {LEFT_OF_PANEL}, {700, 4, 350, 200}, {650, 4, 350, 200}, {SCREEN}},
    {"below a screen with a top panel",
     {BELOW_TOP_PANEL},
     {4, -184, 350, 200},
     {4, -184, 350, 200},
     {SCREEN}},
    {"on the second screen, the panel on the first",
     {ABOVE_PANEL, RIGHT},
     {1100, 0, 350, 200},
     {1100, 0, 350, 200},
     {SCREEN, RIGHT}},
    {"on the second screen", {SCREEN, RIGHT}, {1100, 800, 350, 200}, {1100, 800, 350, 200}},
    {"bounded by its own screen", {SCREEN, RIGHT}, {1100, 0, 2000, 2000}, {1100, 0, 1280, 1024}},
    {"off both, nearer the second", {SCREEN, RIGHT}, {5000, 5000, 350, 200}, {1954, 824, 350, 200}},
    {"off both, nearer the first", {SCREEN, RIGHT}, {-5000, -5000, 350, 200}, {0, 0, 350, 200}},
    {"a screen without area is none",
     {{0, 0, 0, 0}, SCREEN},
     {4, 4, 1, 1},
     {4, 4, SMALLEST_CX, SMALLEST_CY}},
    {"a screen smaller than the smallest frame wins",
     {{0, 0, 100, 80}},
     {4, 4, 1, 1},
     {0, 0, 100, 80}},
    {"without screens only the smallest size holds",
     {},
     {-32768, 32767, 1, 32767},
     {-32768, 32767, SMALLEST_CX, 32767}},
};

TEST(FrameFit, KeepsAStoredFrameWithinItsBounds) {
    for (const FitCase& c : FIT_CASES) {
        const FrameRect fitted = FrameFit(c.stored, DECORATIONS, c.screens, c.wholes);
        EXPECT_EQ(fitted, c.fitted) << c.name << ": " << fitted;
        EXPECT_EQ(FrameFit(fitted, DECORATIONS, c.screens, c.wholes), fitted)
            << c.name << ": a fitted frame stays where it is";
        EXPECT_TRUE(FrameSizeFits(fitted, DECORATIONS, c.screens)) << c.name;
        const bool sizeKept = c.stored.cx == c.fitted.cx && c.stored.cy == c.fitted.cy;
        EXPECT_EQ(FrameSizeFits(c.stored, DECORATIONS, c.screens), sizeKept) << c.name;
    }
}

TEST(FrameFit, TheSmallestFrameIsTheSmallestClientWithTheDecorationsNow) {
    struct Case {
        SIZEL decorations;
        FrameRect fitted;
    };
    for (const Case c : {Case{{0, 0}, {4, 4, FRAME_MIN_CLIENT.cx, FRAME_MIN_CLIENT.cy}},
                         Case{{8, 48}, {4, 4, FRAME_MIN_CLIENT.cx + 8, FRAME_MIN_CLIENT.cy + 48}},
                         Case{{-3, -100}, {4, 4, FRAME_MIN_CLIENT.cx, FRAME_MIN_CLIENT.cy}}}) {
        EXPECT_EQ(FrameFit(FrameRect{4, 4, 1, 1}, c.decorations, {SCREEN}, {SCREEN}), c.fitted)
            << c.decorations.cx << "x" << c.decorations.cy;
    }
}

}  // namespace

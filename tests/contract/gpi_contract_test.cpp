// SPDX-License-Identifier: MIT
// Presentation spaces as both graphics layers must keep them: the page mapping, the current
// position after each drawing call, the results of clipping, and the transforms they accept.
#include <gtest/gtest.h>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "tests/contract/contract_client.h"
#include "tests/contract/contract_layer.h"

namespace {

// PU_ARBITRARY gives page units no physical size, so the scale comes from the viewport that PagePS
// sets after creation.
constexpr ULONG PS_OPTIONS = GPIA_ASSOC | GPIT_MICRO | PU_ARBITRARY;
// The two scale terms are 16.16 fixed-point ones, but the last element is a plain integer, hence 1
// and not MAKEFIXED_ONE.
constexpr MATRIXLF IDENTITY{MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, 0, 0, 1};

class GpiContract : public ContractTest {
  protected:
    // The frame must exist before the device context is opened, because the context belongs to its
    // client window. A failed assertion here keeps the test body from running.
    void SetUp() override {
        ContractTest::SetUp();
        CreatePlacedFrame();
        hdc = WinOpenWindowDC(client);
        ASSERT_NE(hdc, 0u);
    }
    // A page of the given size stretched onto a device rectangle of the client's size.
    HPS PagePS(SIZEL page, RECTL viewport) const {
        // The checks are EXPECT and not ASSERT because a fatal assertion cannot stand in a
        // function that returns a value. The caller owns the space and destroys it.
        const HPS hps = GpiCreatePS(hab, hdc, &page, PS_OPTIONS);
        EXPECT_NE(hps, 0u);
        EXPECT_TRUE(GpiSetPageViewport(hps, &viewport));
        return hps;
    }
    static POINTL Position(HPS hps) {
        // Starts off the origin so that a query that writes nothing is not taken for position (0,
        // 0).
        POINTL point{-1, -1};
        EXPECT_TRUE(GpiQueryCurrentPosition(hps, &point));
        return point;
    }

    HDC hdc = 0;
};

TEST_F(GpiContract, ThePageMapsLinearlyOntoTheViewportRoundedToTheNearestPixel) {
    struct Case {
        SIZEL page;
        RECTL viewport;
        POINTL pagePoint;
        POINTL device;
    };
    // The third case gives 113 * 350 / 115 = 343.9, so 344, and 123 * 200 / 147 = 167.3, so 167.
    // The last lies outside the page: the mapping goes on past the edges without clamping, and
    // -1000 * 640 / 114 = -5614.04 becomes -5614.
    const Case cases[] = {
        {{115, 147}, {0, 0, 350, 200}, {0, 0}, {0, 0}},
        {{115, 147}, {0, 0, 350, 200}, {115, 147}, {350, 200}},
        {{115, 147}, {0, 0, 350, 200}, {113, 123}, {344, 167}},
        {{102, 65003}, {0, 0, 350, 120}, {51, 32501}, {175, 60}},
        {{114, 85001}, {0, 0, 640, 400}, {-1000, 170002}, {-5614, 800}},
    };
    for (const Case& c : cases) {
        const HPS hps = PagePS(c.page, c.viewport);
        POINTL point = c.pagePoint;
        ASSERT_TRUE(GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &point));
        EXPECT_EQ(point.x, c.device.x) << c.page.cx << "x" << c.page.cy << " " << c.pagePoint.x;
        EXPECT_EQ(point.y, c.device.y) << c.page.cx << "x" << c.page.cy << " " << c.pagePoint.y;
        ASSERT_TRUE(GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &point));
        // The way back starts from a rounded pixel, so the tolerance grows with the page units per
        // pixel. For 65003 units on 120 pixels a pixel is about 542 units, rounding can lose 271
        // of them, and 1 + 65003 / 121 allows 538.
        EXPECT_NEAR(point.x, c.pagePoint.x, 1 + c.page.cx / (c.viewport.xRight + 1));
        EXPECT_NEAR(point.y, c.pagePoint.y, 1 + c.page.cy / (c.viewport.yTop + 1));
        GpiDestroyPS(hps);
    }
}

TEST_F(GpiContract, DrawingCallsLeaveTheCurrentPositionWhereTheyEnd) {
    const HPS hps = PagePS({115, 147}, {0, 0, 350, 200});
    const POINTL start{10, 20};
    ASSERT_TRUE(GpiSetCurrentPosition(hps, &start));
    EXPECT_EQ(Position(hps).x, 10);

    const POINTL line[] = {{30, 40}, {50, 60}};
    EXPECT_EQ(GpiPolyLine(hps, 2, line), GPI_OK);
    EXPECT_EQ(Position(hps).x, 50);
    EXPECT_EQ(Position(hps).y, 60);

    const POINTL corner{90, 100};
    // The box spans from the current position (50, 60) to the corner, so an x of 50 and not 90
    // shows that the position did not move.
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &corner, 0, 0), GPI_OK);
    EXPECT_EQ(Position(hps).x, 50) << "a box leaves the position at its first corner";

    // Text moves the position on by its width: as many average characters, the font being of
    // fixed width.
    FONTMETRICS metrics{};
    ASSERT_TRUE(GpiQueryFontMetrics(hps, LONG(sizeof metrics), &metrics));
    const POINTL at{5, 7};
    EXPECT_EQ(GpiCharStringAt(hps, &at, 10, "Swapping/D"), GPI_OK);
    EXPECT_EQ(Position(hps).y, 7);
    EXPECT_NEAR(Position(hps).x, 5 + 10 * metrics.lAveCharWidth, 5);
    // Closes a gap the tolerance leaves for narrow fonts: at an average width of 1 the check above
    // would accept 10, which this one refuses.
    EXPECT_GT(Position(hps).x, 5 + 5 * metrics.lAveCharWidth);
    GpiDestroyPS(hps);
}

TEST_F(GpiContract, ClippingAnswersTheKindOfRegionSelected) {
    const HPS hps = PagePS({115, 147}, {0, 0, 350, 200});
    const RECTL plot{0, 0, 345, 168};
    // Left equals right, so the rectangle has no area. The region still gets a valid handle and is
    // told apart only when it is selected.
    const RECTL empty{10, 10, 10, 40};
    const HRGN region = GpiCreateRegion(hps, 1, &plot);
    const HRGN none = GpiCreateRegion(hps, 1, &empty);
    ASSERT_NE(region, 0u);
    ASSERT_NE(none, 0u);
    // A value that is no expected answer, so the 0 below must have been written by the call.
    HRGN previous = 99;
    EXPECT_EQ(GpiSetClipRegion(hps, region, &previous), RGN_RECT);
    EXPECT_EQ(previous, 0u);
    EXPECT_FALSE(GpiDestroyRegion(hps, region)) << "the selected region stays";
    EXPECT_EQ(GpiSetClipRegion(hps, none, &previous), RGN_NULL);
    EXPECT_EQ(previous, region);
    // Handle 0 takes the clipping away. It also frees the earlier regions from selection, which is
    // why the destroy refused above succeeds next.
    EXPECT_EQ(GpiSetClipRegion(hps, 0, &previous), RGN_RECT);
    EXPECT_EQ(previous, none);
    EXPECT_TRUE(GpiDestroyRegion(hps, region));
    EXPECT_EQ(GpiSetClipRegion(hps, region, nullptr), RGN_ERROR) << "a region gone";

    const HPS other = PagePS({115, 147}, {0, 0, 350, 200});
    // The region still exists and is no longer selected in its own space, so the error comes from
    // using it in a different one.
    EXPECT_EQ(GpiSetClipRegion(other, none, nullptr), RGN_ERROR) << "another space's region";
    GpiDestroyPS(other);
    GpiDestroyPS(hps);
}

TEST_F(GpiContract, OnlyTranslationsAreAcceptedAsModelTransforms) {
    const HPS hps = PagePS({115, 147}, {0, 0, 350, 200});
    MATRIXLF translated = IDENTITY;
    translated.lM31 = 13;
    translated.lM32 = 23;
    EXPECT_TRUE(GpiSetModelTransformMatrix(hps, 9, &translated, TRANSFORM_REPLACE));
    // The three refused matrices start from the accepted one and change a single element, so a
    // refusal can be traced to that element.
    MATRIXLF scaled = translated;
    scaled.fxM11 = 2 * MAKEFIXED_ONE;
    MATRIXLF sheared = translated;
    sheared.fxM21 = MAKEFIXED_ONE / 2;
    MATRIXLF projected = translated;
    projected.lM13 = 1;
    for (const MATRIXLF& refused : {scaled, sheared, projected}) {
        EXPECT_FALSE(GpiSetModelTransformMatrix(hps, 9, &refused, TRANSFORM_REPLACE));
    }
    // The same matrix passed with 9 elements, so here the count alone is refused.
    EXPECT_FALSE(GpiSetModelTransformMatrix(hps, 6, &translated, TRANSFORM_REPLACE));
    GpiDestroyPS(hps);
}

TEST_F(GpiContract, TheScreenSpaceMeasuresInPixelsLikeAPageOfTheClientsSize) {
    const HPS screen = WinGetPS(client);
    ASSERT_NE(screen, 0u);
    FONTMETRICS pixels{};
    ASSERT_TRUE(GpiQueryFontMetrics(screen, LONG(sizeof pixels), &pixels));
    EXPECT_GT(pixels.lAveCharWidth, 0);
    EXPECT_GT(pixels.lMaxBaselineExt, pixels.lAveCharWidth);

    // 350 units on 350 pixels and 200 on 200 make one unit per pixel, so the metrics must equal
    // those of the screen space exactly.
    const HPS page = PagePS({350, 200}, {0, 0, 350, 200});
    FONTMETRICS units{};
    ASSERT_TRUE(GpiQueryFontMetrics(page, LONG(sizeof units), &units));
    EXPECT_EQ(units.lAveCharWidth, pixels.lAveCharWidth);
    EXPECT_EQ(units.lMaxBaselineExt, pixels.lMaxBaselineExt);

    // Twice the page across, twice the units per character.
    const HPS wide = PagePS({700, 200}, {0, 0, 350, 200});
    FONTMETRICS doubled{};
    ASSERT_TRUE(GpiQueryFontMetrics(wide, LONG(sizeof doubled), &doubled));
    EXPECT_NEAR(doubled.lAveCharWidth, 2 * pixels.lAveCharWidth, 1);

    // The wrong calls come before the right ones: the release of the screen space two lines down
    // succeeds only if the refused destroy left it intact.
    EXPECT_FALSE(GpiDestroyPS(screen)) << "a screen space is released, not destroyed";
    EXPECT_FALSE(WinReleasePS(page)) << "a page space is destroyed, not released";
    EXPECT_TRUE(WinReleasePS(screen));
    GpiDestroyPS(page);
    GpiDestroyPS(wide);
}

}  // namespace

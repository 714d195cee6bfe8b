// SPDX-License-Identifier: MIT
// The graphics calls on a real backing store: page-to-device mapping, clipping, colours, lines,
// boxes, text and font metrics, and handle discipline.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QWidget>
#include <cstring>
#include <random>
#include <vector>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_surface.h"
#include "tests/qt_graphics/surface_pixels.h"
#include "tests/qt_graphics/window_stub.h"

namespace {

constexpr ULONG PS_OPTIONS = GPIA_ASSOC | GPIT_MICRO | PU_ARBITRARY;

// The third row carries the shift in whole page units, while the diagonal's ones are fixed-point
// numbers. Any other value in the first two rows would make it more than a translation.
MATRIXLF Translation(LONG x, LONG y) {
    return MATRIXLF{MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, x, y, 1};
}

// Surfaces, spaces and regions live in the graphics layer, not in the fixture, so SetUp resets the
// layer and the window stub. That is why many tests leave their handles open at the end.
class GpiTest : public testing::Test {
  protected:
    void SetUp() override {
        ResetQtGraphics();
        ResetWindowStub();
    }

    // A presentation space whose page of pageSize is mapped onto the whole surface.
    static HPS PageSpace(HDC hdc, SIZEL pageSize) {
        // The page size is fixed when the space is created; the viewport then says which device
        // rectangle that page fills. The two together give the scale.
        const HPS hps = GpiCreatePS(0, hdc, &pageSize, PS_OPTIONS);
        const QImage& image = SurfaceImage(hdc);
        const RECTL client{0, 0, image.width(), image.height()};
        GpiSetPageViewport(hps, &client);
        return hps;
    }

    // A presentation space in device pixels.
    static HPS PixelSpace(HDC hdc) {
        // A page as large as the surface makes one page unit one pixel, so that tests can name
        // pixels directly.
        const QImage& image = SurfaceImage(hdc);
        return PageSpace(hdc, SIZEL{image.width(), image.height()});
    }

    // The rectangle is taken from the surface's size in pixels, whatever page the space has.
    static void FillAll(HPS hps, HDC hdc, LONG color) {
        const QImage& image = SurfaceImage(hdc);
        const RECTL all{0, 0, image.width(), image.height()};
        WinFillRect(hps, &all, color);
    }

    // Both ends are drawn, so a line from a point to itself sets one pixel. The space's current
    // position is left at the far end.
    static void Line(HPS hps, POINTL from, POINTL to) {
        GpiSetCurrentPosition(hps, &from);
        GpiPolyLine(hps, 1, &to);
    }
};

// A page size and viewport, with one point in page units and the device pixel it must become.
struct MappingCase {
    SIZEL page;
    RECTL viewport;
    POINTL pagePoint;
    POINTL devicePoint;
};

TEST_F(GpiTest, PageMapsLinearlyOntoTheViewportWithYUp) {
    // Results are rounded to the nearest pixel: 113 * 350 / 115 = 343.9 gives 344, and 123 * 200 /
    // 147 = 167.3 gives 167. Negative points round the same way, -10 * 200 / 147 = -13.6 to -14.
    // The viewport's corner is added afterwards: 25 * 100 / 50 + 10 = 60.
    const MappingCase cases[] = {
        {{115, 147}, {0, 0, 350, 200}, {0, 0}, {0, 0}},
        {{115, 147}, {0, 0, 350, 200}, {115, 147}, {350, 200}},
        {{115, 147}, {0, 0, 350, 200}, {113, 123}, {344, 167}},
        {{115, 147}, {0, 0, 350, 200}, {13, 23}, {40, 31}},
        {{115, 147}, {0, 0, 350, 200}, {-1, -10}, {-3, -14}},
        {{600, 85001}, {0, 0, 500, 400}, {300, 42500}, {250, 200}},
        {{600, 85001}, {0, 0, 500, 400}, {600, 85001}, {500, 400}},
        {{50, 50}, {10, 20, 110, 220}, {25, 25}, {60, 120}},
        {{350, 200}, {0, 0, 350, 200}, {349, 199}, {349, 199}},
        // Products past 64 bits: far beyond any client, cut to the layer's device range.
        {{1, 1}, {0, 0, 2000000000, 2000000000}, {2000000000, -2000000000}, {1 << 28, -(1 << 28)}},
        {{3, 7}, {0, 0, 2000000000, 2000000000}, {-2000000000, 5}, {-(1 << 28), 1 << 28}},
    };
    const HDC hdc = OpenTestSurface(350, 200);
    for (const MappingCase& c : cases) {
        const HPS hps = GpiCreatePS(0, hdc, &c.page, PS_OPTIONS);
        ASSERT_TRUE(GpiSetPageViewport(hps, &c.viewport));
        // GpiConvert overwrites the points it is given, so the case's own point is copied first.
        POINTL point = c.pagePoint;
        ASSERT_TRUE(GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &point));
        EXPECT_EQ(point.x, c.devicePoint.x) << c.page.cx << "x" << c.page.cy;
        EXPECT_EQ(point.y, c.devicePoint.y) << c.page.cx << "x" << c.page.cy;
        GpiDestroyPS(hps);
    }
}

TEST_F(GpiTest, ConvertRoundTripsWithoutLossInTheFinerSpace) {
    const HDC hdc = OpenTestSurface(500, 400);
    // Page coarser than the device: every page point comes back.
    const HPS coarse = PageSpace(hdc, SIZEL{115, 147});
    std::vector<POINTL> points;
    // The range goes five units below the page's origin and some units past its far edges, so
    // negative and outside points must come back too. A page unit is about 4.3 pixels wide and 2.7
    // high here, so an error of half a pixel is too small to reach the neighbouring unit.
    for (LONG x = -5; x <= 120; ++x) {
        for (LONG y = -5; y <= 150; ++y) {
            points.push_back({x, y});
        }
    }
    std::vector<POINTL> converted = points;
    ASSERT_TRUE(
        GpiConvert(coarse, CVTC_PAGE, CVTC_DEVICE, LONG(converted.size()), converted.data()));
    ASSERT_TRUE(
        GpiConvert(coarse, CVTC_DEVICE, CVTC_PAGE, LONG(converted.size()), converted.data()));
    for (size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(converted[i].x, points[i].x);
        ASSERT_EQ(converted[i].y, points[i].y);
    }

    // Page finer than the device: every device pixel comes back.
    const HPS fine = PageSpace(hdc, SIZEL{600, 85001});
    points.clear();
    // Now the trip starts from the device, as a pixel is the larger step: 1.2 page units across
    // and about 212 up. Pixel 1 becomes page 1.2, rounded to 1, and returns as 0.83, rounded to 1.
    // Starting from page points would lose some of them.
    for (LONG x = 0; x <= 500; ++x) {
        // Every third row keeps the number of points moderate, while each column is still tried.
        for (LONG y = 0; y <= 400; y += 3) {
            points.push_back({x, y});
        }
    }
    converted = points;
    ASSERT_TRUE(GpiConvert(fine, CVTC_DEVICE, CVTC_PAGE, LONG(converted.size()), converted.data()));
    ASSERT_TRUE(GpiConvert(fine, CVTC_PAGE, CVTC_DEVICE, LONG(converted.size()), converted.data()));
    for (size_t i = 0; i < points.size(); ++i) {
        ASSERT_EQ(converted[i].x, points[i].x);
        ASSERT_EQ(converted[i].y, points[i].y);
    }
}

TEST_F(GpiTest, ConvertRefusesOtherSpacesAndAnEmptyViewport) {
    const HDC hdc = OpenTestSurface(100, 100);
    const HPS hps = PageSpace(hdc, SIZEL{50, 50});
    POINTL point{10, 10};
    // Only the pair of page and device is converted. An unknown target space, or an unknown source
    // as in the next call, is refused.
    EXPECT_FALSE(GpiConvert(hps, CVTC_PAGE, CVTC_PAGE + 10, 1, &point));
    EXPECT_FALSE(GpiConvert(hps, 1, CVTC_DEVICE, 1, &point));
    const RECTL empty{5, 5, 5, 5};
    // A viewport without area is accepted, but it has no inverse: device to page would divide by
    // its zero width. Page to device still works, and each point falls on the corner: 10 * 0 / 50
    // + 5 = 5.
    ASSERT_TRUE(GpiSetPageViewport(hps, &empty));
    EXPECT_FALSE(GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 1, &point));
    ASSERT_TRUE(GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &point));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 5);
    // The right edge lies left of the left edge. Unlike an empty viewport, this one is refused
    // when it is set.
    const RECTL inverted{10, 0, 0, 10};
    EXPECT_FALSE(GpiSetPageViewport(hps, &inverted));
}

TEST_F(GpiTest, ModelTranslationShiftsDrawingButNotConversion) {
    const HDC hdc = OpenTestSurface(100, 100);
    const HPS hps = PixelSpace(hdc);
    const MATRIXLF shift = Translation(20, 30);
    ASSERT_TRUE(GpiSetModelTransformMatrix(hps, 9, &shift, TRANSFORM_REPLACE));
    GpiSetColor(hps, CLR_WHITE);
    // A single page point at the origin must appear at the shift itself, and the count of one
    // shows that no pixel was also drawn at the unshifted place.
    Line(hps, {0, 0}, {0, 0});
    EXPECT_EQ(DevicePixel(hdc, 20, 30), RGB_WHITE);
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 1);
    // Conversion uses page and viewport alone, so a caller that needs the drawn place of a shifted
    // point has to add the translation itself.
    POINTL point{0, 0};
    GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &point);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);

    // Only translations are drawn; anything else is refused and the translation kept.
    MATRIXLF scaled = Translation(1, 1);
    scaled.fxM11 = 2 * MAKEFIXED_ONE;
    EXPECT_FALSE(GpiSetModelTransformMatrix(hps, 9, &scaled, TRANSFORM_REPLACE));
    // The matrix is the valid one, but a count of 6 does not cover its nine elements, so it is
    // refused as well.
    EXPECT_FALSE(GpiSetModelTransformMatrix(hps, 6, &shift, TRANSFORM_REPLACE));
    // Page point (1, 0) lands on (21, 30), which is the first shift of (20, 30) still in force.
    Line(hps, {1, 0}, {1, 0});
    EXPECT_EQ(DevicePixel(hdc, 21, 30), RGB_WHITE);
}

TEST_F(GpiTest, ClipRegionIncludesLeftAndBottomAndExcludesRightAndTop) {
    const HDC hdc = OpenTestSurface(100, 80);
    const HPS hps = PixelSpace(hdc);
    const RECTL rect{10, 20, 30, 40};
    const HRGN region = GpiCreateRegion(hps, 1, &rect);
    ASSERT_NE(region, 0u);
    // The starting 99 is no region of this test, so reading 0 afterwards proves that the call
    // wrote the previous selection.
    HRGN previous = 99;
    GpiSetClipRegion(hps, region, &previous);
    EXPECT_EQ(previous, 0u);

    FillAll(hps, hdc, CLR_WHITE);
    // Columns 10 to 29 and rows 20 to 39 remain, 20 of each. The second count, limited to just
    // that block, shows that the pixels lie there and not elsewhere.
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 20 * 20);
    EXPECT_EQ(CountColor(hdc, RGB_WHITE, 10, 20, 29, 39), 20 * 20);

    // Lines are clipped the same way: a horizontal line through the whole surface keeps the
    // columns 10..29 only.
    GpiSetColor(hps, CLR_RED);
    Line(hps, {-50, 25}, {150, 25});
    EXPECT_EQ(CountColor(hdc, RGB_RED), 20);
    EXPECT_EQ(DevicePixel(hdc, 10, 25), RGB_RED);
    EXPECT_EQ(DevicePixel(hdc, 29, 25), RGB_RED);
    EXPECT_EQ(DevicePixel(hdc, 30, 25), RGB_BLACK);

    // A selected region cannot go; deselected, it can, and clipping is off again.
    EXPECT_FALSE(GpiDestroyRegion(hps, region));
    // Selecting region 0 removes the clipping and hands back the region that was selected, which
    // the caller may then destroy.
    GpiSetClipRegion(hps, 0, &previous);
    EXPECT_EQ(previous, region);
    EXPECT_TRUE(GpiDestroyRegion(hps, region));
    FillAll(hps, hdc, CLR_BLUE);
    EXPECT_EQ(CountColor(hdc, RGB_BLUE), 100 * 80);
}

TEST_F(GpiTest, RegionOutsideTheSurfaceClipsEverything) {
    const HDC hdc = OpenTestSurface(50, 50);
    const HPS hps = PixelSpace(hdc);
    // The region starts at 60 on a surface of 50 x 50, so the two share no pixel. This empty
    // overlap must clip everything and must not be taken for having no clip region.
    const RECTL outside{60, 60, 90, 90};
    GpiSetClipRegion(hps, GpiCreateRegion(hps, 1, &outside), nullptr);
    FillAll(hps, hdc, CLR_WHITE);
    GpiSetColor(hps, CLR_WHITE);
    Line(hps, {0, 0}, {49, 49});
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 0);
}

TEST_F(GpiTest, EachColorIndexIsItsPureColorForFillsAndLines) {
    const struct {
        LONG index;
        QRgb rgb;
    } colors[] = {
        {CLR_BLUE, RGB_BLUE},     {CLR_RED, RGB_RED},     {CLR_GREEN, RGB_GREEN},
        {CLR_YELLOW, RGB_YELLOW}, {CLR_BLACK, RGB_BLACK}, {CLR_WHITE, RGB_WHITE},
    };
    const HDC hdc = OpenTestSurface(40, 30);
    const HPS hps = PixelSpace(hdc);
    for (const auto& c : colors) {
        // Before the line is drawn the surface gets a colour different from the tested one, since
        // a line on its own colour could not be counted.
        const LONG other = c.index == CLR_WHITE ? CLR_BLACK : CLR_WHITE;
        FillAll(hps, hdc, c.index);
        EXPECT_EQ(CountColor(hdc, c.rgb), 40 * 30) << c.index;
        FillAll(hps, hdc, other);
        ASSERT_TRUE(GpiSetColor(hps, c.index));
        Line(hps, {0, 5}, {39, 5});
        EXPECT_EQ(CountColor(hdc, c.rgb, 0, 5, 39, 5), 40) << c.index;
    }

    // Indices outside the monitor's six are refused and change nothing.
    FillAll(hps, hdc, CLR_GREEN);
    const RECTL all{0, 0, 40, 30};
    // The refused fill leaves the surface green, and the refused GpiSetColor leaves the white of
    // the loop's last case. The next line is therefore white in one row of 40 pixels, and the
    // other 29 rows stay green.
    EXPECT_FALSE(WinFillRect(hps, &all, 3));
    EXPECT_FALSE(GpiSetColor(hps, 7));
    Line(hps, {0, 0}, {39, 0});
    EXPECT_EQ(CountColor(hdc, RGB_WHITE, 0, 0, 39, 0), 40);
    EXPECT_EQ(CountColor(hdc, RGB_GREEN), 40 * 29);
}

TEST_F(GpiTest, PolylineStartsAtAndLeavesTheCurrentPosition) {
    const HDC hdc = OpenTestSurface(60, 60);
    const HPS hps = PixelSpace(hdc);
    GpiSetColor(hps, CLR_WHITE);
    const POINTL start{10, 10};
    GpiSetCurrentPosition(hps, &start);
    const POINTL corner[] = {{40, 10}, {40, 40}};
    GpiPolyLine(hps, 2, corner);
    // No position is set before this call: the line continues from (40, 40), where the previous
    // polyline ended. The first side has 31 pixels, and each later one adds 30, as its first pixel
    // is already drawn.
    const POINTL back{10, 40};
    GpiPolyLine(hps, 1, &back);
    // Three sides of a square, corners counted once.
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 31 + 30 + 30);
    EXPECT_EQ(CountColor(hdc, RGB_WHITE, 10, 10, 40, 10), 31);
    EXPECT_EQ(CountColor(hdc, RGB_WHITE, 40, 10, 40, 40), 31);
    EXPECT_EQ(CountColor(hdc, RGB_WHITE, 10, 40, 40, 40), 31);
    // No points: nothing drawn, the call is fine.
    EXPECT_EQ(GpiPolyLine(hps, 0, nullptr), 1);
    // A negative count is an error and returns 0, whereas a count of zero succeeds even with a
    // null pointer.
    EXPECT_EQ(GpiPolyLine(hps, -1, corner), 0);
}

TEST_F(GpiTest, BoxOutlineRunsFromTheCurrentPositionToTheCornerBothIncluded) {
    const HDC hdc = OpenTestSurface(60, 40);
    const HPS hps = PixelSpace(hdc);
    GpiSetColor(hps, CLR_YELLOW);
    const POINTL from{10, 10};
    const POINTL to{50, 30};
    GpiSetCurrentPosition(hps, &from);
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &to, 0, 0), 1);
    // With both corners included, columns 10 to 50 are 41 pixels and rows 10 to 30 are 21. In the
    // total below, the two upright sides count only 19 each, because their corners belong to the
    // horizontal ones.
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW, 10, 10, 50, 10), 41);
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW, 10, 30, 50, 30), 41);
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW, 10, 10, 10, 30), 21);
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW, 50, 10, 50, 30), 21);
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW, 11, 11, 49, 29), 0);
    EXPECT_EQ(CountColor(hdc, RGB_YELLOW), 2 * 41 + 2 * 19);
    // Rounded corners are not drawn.
    EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &to, 4, 4), 0);
    // The value 3 is neither the outline nor the fill option, and it is refused.
    EXPECT_EQ(GpiBox(hps, 3, &to, 0, 0), 0);
}

// A filled box covers the rectangle, edges included, in the current colour, which may be one of
// the table's or any RGB value; a table colour answers the RGB it draws with.
TEST_F(GpiTest, AFilledBoxCoversItsRectangleInAnRGBColour) {
    const HDC hdc = OpenTestSurface(60, 40);
    const HPS hps = PixelSpace(hdc);
    const POINTL from{10, 10};
    const POINTL to{50, 30};
    // The colour is given as red, green and blue bytes, 0x80, 0x40 and 0x20, in the same order as
    // the lower three bytes of a QRgb.
    EXPECT_TRUE(GpiSetRGBColor(hps, 0x804020));
    GpiSetCurrentPosition(hps, &from);
    EXPECT_EQ(GpiBox(hps, DRO_FILL, &to, 0, 0), 1);
    EXPECT_EQ(CountColor(hdc, QRgb(0x804020), 10, 10, 50, 30), 41 * 21);
    // The same 41 * 21 = 861 pixels are found on the whole surface as within the rectangle, so the
    // fill did not spill over its edges.
    EXPECT_EQ(CountColor(hdc, QRgb(0x804020)), 41 * 21);
    // This value needs a 25th bit, one more than three colour bytes hold.
    EXPECT_FALSE(GpiSetRGBColor(hps, 0x1000000));
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_YELLOW), 0xFFFF00);
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, CLR_BLACK), 0);
    // An index without a colour answers -1, as 0 is already the valid answer for black.
    EXPECT_EQ(GpiQueryRGBColor(hps, 0, 77), -1);
    // Back to a colour of the table.
    GpiSetColor(hps, CLR_WHITE);
    GpiSetCurrentPosition(hps, &from);
    // A box whose two corners are the same point covers exactly one pixel.
    GpiBox(hps, DRO_FILL, &from, 0, 0);
    EXPECT_EQ(DevicePixel(hdc, 10, 10), RGB_WHITE);
}

// A polyline drawn again with the very same call in the background colour leaves nothing, for
// pages mapped with very different scales, translations and points far outside the page.
TEST_F(GpiTest, OverdrawingAPolylineErasesEveryPixel) {
    // Each case has a page, a client size, a translation and whether a clip region is set. The
    // scales run from several pixels to a page unit to hundreds of page units to a pixel.
    const struct {
        SIZEL page;
        QSize client;
        POINTL translation;
        bool clipped;
    } cases[] = {
        {{115, 147}, {350, 200}, {13, 23}, true},      {{115, 147}, {350, 200}, {13, 23}, false},
        {{600, 85001}, {500, 400}, {13, 10000}, true}, {{102, 103}, {1200, 700}, {1, 1}, false},
        {{122, 65003}, {350, 120}, {21, 1}, true},
    };
    // The fixed seed repeats the same polylines in each run, so a trial named in a failure can be
    // found again.
    std::mt19937 random(20240611);
    for (const auto& c : cases) {
        // Every case begins with a fresh layer and a surface of its own size, so no pixel or clip
        // region carries over.
        ResetQtGraphics();
        const HDC hdc = OpenTestSurface(c.client.width(), c.client.height());
        const HPS hps = PageSpace(hdc, c.page);
        const MATRIXLF shift = Translation(c.translation.x, c.translation.y);
        GpiSetModelTransformMatrix(hps, 9, &shift, TRANSFORM_REPLACE);
        if (c.clipped) {
            // The clip region leaves out the right tenth and the top fifth of the client, so that
            // many lines are cut at its edges. Both passes must be cut at the same pixels.
            const RECTL plot{0, 0, c.client.width() * 9 / 10, c.client.height() * 8 / 10};
            GpiSetClipRegion(hps, GpiCreateRegion(hps, 1, &plot), nullptr);
        }
        // The translation is kept free on both sides: 147 - 2 * 23 - 1 = 100 for the first page.
        // Values reach a quarter beyond that, 125, and with the shift of 23 become 148, just
        // outside the page of 147.
        const LONG top = c.page.cy - 2 * c.translation.y - 1;
        std::uniform_int_distribution<LONG> count(1, 101);
        std::uniform_int_distribution<LONG> value(0, top + top / 4);
        for (int trial = 0; trial < 40; ++trial) {
            POINTL points[101];
            const LONG n = count(random);
            for (LONG i = 0; i < n; ++i) {
                points[i] = POINTL{i, value(random)};
            }
            GpiSetColor(hps, CLR_YELLOW);
            // The position is set to the first point, which the polyline then contains again. This
            // gives one point alone, when n is 1, a segment of no length that still draws its
            // pixel.
            GpiSetCurrentPosition(hps, &points[0]);
            GpiPolyLine(hps, n, points);
            // Without a visible yellow pixel the check after the erasing would prove nothing.
            ASSERT_GT(CountColor(hdc, RGB_YELLOW), 0);
            GpiSetColor(hps, CLR_BLACK);
            // The first polyline moved the current position to its last point. It has to go back
            // to the first one, or the second pass would draw an extra segment and would not be
            // the same call.
            GpiSetCurrentPosition(hps, &points[0]);
            GpiPolyLine(hps, n, points);
            ASSERT_EQ(CountOther(hdc, RGB_BLACK), 0)
                << c.page.cx << "x" << c.page.cy << " trial " << trial;
        }
    }
}

// Text stands unscaled on its baseline: the letters' lowest row is the row of the point.
TEST_F(GpiTest, TextStandsOnTheDevicePointOfItsPosition) {
    const HDC hdc = OpenTestSurface(350, 200);
    // The three pages are one unit to a pixel, coarser than the pixels, and far finer than them
    // vertically. The letters must have the same size on all of them.
    for (const SIZEL page : {SIZEL{350, 200}, SIZEL{115, 147}, SIZEL{600, 85001}}) {
        const HPS hps = PageSpace(hdc, page);
        // The pages share one surface, so the text of the previous page is wiped before the new
        // one is measured.
        FillAll(hps, hdc, CLR_BLACK);
        POINTL at{page.cx / 10, page.cy / 2};
        // The expected place comes from the layer's own conversion. On the 115 x 147 page the text
        // is put at (11, 73), which is device point (33, 99).
        POINTL device = at;
        GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &device);
        GpiSetColor(hps, CLR_WHITE);
        // The length, not the end of the string, decides how much is drawn. The capital H has no
        // part below the baseline, so its lowest row is the baseline row.
        EXPECT_EQ(GpiCharStringAt(hps, &at, 4, "HHHHxyz"), 1);

        const QImage& image = SurfaceImage(hdc);
        // The bounds start inverted, beyond the opposite edges, so the first white pixel found
        // replaces all four. Device rows count upwards, so the lowest row has the smallest y.
        int lowest = image.height(), highest = -1, leftmost = image.width(), rightmost = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (DevicePixel(hdc, x, y) == RGB_WHITE) {
                    lowest = std::min(lowest, y);
                    highest = std::max(highest, y);
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        const QFontMetrics font(QtDefaultFont());
        EXPECT_EQ(lowest, device.y) << page.cy;
        // A letter may begin a little beside its position, hence the tolerance of two columns; the
        // baseline has to match exactly.
        EXPECT_NEAR(leftmost, device.x, 2) << page.cx;
        // Only the four capitals were drawn, at the font's own size.
        EXPECT_NEAR(highest - lowest + 1, font.capHeight(), 1);
        EXPECT_NEAR(rightmost - leftmost + 1, font.horizontalAdvance("HHHH"), 3);
        GpiDestroyPS(hps);
    }
}

TEST_F(GpiTest, FontMetricsAreTheScreenFontsInPageUnits) {
    QWidget client;
    client.resize(350, 200);
    SetStubClient(&client);
    // The window's own space measures in pixels, which makes it the reference for the page spaces
    // below.
    const HPS screen = WinGetPS(STUB_CLIENT);
    ASSERT_NE(screen, 0u);
    FONTMETRICS pixels{};
    ASSERT_TRUE(GpiQueryFontMetrics(screen, sizeof pixels, &pixels));
    WinReleasePS(screen);
    // DejaVu Sans Mono 10 pt at 96 dpi.
    EXPECT_EQ(pixels.lAveCharWidth, 8);
    EXPECT_EQ(pixels.lMaxBaselineExt, 15);
    EXPECT_EQ(pixels.lMaxAscender + pixels.lMaxDescender, pixels.lMaxBaselineExt);

    const HDC hdc = OpenTestSurface(350, 200);
    // Each scale is page size over surface size: 700 / 350 = 2 and 600 / 200 = 3, so a character 8
    // pixels wide and 15 high becomes about 16 x 45 units. On the tallest page one pixel is about
    // 425 units, and the tolerance grows along with it.
    const struct {
        SIZEL page;
        double unitsPerPixelX;
        double unitsPerPixelY;
    } cases[] = {
        {{350, 200}, 1.0, 1.0},
        {{700, 600}, 2.0, 3.0},
        {{115, 147}, 115.0 / 350, 147.0 / 200},
        {{114, 85001}, 114.0 / 350, 85001.0 / 200},
    };
    for (const auto& c : cases) {
        const HPS hps = PageSpace(hdc, c.page);
        FONTMETRICS units{};
        ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof units, &units));
        // Within rounding of the pixel metrics (themselves rounded) times the scale.
        EXPECT_NEAR(units.lAveCharWidth, pixels.lAveCharWidth * c.unitsPerPixelX,
                    0.5 + c.unitsPerPixelX / 2)
            << c.page.cx;
        EXPECT_NEAR(units.lMaxBaselineExt, pixels.lMaxBaselineExt * c.unitsPerPixelY,
                    0.5 + c.unitsPerPixelY / 2)
            << c.page.cy;
        GpiDestroyPS(hps);
    }
}

// Callers ask for the platform's whole 208-byte record; the layer writes only what it has.
TEST_F(GpiTest, FontMetricsNeverWriteBeyondTheRecord) {
    const HDC hdc = OpenTestSurface(100, 100);
    const HPS hps = PixelSpace(hdc);
    // The guard lies directly behind the record and is as long as the requested size, so bytes
    // written past the record are seen there.
    struct {
        FONTMETRICS metrics;
        unsigned char guard[208];
    } buffer;
    std::memset(&buffer, 0x5A, sizeof buffer);
    ASSERT_TRUE(GpiQueryFontMetrics(hps, 208, &buffer.metrics));
    EXPECT_GT(buffer.metrics.lMaxBaselineExt, 0);
    EXPECT_THAT(buffer.guard, testing::Each(0x5A));

    // A shorter request gets just its bytes.
    std::memset(&buffer, 0x5A, sizeof buffer);
    ASSERT_TRUE(GpiQueryFontMetrics(hps, 4, &buffer.metrics));
    EXPECT_GT(buffer.metrics.lAveCharWidth, 0);
    // The fill pattern is still in this field, so the write stopped at the four bytes asked for.
    EXPECT_EQ(buffer.metrics.lMaxBaselineExt, 0x5A5A5A5A);
}

TEST_F(GpiTest, InvalidHandlesDoNothingAndFail) {
    const HDC hdc = OpenTestSurface(20, 20);
    const HPS live = PixelSpace(hdc);
    // This handle was valid until the next line destroys it, and no space is created afterwards
    // that could take its number again. Together with 0 and the unused 999 it covers the kinds of
    // bad handle.
    const HPS gone = PixelSpace(hdc);
    ASSERT_TRUE(GpiDestroyPS(gone));
    const POINTL point{1, 1};
    const RECTL rect{0, 0, 20, 20};
    const SIZEL page{10, 10};
    FONTMETRICS metrics{};
    const MATRIXLF matrix = Translation(0, 0);
    POINTL converted = point;
    for (const HPS hps : {HPS(0), gone, HPS(999)}) {
        EXPECT_FALSE(GpiDestroyPS(hps));
        EXPECT_FALSE(GpiSetPageViewport(hps, &rect));
        EXPECT_FALSE(GpiQueryFontMetrics(hps, sizeof metrics, &metrics));
        EXPECT_FALSE(GpiSetModelTransformMatrix(hps, 9, &matrix, TRANSFORM_REPLACE));
        EXPECT_FALSE(GpiConvert(hps, CVTC_PAGE, CVTC_DEVICE, 1, &converted));
        EXPECT_EQ(GpiCreateRegion(hps, 1, &rect), 0u);
        EXPECT_EQ(GpiSetClipRegion(hps, 0, nullptr), 0);
        EXPECT_FALSE(GpiSetColor(hps, CLR_WHITE));
        EXPECT_FALSE(GpiSetMix(hps, FM_OVERPAINT));
        EXPECT_FALSE(GpiSetLineType(hps, LINETYPE_DEFAULT));
        EXPECT_FALSE(GpiSetCurrentPosition(hps, &point));
        EXPECT_EQ(GpiPolyLine(hps, 1, &point), 0);
        EXPECT_EQ(GpiBox(hps, DRO_OUTLINE, &point, 0, 0), 0);
        EXPECT_EQ(GpiCharStringAt(hps, &point, 1, "x"), 0);
        EXPECT_FALSE(WinFillRect(hps, &rect, CLR_WHITE));
        EXPECT_FALSE(WinReleasePS(hps));
    }
    EXPECT_EQ(converted.x, point.x);
    // The destroyed space had drawn on this surface, so the black surface shows that its handle no
    // longer reaches it.
    EXPECT_EQ(CountOther(hdc, RGB_BLACK), 0);

    EXPECT_EQ(GpiCreatePS(0, 0, &page, PS_OPTIONS), 0u);
    EXPECT_EQ(GpiCreatePS(0, 55, &page, PS_OPTIONS), 0u);
    // A page without width has no scale, so no space is made for it, even on a valid device
    // context.
    const SIZEL noPage{0, 10};
    EXPECT_EQ(GpiCreatePS(0, hdc, &noPage, PS_OPTIONS), 0u);
    EXPECT_FALSE(GpiDestroyRegion(live, 0));
    EXPECT_FALSE(GpiDestroyRegion(live, 77));
    // The space is valid here but the region is not: failing takes both handles into account.
    EXPECT_EQ(GpiSetClipRegion(live, 77, nullptr), 0);
    EXPECT_EQ(WinGetPS(STUB_CLIENT + 1), 0u);
    EXPECT_EQ(WinOpenWindowDC(STUB_CLIENT + 1), 0u);
    // A presentation space of the window and one of the page are released each their own way.
    EXPECT_FALSE(WinReleasePS(live));
}

TEST_F(GpiTest, DestroyedHandlesAreTakenAgainAndRegionsGoWithTheirSpace) {
    const HDC hdc = OpenTestSurface(20, 20);
    const HPS first = PixelSpace(hdc);
    const RECTL rect{0, 0, 5, 5};
    const HRGN region = GpiCreateRegion(first, 1, &rect);
    GpiSetClipRegion(first, region, nullptr);
    ASSERT_TRUE(GpiDestroyPS(first));
    // The region selected in it went with it.
    EXPECT_FALSE(GpiDestroyRegion(first, region));

    const HPS second = PixelSpace(hdc);
    // The freed number is handed out again at once. A stale copy of a destroyed handle can
    // therefore refer to a new object, so callers must drop it.
    EXPECT_EQ(second, first);
    const HRGN again = GpiCreateRegion(second, 1, &rect);
    EXPECT_EQ(again, region);
    // A region belongs to the space that made it.
    const HPS other = PixelSpace(hdc);
    EXPECT_EQ(GpiSetClipRegion(other, again, nullptr), 0);
    EXPECT_FALSE(GpiDestroyRegion(other, again));
    // The owner can still destroy the region, so the refused calls through the other space left it
    // intact.
    EXPECT_TRUE(GpiDestroyRegion(second, again));
}

TEST_F(GpiTest, WindowSpaceAndDeviceContextFollowTheClientWidget) {
    QWidget client;
    client.resize(120, 90);
    SetStubClient(&client);
    // Before the device context exists the window's space gives metrics but draws nothing.
    const HPS early = WinGetPS(STUB_CLIENT);
    FONTMETRICS metrics{};
    EXPECT_TRUE(GpiQueryFontMetrics(early, sizeof metrics, &metrics));
    const RECTL rect{0, 0, 120, 90};
    // Filling reports success although there is no surface to draw on yet, so callers need not
    // treat this as a failure.
    EXPECT_TRUE(WinFillRect(early, &rect, CLR_WHITE));
    WinReleasePS(early);

    const HDC hdc = WinOpenWindowDC(STUB_CLIENT);
    ASSERT_NE(hdc, 0u);
    // A second opening returns the existing device context, and the widget leads to the same one,
    // so a window has a single surface.
    EXPECT_EQ(WinOpenWindowDC(STUB_CLIENT), hdc);
    EXPECT_EQ(QtSurfaceOf(&client), hdc);
    EXPECT_EQ(SurfaceImage(hdc).size(), QSize(120, 90));
    EXPECT_EQ(SurfaceImage(hdc).format(), QImage::Format_RGB32);
    const HPS window = WinGetPS(STUB_CLIENT);
    EXPECT_TRUE(WinFillRect(window, &rect, CLR_WHITE));
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 120 * 90);

    // Resizing replaces the contents: the white fill is gone and the new area is black, so
    // everything has to be painted again.
    QtResizeSurface(hdc, QSize(200, 50));
    EXPECT_EQ(SurfaceImage(hdc).size(), QSize(200, 50));
    EXPECT_EQ(CountOther(hdc, RGB_BLACK), 0);
    const RECTL bigger{0, 0, 200, 50};
    // The space was obtained before the resize, yet it reaches all 200 x 50 pixels without being
    // fetched again.
    WinFillRect(window, &bigger, CLR_RED);
    EXPECT_EQ(CountColor(hdc, RGB_RED), 200 * 50);
}

TEST_F(GpiTest, EmptySurfaceDrawsNothingUntilItHasASize) {
    const HDC hdc = QtOpenSurface(nullptr);
    const SIZEL page{100, 100};
    const HPS hps = GpiCreatePS(0, hdc, &page, PS_OPTIONS);
    const POINTL to{50, 50};
    // Nothing can be drawn yet, but the call succeeds and still moves the current position to (50,
    // 50).
    EXPECT_EQ(GpiPolyLine(hps, 1, &to), 1);
    const RECTL rect{0, 0, 100, 100};
    EXPECT_TRUE(WinFillRect(hps, &rect, CLR_WHITE));
    QtResizeSurface(hdc, QSize(100, 100));
    GpiSetColor(hps, CLR_WHITE);
    const POINTL back{0, 50};
    GpiPolyLine(hps, 1, &back);
    // The line runs from the position kept since the surface was empty, (50, 50), to (0, 50):
    // columns 0 to 50, 51 pixels. No viewport was set, so the page of 100 matches the surface of
    // 100 by itself.
    EXPECT_EQ(CountColor(hdc, RGB_WHITE), 51);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "tests/draw/draw_fixture.h"

namespace {

using LayoutSweepTest = DrawTest;

// Thresholds, primes, extremes and a few ordinary values.
const USHORT Y_AXIS_SAMPLE[] = {1,   2,   3,   4,   5,    7,    9,     10,    11,    97,
                                100, 101, 123, 997, 1000, 9973, 10000, 32749, 64997, 65000};

// Coarse steps over 0..4000 plus the sizes around each multiple of the character size at
// which the layout changes its mind.
std::vector<LONG> Sizes(LONG charSize, std::initializer_list<LONG> multiples) {
    std::vector<LONG> sizes;
    for (LONG s = 0; s <= 4000; s += 97) {
        sizes.push_back(s);
    }
    sizes.push_back(4000);
    for (LONG m : multiples) {
        for (LONG d : {-1, 0, 1}) {
            sizes.push_back(m * charSize + d);
        }
    }
    return sizes;
}

// Everything a layout must leave behind, whatever the client, font and Y maximum.
void ExpectConsistentLayout(LONG width, LONG height, LONG charHeight) {
    const USHORT yAxisMax = settings.options.yAxisMax;
    const USHORT flags = settings.options.displayFlags;
    ASSERT_EQ(layout.pageSize.cx, LONG(layout.plotLeft) + layout.charWidthUnits + 100);
    ASSERT_EQ(layout.pageSize.cy, 2 * LONG(layout.plotBottom) + yAxisMax + 1);
    ASSERT_GE(layout.plotLeft, 1);
    ASSERT_GE(layout.charWidthUnits, 1);
    ASSERT_EQ(layout.plotMatrix.lM31, layout.plotLeft);
    ASSERT_EQ(layout.plotMatrix.lM32, layout.plotBottom);
    ASSERT_GE(layout.hGridDivisions, 1);
    ASSERT_LE(layout.hGridDivisions, 10);
    if (flags & DF_HORZ_GRID) {
        ASSERT_EQ(yAxisMax % layout.hGridDivisions, 0);
    }
    if (!(flags & DF_HIDE_LABELS)) {
        ASSERT_EQ(layout.labelsSuppressed, height < 6 * charHeight ? 1 : 0);
    }

    ASSERT_EQ(fakeGpi.spaces.size(), 1u);
    const FakePS& ps = fakeGpi.spaces.at(GraphPS);
    ASSERT_EQ(ps.page.cx, layout.pageSize.cx);
    ASSERT_EQ(ps.page.cy, layout.pageSize.cy);
    ASSERT_EQ(ps.transform.lM31, layout.plotLeft);
    ASSERT_EQ(ps.transform.lM32, layout.plotBottom);
    ASSERT_EQ(fakeGpi.regions.size(), 1u);
    const FakeRegion& region = fakeGpi.regions.at(ClipRegion);
    ASSERT_EQ(region.owner, GraphPS);
    // The plot's corner lies on the client, so the region never reaches beyond it.
    ASSERT_EQ(region.rects.size(), 1u);
    ASSERT_GE(region.rects[0].xRight, 1);
    ASSERT_LE(region.rects[0].xRight, width + 1);
    ASSERT_LE(region.rects[0].yTop, height + 1);
    ASSERT_TRUE(fakeGpi.faults.empty()) << fakeGpi.faults.front();
}

// The title never starts left of the page nor past its right edge, and its baseline lies below
// the page's top edge; labels are whole fields.
void ExpectSanePaint() {
    fakeLog.Clear();
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    const std::vector<FakeCall> strings = CallsOf("GpiCharStringAt");
    for (size_t i = 0; i < strings.size(); ++i) {
        const FakeCall& c = strings[i];
        if (i == 0) {
            ASSERT_GE(c.args[0], 0);
            ASSERT_LT(c.args[0], layout.pageSize.cx);
            ASSERT_LT(c.args[1], layout.pageSize.cy);
            ASSERT_EQ(c.args[2], window.TitleLength);
        } else {
            ASSERT_EQ(c.args[2], layout.labelDigits - 1);
        }
        ASSERT_EQ(c.text.size(), size_t(c.args[2]));
    }
    ASSERT_TRUE(fakeGpi.faults.empty()) << fakeGpi.faults.front();
}

TEST_F(LayoutSweepTest, EveryClientFontAndMaximumGivesAConsistentLayout) {
    int run = 0;
    for (const USHORT yAxisMax : Y_AXIS_SAMPLE) {
        settings.options.yAxisMax = yAxisMax;
        for (LONG charSize = 1; charSize <= 40; ++charSize) {
            const LONG labelDigits = LONG(std::to_string(yAxisMax).size()) + 2;
            for (const LONG width : Sizes(charSize, {labelDigits})) {
                SCOPED_TRACE(testing::Message()
                             << "width " << width << " char " << charSize << " max " << yAxisMax);
                // Walk the flag combinations so grids, hidden labels and their returns mix.
                settings.options.displayFlags = USHORT((run++ % 8) << 1) & 0x000E;
                Layout(width, 400, charSize, 16);
                ExpectConsistentLayout(width, 400, 16);
                ExpectSanePaint();
                if (HasFatalFailure()) {
                    return;
                }
            }
            for (const LONG height : Sizes(charSize, {4, 6, 8, 9, 14})) {
                SCOPED_TRACE(testing::Message()
                             << "height " << height << " char " << charSize << " max " << yAxisMax);
                settings.options.displayFlags = USHORT((run++ % 8) << 1) & 0x000E;
                Layout(400, height, 8, charSize);
                ExpectConsistentLayout(400, height, charSize);
                if (HasFatalFailure()) {
                    return;
                }
            }
        }
    }
}

}  // namespace

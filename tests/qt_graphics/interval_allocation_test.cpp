// SPDX-License-Identifier: MIT
// One interval of the steady display, erase, new points and redraw, allocates nothing: the
// drawing code, the history and the graphics layer (Qt's painter included) reuse what they have.
#include <gtest/gtest.h>

#include <QWidget>

#include "draw/plot_layout.h"
#include "settings/options.h"
#include "tests/qt_graphics/allocation_count.h"
#include "tests/qt_graphics/monitor_setup.h"

namespace {

void RunIntervals(int count) {
    for (int i = 0; i < count; ++i) {
        RunInterval(USHORT(i * 37 % 130), USHORT(i * 11 % 90));
    }
}

TEST(IntervalAllocation, NoneWhileFillingBecomingFullOrScrolling) {
    QWidget client;
    for (const USHORT flags : {USHORT(0), USHORT(DF_HORZ_GRID | DF_VERT_GRID)}) {
        StartMonitor(&client, MonitorSetup{350, 200, flags, 100});
        for (const int warmUp : {5, 94, 50}) {
            RunIntervals(warmUp);
            StartCountingAllocations();
            RunInterval(40, 70);
            EXPECT_EQ(StopCountingAllocations(), 0) << flags << " after " << warmUp;
        }
    }
}

}  // namespace

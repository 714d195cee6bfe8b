// SPDX-License-Identifier: MIT
// Brings the monitor's drawing state up on a real surface the way window creation does, but
// without the window layer: settings, window state, screen font metrics, device context,
// layout, and the first full paint.
#pragma once

#include "platform/pmtypes.h"
#include "tests/app/test_monitor.h"

class QWidget;

struct MonitorSetup {
    int width;
    int height;
    USHORT displayFlags;
    USHORT yAxisMax;
};

// client stands behind the client window; it takes the client size. Default colours.
void StartMonitor(QWidget* client, const MonitorSetup& setup);
// A new client size, laid out and painted as WM_SIZE and the WM_PAINT after it would.
void ResizeMonitor(QWidget* client, int width, int height);
// One end of interval as the timer tick does it: erase, one new point per graph, redraw.
void RunInterval(ULONG swap, ULONG discard);

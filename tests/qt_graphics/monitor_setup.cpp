// SPDX-License-Identifier: MIT
#include "tests/qt_graphics/monitor_setup.h"

#include <QWidget>
#include <cstdio>

#include "draw/grid_path.h"
#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_graphics.h"
#include "settings/options.h"
#include "shell/window_state.h"
#include "tests/qt_graphics/window_stub.h"

// Builds the monitor in global settings, window, layout and history state, so that tests can drive
// the drawing code directly. StartMonitor clears what an earlier run left, then sets options,
// title and font sizes before ResizeMonitor lays out and paints. RunInterval steps that same
// history, so it needs StartMonitor first.
void StartMonitor(QWidget* client, const MonitorSetup& setup) {
    ResetQtGraphics();
    ResetWindowStub();
    ResetSettingsState();
    ResetWindowState();
    ResetPlotLayout();
    ResetGridPaths();
    CreateHistory();

    OptionsRecord& options = settings.options;
    options.secondsPerPoint = 5;
    options.yAxisMax = setup.yAxisMax;
    options.displayFlags = setup.displayFlags;
    ResetColors(options);
    ComputeColorValues();

    window.hwndClient = STUB_CLIENT;
    std::snprintf(window.TitleText, sizeof window.TitleText, "%s Monitor", "Swapping/Discarding");
    // The title's 8 + 1 + 10 characters and the 8 of " Monitor" make 27; another title needs
    // another count.
    window.TitleLength = 27;
    layout.plotMatrix = MATRIXLF{MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, 0, 0, 1};

    SetStubClient(client);
    const HPS screen = WinGetPS(STUB_CLIENT);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(screen, sizeof metrics, &metrics);
    layout.screenCharHeight = metrics.lMaxBaselineExt;
    layout.screenCharWidth = metrics.lAveCharWidth;
    WinReleasePS(screen);

    window.ClientDC = WinOpenWindowDC(STUB_CLIENT);
    ResizeMonitor(client, setup.width, setup.height);
    QueryGraphFontMetrics();
    BuildClipRegion(ClipRegion);
    GpiSetMix(GraphPS, FM_OVERPAINT);
    PaintClient(ClipRegion);
}

void ResizeMonitor(QWidget* client, int width, int height) {
    client->resize(width, height);
    QtResizeSurface(window.ClientDC, QSize(width, height));
    layout.clientRect = RECTL{0, 0, width, height};
    LayoutPlot(ClipRegion);
    PaintClient(ClipRegion);
}

// The erase comes first, while the history still holds the points on the surface. Only values 0
// and 1 are set here; a test that wants others, such as intervalValue[2], sets them before the
// call.
void RunInterval(ULONG swap, ULONG discard) {
    EraseGraphs();
    history.intervalValue[0] = swap;
    history.intervalValue[1] = discard;
    AdvanceHistory();
    DrawGraphs();
}

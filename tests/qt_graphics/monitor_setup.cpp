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

void StartMonitor(QWidget* client, const MonitorSetup& setup) {
    ResetQtGraphics();
    ResetWindowStub();
    ResetSettingsState(settings);
    ResetWindowState(window);
    ResetPlotLayout(layout, GraphPS, ClipRegion);
    ResetGridPaths(hGridPath, vGridPath);
    CreateHistory(history);

    OptionsRecord& options = settings.options;
    options.secondsPerPoint = 5;
    options.yAxisMax = setup.yAxisMax;
    options.displayFlags = setup.displayFlags;
    ResetColors(options);
    ComputeColorValues(settings);

    window.hwndClient = STUB_CLIENT;
    std::snprintf(window.TitleText, sizeof window.TitleText, "%s Monitor", "Swapping/Discarding");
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
    QueryGraphFontMetrics(layout, GraphPS);
    BuildClipRegion(layout, GraphPS, ClipRegion);
    GpiSetMix(GraphPS, FM_OVERPAINT);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
}

void ResizeMonitor(QWidget* client, int width, int height) {
    client->resize(width, height);
    QtResizeSurface(window.ClientDC, QSize(width, height));
    layout.clientRect = RECTL{0, 0, width, height};
    LayoutPlot(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
}

void RunInterval(ULONG swap, ULONG discard) {
    EraseGraphs(GraphPS, history, settings);
    history.intervalValue[0] = swap;
    history.intervalValue[1] = discard;
    AdvanceHistory(history);
    DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
}

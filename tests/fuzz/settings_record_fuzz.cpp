// SPDX-License-Identifier: MIT
// The stored settings record, any bytes of any length, read at start-up and then used as the
// window uses it: whatever was stored, the record that comes out is one the drawing can divide
// by and index with, and laying out, averaging and painting it stays inside every table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "draw/grid_path.h"
#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetFake();
    ResetProgramState();
    history = GraphHistory{};
    window.hab = 0x11;
    window.hwndClient = 0x51;
    window.ClientDC = WinOpenWindowDC(window.hwndClient);
    layout.plotMatrix = {MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, 0, 0, 1};
    FakeStoreOptions(std::string(reinterpret_cast<const char*>(data), size));

    LoadOptions(settings, window.hab, watchedSource.name);
    const OptionsRecord& options = settings.options;
    Require(options.secondsPerPoint >= 1 && options.secondsPerPoint <= 60);
    Require(options.yAxisMax >= 1 && options.yAxisMax <= 65000);
    Require(SmoothingModeOf(options) <= SMOOTH_EXPONENTIAL);
    Require(options.backgroundColor < COLOR_COUNT && options.titleColor < COLOR_COUNT);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        Require(options.graphColor[g] < COLOR_COUNT);
    }

    DeriveAverageWindow(history, settings);
    for (int i = 0; i < HISTORY_POINTS + 3; ++i) {
        for (int g = 0; g < GRAPH_COUNT; ++g) {
            history.intervalValue[g] = ULONG(i) * 977u * ULONG(g + 1);
        }
        AdvanceHistory(history);
    }
    layout.clientRect = {0, 0, options.windowPos.cx, options.windowPos.cy};
    layout.screenCharWidth = 8;
    layout.screenCharHeight = 16;
    LayoutPlot(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    EraseGraphs(GraphPS, history, settings);
    DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
    for (const std::string& fault : fakeGpi.faults) {
        std::fprintf(stderr, "%s\n", fault.c_str());
    }
    Require(fakeGpi.faults.empty());
    return 0;
}

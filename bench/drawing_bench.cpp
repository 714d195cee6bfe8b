// SPDX-License-Identifier: MIT
// What drawing costs through the Qt graphics layer: a full repaint of a small and a 4K client,
// one interval's erase, advance and redraw, and what an interval makes the widget blit, compared
// with the client's area, and allocate.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/qt/qt_surface.h"
#include "settings/options.h"
#include "tests/qt_graphics/monitor_setup.h"
#include "tests/qt_graphics/offscreen_environment.h"
#include "tests/qt_graphics/recording_client.h"
#include "tests/qt_graphics/window_stub.h"
#ifdef CORVANE_COUNT_ALLOCATIONS
#include "tests/qt_graphics/allocation_count.h"
#endif

namespace {

constexpr USHORT BOTH_GRIDS = DF_HORZ_GRID | DF_VERT_GRID;

// A busy but plausible load: each interval moves a curve by up to a fifth of the plot height.
USHORT Wave(int i, int graph) {
    return USHORT(30 + 20 * graph + (i * (7 + 4 * graph)) % 21);
}

constexpr int FILLING_POINTS = 50;

// Grids on, both histories full and scrolling: the most a paint or an interval draws.
void StartFullMonitor(QWidget* client, int width, int height) {
    StartMonitor(client, MonitorSetup{width, height, BOTH_GRIDS, 100});
    for (int i = 0; i < HISTORY_POINTS + 5; ++i) {
        RunInterval(Wave(i, 0), Wave(i, 1));
    }
}

void PaintClientAt(benchmark::State& state) {
    QWidget client;
    StartFullMonitor(&client, int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    }
    state.counters["client_px"] = double(state.range(0) * state.range(1));
}
BENCHMARK(PaintClientAt)->Args({350, 200})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

void OneInterval(benchmark::State& state) {
    QWidget client;
    StartFullMonitor(&client, int(state.range(0)), int(state.range(1)));
    int i = 0;
    for (auto _ : state) {
        EraseGraphs(GraphPS, history, settings);
        history.intervalValue[0] = Wave(i, 0);
        history.intervalValue[1] = Wave(i, 1);
        AdvanceHistory(history);
        DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
        ++i;
    }
}
BENCHMARK(OneInterval)->Args({350, 200})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

// On a shown widget, as the update timer's message runs it: the interval's drawing with blits
// held, and the one paint that blits what it changed when they are released. Only the pixels
// the curves touched are blitted, filling or scrolling.
void OneIntervalShown(benchmark::State& state) {
    RecordingClient client;
    const int width = int(state.range(0)), height = int(state.range(1));
    const bool filling = state.range(2) != 0;
    StartFullMonitor(&client, width, height);
    if (filling) {
        ResetHistory(history);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    }
    client.show();
    QCoreApplication::processEvents();
    double blitted = 0;
    double allocations = 0;
    int i = 0;
    for (auto _ : state) {
        if (filling && history.fillPos == FILLING_POINTS + 10) {
            state.PauseTiming();
            EraseGraphs(GraphPS, history, settings);
            history.fillPos = FILLING_POINTS;
            DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        client.blitted = QRect();
#ifdef CORVANE_COUNT_ALLOCATIONS
        StartCountingAllocations();
#endif
        QtHoldBlits();
        RunInterval(Wave(i, 0), Wave(i, 1));
        const QRect shown = QtReleaseBlits(StubWholePictureHeld) | client.blitted;
        QCoreApplication::processEvents();
#ifdef CORVANE_COUNT_ALLOCATIONS
        allocations += double(StopCountingAllocations());
#endif
        blitted += double(shown.width()) * shown.height();
        ++i;
    }
    const double intervals = double(state.iterations());
    const double clientArea = double(width) * height;
    state.counters["blit_px"] = blitted / intervals;
    state.counters["client_px"] = clientArea;
    state.counters["blit_share"] = blitted / intervals / clientArea;
#ifdef CORVANE_COUNT_ALLOCATIONS
    state.counters["allocs"] = allocations / intervals;
#endif
}
BENCHMARK(OneIntervalShown)
    ->ArgNames({"w", "h", "filling"})
    ->Args({350, 200, 0})
    ->Args({350, 200, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    UseOffscreenQt(CORVANE_BENCH_RUNTIME_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

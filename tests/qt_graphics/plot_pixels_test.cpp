// SPDX-License-Identifier: MIT
// The monitor's drawing code painting through the graphics layer onto a real backing store:
// where background, box, grids, labels, title and curves land, what an interval's erase and
// redraw leaves, and what it asks the widget to blit.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "app/timer_tick.h"
#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_surface.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"
#include "shell/pointer.h"
#include "shell/window_state.h"
#include "tests/history/publication_feed.h"
#include "tests/qt_graphics/monitor_setup.h"
#include "tests/qt_graphics/recording_client.h"
#include "tests/qt_graphics/surface_pixels.h"
#include "tests/qt_graphics/window_stub.h"

namespace {

constexpr USHORT BOTH_GRIDS = DF_HORZ_GRID | DF_VERT_GRID;

// Page to device as any linear mapping onto the client rounds it: to the nearest pixel.
int Column(int64_t pageX) {
    const int64_t w = layout.clientRect.xRight;
    return int((2 * int64_t(pageX) * w + layout.pageSize.cx) / (2 * int64_t(layout.pageSize.cx)));
}

// Points far above the plot lie far above the client: their rows are cut to int's range.
int Row(int64_t pageY) {
    const int64_t h = layout.clientRect.yTop;
    return int(std::clamp<int64_t>((2 * pageY * h + layout.pageSize.cy) / (2 * layout.pageSize.cy),
                                   INT32_MIN, INT32_MAX));
}

struct Box {
    int left;
    int bottom;
    int right;
    int top;
};

Box PlotBox() {
    return Box{Column(layout.plotLeft), Row(layout.plotBottom), Column(layout.plotLeft + 100),
               Row(layout.plotBottom + LONG(layout.plotTop))};
}

HDC Surface() {
    return window.ClientDC;
}

// The history of both graphs as a test sets it: a wave through the whole height, with spikes
// above the maximum, far above it and up to the largest count, and runs of zero along the
// bottom edge.
ULONG WaveValue(int i, int graph) {
    const int top = settings.options.yAxisMax;
    switch ((i + 7 * graph) % 13) {
        case 3:
            return 65000;
        case 5:
        case 6:
            return 0;
        case 9:
            return i % 2 ? 1000000 : 4000000000u;
        case 11:
            return UINT32_MAX;
        default:
            return ULONG((i * 37 + graph * 11) % (top + 1));
    }
}

void RunIntervals(int count) {
    for (int i = 0; i < count; ++i) {
        RunInterval(WaveValue(i, 0), WaveValue(i, 1));
    }
}

class PlotPixels : public testing::Test {
  protected:
    void Start(int width, int height, USHORT flags, USHORT yAxisMax = 100) {
        StartMonitor(&client, MonitorSetup{width, height, flags, yAxisMax});
    }

    // Title colour pixels of device columns x0..x1 and rows y0..y1.
    static int Blue(int x0, int y0, int x1, int y1) {
        return CountColor(Surface(), RGB_BLUE, x0, y0, x1, y1);
    }

    QWidget client;
};

TEST_F(PlotPixels, DefaultWindowHasItsBoxOnTheExpectedRowsAndColumns) {
    Start(350, 200, 0);
    // DejaVu Sans Mono 10 pt is 8 x 15 pixels, which fixes the layout.
    EXPECT_EQ(layout.plotLeft, 13);
    EXPECT_EQ(layout.plotBottom, 21);
    EXPECT_EQ(layout.pageSize.cx, 115);
    EXPECT_EQ(layout.pageSize.cy, 143);
    EXPECT_EQ(layout.hGridDivisions, 5);

    const Box box = PlotBox();
    EXPECT_EQ(box.left, 40);
    EXPECT_EQ(box.right, 344);
    EXPECT_EQ(box.bottom, 29);
    EXPECT_EQ(box.top, 169);
    const int width = box.right - box.left + 1;
    const int height = box.top - box.bottom + 1;
    EXPECT_EQ(Blue(box.left, box.bottom, box.right, box.bottom), width);
    EXPECT_EQ(Blue(box.left, box.top, box.right, box.top), width);
    EXPECT_EQ(Blue(box.left, box.bottom, box.left, box.top), height);
    EXPECT_EQ(Blue(box.right, box.bottom, box.right, box.top), height);
    // Inside, to the right and below the box there is only background.
    EXPECT_EQ(
        CountColor(Surface(), RGB_BLACK, box.left + 1, box.bottom + 1, box.right - 1, box.top - 1),
        (width - 2) * (height - 2));
    EXPECT_EQ(CountColor(Surface(), RGB_BLACK, box.right + 1, 0, 349, 199), 5 * 200);
    EXPECT_EQ(CountColor(Surface(), RGB_BLACK, box.left, 0, 349, box.bottom - 1),
              (350 - box.left) * box.bottom);
}

TEST_F(PlotPixels, BackgroundFillsTheWholeClient) {
    const struct {
        UCHAR index;
        QRgb rgb;
    } backgrounds[] = {{4, RGB_BLACK}, {5, RGB_WHITE}, {1, RGB_GREEN}};
    for (const auto& background : backgrounds) {
        Start(350, 200, DF_HIDE_LABELS);
        settings.options.backgroundColor = background.index;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        const Box box = PlotBox();
        const int outline = 2 * (box.right - box.left + 1) + 2 * (box.top - box.bottom - 1);
        EXPECT_EQ(CountColor(Surface(), RGB_BLUE), outline);
        EXPECT_EQ(CountColor(Surface(), background.rgb), 350 * 200 - outline);
    }
}

TEST_F(PlotPixels, GridLinesAreWholeLinesInTheTitleColourAndNothingElse) {
    const QSize sizes[] = {{350, 200}, {640, 400}, {1000, 180}};
    for (const QSize size : sizes) {
        Start(size.width(), size.height(), BOTH_GRIDS);
        const Box box = PlotBox();
        const LONG step = settings.options.yAxisMax / layout.hGridDivisions;
        std::set<int> columns, rows;
        for (int k = 1; k <= 9; ++k) {
            columns.insert(Column(layout.plotLeft + 10 * k));
        }
        for (int k = 1; k < layout.hGridDivisions; ++k) {
            rows.insert(Row(layout.plotBottom + k * step));
        }
        for (const int x : columns) {
            EXPECT_EQ(Blue(x, box.bottom, x, box.top), box.top - box.bottom + 1) << x;
        }
        for (const int y : rows) {
            EXPECT_EQ(Blue(box.left, y, box.right, y), box.right - box.left + 1) << y;
        }
        int onGrid = 0;
        for (int y = box.bottom + 1; y < box.top; ++y) {
            for (int x = box.left + 1; x < box.right; ++x) {
                onGrid += columns.count(x) || rows.count(y);
            }
        }
        EXPECT_EQ(Blue(box.left + 1, box.bottom + 1, box.right - 1, box.top - 1), onGrid)
            << size.width() << "x" << size.height();
    }
}

// However far above the maximum, up to the largest count, a curve rises to the plot's top edge
// on its true line and runs along the edge for as long as it stays above: it never reaches the
// title margin, and never wraps to the bottom.
TEST_F(PlotPixels, CurvesAboveTheMaximumRunAlongThePlotsTopEdge) {
    const struct {
        USHORT yAxisMax;
        ULONG high;
        ULONG higher;
    } cases[] = {
        {100, 65000, 65535},
        {100, 1000000, 4000000000u},
        {1, 0x80000000u, UINT32_MAX},
        {65000, 750000, UINT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yAxisMax);
        Start(350, 200, BOTH_GRIDS, c.yAxisMax);
        settings.options.graphColor[1] = 2;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        const Box box = PlotBox();
        const QImage titleMargin = SurfaceImage(Surface()).copy(0, 0, 350, 200 - box.top - 1);
        for (int i = 0; i < 30; ++i) {
            RunInterval(i % 2 ? c.high : 0, i % 3 ? c.higher : 0);
        }
        EXPECT_EQ(CountColor(Surface(), RGB_YELLOW, 0, box.top + 1, 349, 199), 0);
        EXPECT_EQ(CountColor(Surface(), RGB_RED, 0, box.top + 1, 349, 199), 0);
        EXPECT_EQ(SurfaceImage(Surface()).copy(0, 0, 350, 200 - box.top - 1), titleMargin);

        // The ceiling changes the top row alone: below it the curves are their true lines, as
        // a plot that cuts them at the edge draws them.
        const QImage alongTheTop = SurfaceImage(Surface()).copy();
        GpiSetClipCeiling(GraphPS, FALSE);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        const QImage cut = SurfaceImage(Surface()).copy();
        GpiSetClipCeiling(GraphPS, TRUE);
        const int topRow = 199 - box.top;
        EXPECT_EQ(alongTheTop.copy(0, topRow + 1, 350, 200 - topRow - 1),
                  cut.copy(0, topRow + 1, 350, 200 - topRow - 1));
        EXPECT_NE(alongTheTop.copy(0, topRow, 350, 1), cut.copy(0, topRow, 350, 1));
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        EXPECT_EQ(SurfaceImage(Surface()), alongTheTop);
    }
}

// A run of points above the maximum stands on the top row over exactly its span: from where the
// rising stroke's true line reaches the edge to where the falling one's leaves it, and nowhere
// else.
TEST_F(PlotPixels, ARunAboveTheMaximumStandsOnTheTopRowForItsSpan) {
    Start(700, 300, 0, 100);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    const ULONG values[] = {0, 50, 300, 9000, 250, 90, 0, 1000, 0, 0, 101, 0, 40};
    for (const ULONG value : values) {
        RunInterval(value, 0);
    }
    const Box box = PlotBox();
    const auto onTop = [&](int x) { return DevicePixel(Surface(), x, box.top) == RGB_YELLOW; };
    const int count = int(std::size(values));
    const auto column = [](int k) { return Column(layout.plotLeft + k); };
    const auto row = [&values](int k) { return double(Row(layout.plotBottom + LONG(values[k]))); };
    // Where the segment from point k to point k + 1 meets the top row.
    const auto crossing = [&](int k) {
        return column(k) + (box.top - row(k)) * (column(k + 1) - column(k)) / (row(k + 1) - row(k));
    };
    std::vector<std::pair<double, double>> spans;
    for (int k = 1; k + 1 < count; ++k) {
        if (values[k] > 100 && values[k - 1] <= 100) {
            int last = k;
            while (values[last + 1] > 100) {
                ++last;
            }
            spans.emplace_back(crossing(k - 1), crossing(last));
        }
    }
    ASSERT_EQ(spans.size(), 3u);
    for (int x = box.left + 1; x < box.right; ++x) {
        bool inside = false;
        bool nearEdge = false;
        for (const auto& [from, to] : spans) {
            inside = inside || (x >= from && x <= to);
            nearEdge = nearEdge || std::abs(x - from) < 1 || std::abs(x - to) < 1;
        }
        if (!nearEdge) {
            EXPECT_EQ(onTop(x), inside) << "column " << x;
        }
    }
}

// The memory stall strip: one cell per point along the bottom edge, a few pixels tall, shaded
// from the background at no stall to magenta at all of the time; the box's edges stay whole over
// it, and with the strip off nothing is drawn there.
TEST_F(PlotPixels, TheStallStripShadesEachPointsCellByItsShare) {
    const struct {
        USHORT share;
        QRgb shade;
    } runs[] = {{0, RGB_BLACK}, {STALL_WHOLE / 2, 0x7F007F}, {STALL_WHOLE, 0xFF00FF}};
    for (const USHORT flags : {USHORT(DF_STALL_STRIP | BOTH_GRIDS), USHORT(BOTH_GRIDS)}) {
        SCOPED_TRACE(flags);
        Start(700, 300, flags, 100);
        for (const auto& run : runs) {
            for (int i = 0; i < 20; ++i) {
                history.intervalStall[STALL_SOME] = run.share;
                RunInterval(60, 70);
            }
        }
        const Box box = PlotBox();
        const bool on = (flags & DF_STALL_STRIP) != 0;
        const auto column = [](int k) { return Column(layout.plotLeft + k); };
        for (int r = 0; r < 3; ++r) {
            // Well inside the run's cells, between two vertical grid lines.
            const int x = (column(20 * r + 5) + column(20 * r + 6)) / 2;
            for (int row = box.bottom + 1; row <= box.bottom + 4; ++row) {
                EXPECT_EQ(DevicePixel(Surface(), x, row), on ? runs[r].shade : RGB_BLACK)
                    << "run " << r << " row " << row;
            }
            EXPECT_NE(DevicePixel(Surface(), x, box.bottom + 8),
                      runs[r].shade == RGB_BLACK ? 0xFF00FFu : runs[r].shade);
            EXPECT_EQ(DevicePixel(Surface(), x, box.bottom), RGB_BLUE);
        }
        for (int row = box.bottom; row <= box.bottom + 4; ++row) {
            EXPECT_EQ(DevicePixel(Surface(), box.left, row), RGB_BLUE) << "left edge row " << row;
        }
        // No cell stands beyond the newest point.
        EXPECT_EQ(
            CountColor(Surface(), 0xFF00FF, column(60) + 1, box.bottom, box.right, box.bottom + 6),
            0);
    }
}

// The swap-in curve is drawn in the third colour while its graph is shown, and not at all
// otherwise; the two graphs drawn always stay as they were.
TEST_F(PlotPixels, TheSwapInCurveIsDrawnInItsColourOnlyWhileShown) {
    for (const USHORT flags : {USHORT(DF_SWAPIN_GRAPH), USHORT(0)}) {
        SCOPED_TRACE(flags);
        Start(350, 200, flags, 100);
        settings.options.graphColor[1] = 2;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        for (int i = 0; i < 30; ++i) {
            history.intervalValue[2] = 60;
            RunInterval(20, 40);
        }
        const Box box = PlotBox();
        const int row = Row(layout.plotBottom + 60);
        const int x = (box.left + box.right) / 4;
        EXPECT_EQ(DevicePixel(Surface(), x, row), flags ? RGB_GREEN : RGB_BLACK);
        EXPECT_EQ(CountColor(Surface(), RGB_GREEN) > 0, flags != 0);
        EXPECT_EQ(DevicePixel(Surface(), x, Row(layout.plotBottom + 20)), RGB_YELLOW);
        EXPECT_EQ(DevicePixel(Surface(), x, Row(layout.plotBottom + 40)), RGB_RED);
    }
}

// A point a graph did not measure is no value: its curve breaks around it instead of dipping to
// zero, and the stall strip leaves its cell at the background.
TEST_F(PlotPixels, APointNotMeasuredBreaksTheCurveAndLeavesItsCell) {
    Start(700, 300, DF_STALL_STRIP, 100);
    settings.options.graphColor[1] = 2;
    ComputeColorValues(settings);
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    for (int i = 0; i < 40; ++i) {
        history.intervalStall[STALL_SOME] = STALL_WHOLE;
        history.intervalUnmeasured =
            USHORT(i >= 20 && i < 25 ? (1u << 0) | (1u << (GRAPH_COUNT + STALL_SOME)) : 0);
        RunInterval(60, 40);
    }
    const Box box = PlotBox();
    const auto column = [](int k) { return Column(layout.plotLeft + k); };
    // Strictly between the last point before the gap and the first after it.
    const int gapLeft = column(19) + 2;
    const int gapRight = column(25) - 2;
    EXPECT_EQ(CountColor(Surface(), RGB_YELLOW, gapLeft, box.bottom, gapRight, box.top), 0);
    EXPECT_EQ(
        CountColor(Surface(), 0xFF00FF, column(19) + 1, box.bottom, column(24) - 1, box.bottom + 3),
        0);
    // Neither the swapping curve nor the strip reaches zero there: the rows below are clean.
    EXPECT_EQ(CountColor(Surface(), RGB_YELLOW, box.left + 1, box.bottom, box.right - 1,
                         Row(layout.plotBottom + 50)),
              0);
    // The discarding curve and the curve on either side of the gap go on.
    EXPECT_GT(CountColor(Surface(), RGB_RED, gapLeft, box.bottom, gapRight, box.top), 0);
    EXPECT_EQ(DevicePixel(Surface(), (column(5) + column(6)) / 2, Row(layout.plotBottom + 60)),
              RGB_YELLOW);
    EXPECT_EQ(DevicePixel(Surface(), (column(30) + column(31)) / 2, Row(layout.plotBottom + 60)),
              RGB_YELLOW);
}

// After every interval, filling or scrolling, the incrementally updated picture is exactly the
// one a full repaint gives: grid and box pixels under the old curves are back, and no pixel of
// an old curve is left anywhere.
// Also where the strip stands mostly blank, as on an idle machine, whose blank cells an interval
// leaves as they are, and over runs of intervals between repaints.
TEST_F(PlotPixels, EveryIntervalLeavesExactlyWhatAFullRepaintDraws) {
    const struct {
        QSize size;
        USHORT flags;
        USHORT yAxisMax;
        // A stall in one interval of so many, none in the others; a repaint to compare with
        // after so many intervals.
        int stallEvery;
        int compareEvery;
    } cases[] = {
        {{350, 200}, BOTH_GRIDS, 100, 1, 1},
        {{350, 200}, 0, 100, 1, 1},
        {{350, 200}, DF_HIDE_LABELS | DF_HORZ_GRID, 7, 1, 1},
        {{640, 400}, DF_VERT_GRID, 65000, 1, 1},
        {{350, 200}, BOTH_GRIDS | DF_STALL_STRIP | DF_SWAPIN_GRAPH, 100, 1, 1},
        {{640, 400}, DF_STALL_STRIP | DF_SWAPIN_GRAPH, 65000, 1, 1},
        {{350, 200}, DF_STALL_STRIP | DF_SWAPIN_GRAPH, 100, 7, 1},
        {{350, 200}, DF_STALL_STRIP, 100, 5, 9},
        {{350, 200}, BOTH_GRIDS | DF_STALL_STRIP, 100, 6, 11},
        {{640, 400}, DF_HORZ_GRID | DF_STALL_STRIP, 65000, 4, 7},
    };
    for (const auto& c : cases) {
        Start(c.size.width(), c.size.height(), c.flags, c.yAxisMax);
        settings.options.graphColor[1] = 1;
        settings.options.graphColor[2] = 2;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        for (int i = 0; i < 130; ++i) {
            history.intervalValue[2] = WaveValue(i, 2);
            history.intervalStall[STALL_SOME] =
                i % c.stallEvery == 0 ? USHORT(i * 739 % (STALL_WHOLE + 1)) : 0;
            // Points a counter did not measure, alone and in runs, of one series or several.
            history.intervalUnmeasured = USHORT(i % 9 == 4    ? 1u << 0
                                                : i % 13 < 3  ? (1u << 1) | (1u << 2)
                                                : i % 17 == 8 ? 1u << (GRAPH_COUNT + STALL_SOME)
                                                              : 0);
            RunInterval(WaveValue(i, 0), WaveValue(i, 1));
            if (i % c.compareEvery != c.compareEvery - 1) {
                continue;
            }
            const QImage incremental = SurfaceImage(Surface()).copy();
            PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window,
                        ClipRegion);
            ASSERT_EQ(incremental, SurfaceImage(Surface()))
                << c.size.width() << "x" << c.size.height() << " flags " << c.flags << " interval "
                << i << (history.historyFull ? " scrolling" : " filling");
        }
        EXPECT_TRUE(history.historyFull);
    }
}

PublicationFeed tickFeed;

// The sampler measured one more second at these pages per second, and woke the window.
void Tick(ULONG swap, ULONG discard) {
    tickFeed.Cycle(swap, discard);
    TimerTick(testMonitor);
}

// The picture the intervals drew is the one a repaint draws, which leaves it as it stands.
void ExpectWhatARepaintDraws(const QImage& drawn) {
    PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    EXPECT_EQ(SurfaceImage(Surface()), drawn);
}

// While nobody sees the window the intervals draw nothing and leave the picture as it stood;
// the repaint when it is seen again shows exactly what drawing all along would have, and the
// intervals after it go on from there.
TEST_F(PlotPixels, AWindowSeenAgainShowsWhatDrawingAllAlongWouldHave) {
    const struct {
        const char* name;
        int unseenFrom, seenAgainAt, end;
    } cases[] = {
        {"filling", 10, 40, 60},
        {"becoming full and scrolling", 90, 140, 170},
        {"scrolling", 120, 125, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage reference[2];
        for (const bool unseenForAWhile : {false, true}) {
            RecordingClient shown;
            StartMonitor(&shown, MonitorSetup{350, 200, BOTH_GRIDS, 100});
            settings.options.secondsPerPoint = 1;
            ResetSampleExchange(exchange, storedScrapes);
            tickFeed = PublicationFeed{};
            exchange.awaitingFirstSample = 0;
            ResetPointerState(pointer);
            SyncElapsedSeconds(interval, exchange);
            QImage lastSeen;
            int invalidations = 0;
            for (int t = 0; t < c.end; ++t) {
                if (unseenForAWhile && t == c.unseenFrom) {
                    SetStubShowing(false);
                    lastSeen = SurfaceImage(Surface()).copy();
                    invalidations = StubInvalidations();
                }
                if (t == c.seenAgainAt) {
                    if (unseenForAWhile) {
                        ASSERT_EQ(SurfaceImage(Surface()), lastSeen) << "drawn while unseen";
                        EXPECT_GT(StubInvalidations(), invalidations);
                        SetStubShowing(true);
                        shown.show();
                        QCoreApplication::processEvents();
                        ASSERT_GT(shown.paints, 0);
                        EXPECT_EQ(shown.blitted, QRect(0, 0, 350, 200));
                        EXPECT_EQ(SurfaceImage(Surface()), reference[0]);
                    } else {
                        reference[0] = SurfaceImage(Surface()).copy();
                        ExpectWhatARepaintDraws(reference[0]);
                    }
                }
                Tick(WaveValue(t, 0), WaveValue(t, 1));
            }
            EXPECT_EQ(history.fillPos, std::min(c.end, HISTORY_POINTS - 1));
            if (unseenForAWhile) {
                EXPECT_EQ(SurfaceImage(Surface()), reference[1]);
            } else {
                reference[1] = SurfaceImage(Surface()).copy();
                ExpectWhatARepaintDraws(reference[1]);
            }
        }
    }
}

// The rows of the label column that hold ink, as runs from bottom to top: the bottom of each
// run is a label's baseline row (digits have no descenders). The top label is centred on the
// plot's top edge; the title, which may reach into the column, stands higher.
std::vector<int> LabelBaselines(int columns, int topRow) {
    std::vector<int> bottoms;
    bool inRun = false;
    for (int y = 0; y <= topRow; ++y) {
        const bool ink = CountColor(Surface(), RGB_BLUE, 0, y, columns - 1, y) > 0;
        if (ink && !inRun) {
            bottoms.push_back(y);
        }
        inRun = ink;
    }
    return bottoms;
}

TEST_F(PlotPixels, LabelsStandCentredOnTheirValuesAndRightAligned) {
    const struct {
        USHORT yAxisMax;
        USHORT flags;
        std::vector<ULONG> values;
    } cases[] = {
        {100, 0, {0, 20, 40, 60, 80, 100}},
        {65000, 0, {0, 13000, 26000, 39000, 52000, 65000}},
        {123, 0, {0, 24, 48, 72, 96, 120}},
        {123, DF_HORZ_GRID, {0, 41, 82, 123}},
        {4, 0, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        Start(350, 200, c.flags, c.yAxisMax);
        const Box box = PlotBox();
        std::vector<int> expected;
        for (const ULONG v : c.values) {
            const LONG baseline = LONG(layout.plotBottom) - layout.graphCharHeight / 2 + LONG(v);
            if (baseline >= 0) {
                expected.push_back(Row(baseline));
            }
        }
        const QFontMetrics font(QtDefaultFont());
        EXPECT_EQ(LabelBaselines(box.left, box.top + font.capHeight() / 2), expected) << c.yAxisMax;

        // Right-aligned: every label ends in the same column, and the widest starts leftmost.
        const int digits = std::to_string(c.values.back()).size();
        std::set<int> rightEdges;
        int leftOfTop = box.left, leftOfZero = box.left;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int y0 = expected[i], y1 = expected[i] + font.capHeight() - 1;
            int left = box.left, right = -1;
            for (int x = 0; x < box.left; ++x) {
                if (Blue(x, y0, x, y1) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            rightEdges.insert(right);
            (i == 0 ? leftOfZero : leftOfTop) = left;
        }
        EXPECT_LE(*rightEdges.rbegin() - *rightEdges.begin(), 1) << c.yAxisMax;
        if (digits > 1) {
            EXPECT_LT(leftOfTop, leftOfZero) << c.yAxisMax;
        }
    }
}

TEST_F(PlotPixels, TitleStandsAboveThePlotNearTheCentre) {
    Start(350, 200, 0);
    const Box box = PlotBox();
    const QFontMetrics font(QtDefaultFont());
    const LONG titleX = (layout.pageSize.cx - layout.graphCharWidth * window.TitleLength) / 2 - 3;
    const int baseline = Row(layout.plotBottom + 100 + (layout.graphCharHeight + 1) / 2);
    // Right of the label column, so the top label, centred on the top edge, is not counted.
    int left = 350, right = -1, bottom = 200, top = -1;
    for (int y = box.top + 1; y < 200; ++y) {
        for (int x = box.left + 1; x < 350; ++x) {
            if (DevicePixel(Surface(), x, y) == RGB_BLUE) {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        }
    }
    EXPECT_NEAR(left, Column(titleX), 2);
    EXPECT_NEAR(right - left + 1, font.horizontalAdvance(window.TitleText), 3);
    // "Swapping" hangs below the baseline; the capitals stand on it.
    EXPECT_LT(bottom, baseline);
    EXPECT_GE(bottom, baseline - font.descent());
    EXPECT_GT(Blue(0, baseline, 349, baseline), 0);
    EXPECT_LE(top, baseline + font.ascent());
    EXPECT_GT(bottom, box.top);
}

TEST_F(PlotPixels, HiddenOrSuppressedLabelsLeaveOnlyTheBoxAndGrids) {
    const struct {
        QSize size;
        USHORT flags;
    } cases[] = {
        {{350, 200}, DF_HIDE_LABELS | BOTH_GRIDS},
        {{350, 80}, BOTH_GRIDS},
    };
    for (const auto& c : cases) {
        Start(c.size.width(), c.size.height(), c.flags);
        RunIntervals(40);
        const Box box = PlotBox();
        const int all = CountColor(Surface(), RGB_BLUE);
        EXPECT_GT(all, 0);
        EXPECT_EQ(Blue(box.left, box.bottom, box.right, box.top), all)
            << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(CountColor(Surface(), RGB_YELLOW, 0, box.top + 1, c.size.width() - 1,
                             c.size.height() - 1),
                  0);
    }
}

QRect CurveBounds() {
    int left = INT32_MAX, right = INT32_MIN, bottom = INT32_MAX, top = INT32_MIN;
    const LONG count = CurvePointCount(history);
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        for (LONG i = 0; i < count; ++i) {
            const POINTL& p = history.points[g][i];
            left = std::min(left, Column(layout.plotLeft + p.x));
            right = std::max(right, Column(layout.plotLeft + p.x));
            bottom = std::min(bottom, Row(layout.plotBottom + p.y));
            top = std::max(top,
                           Row(layout.plotBottom + std::min<LONG>(p.y, settings.options.yAxisMax)));
        }
    }
    const int h = layout.clientRect.yTop;
    return QRect(QPoint(left - 1, h - 1 - top - 1), QPoint(right + 1, h - 1 - bottom + 1));
}

// An interval blits no more than the rectangle its curves touched, the old ones it erased and
// the new ones it drew: while filling and while scrolling, when the grids and the box are drawn
// again everywhere but change only what the erased curves had covered.
TEST_F(PlotPixels, AnIntervalBlitsNoMoreThanItsCurvesTouched) {
    RecordingClient shown;
    StartMonitor(&shown, MonitorSetup{350, 200, BOTH_GRIDS, 100});
    shown.show();
    QCoreApplication::processEvents();
    ASSERT_GT(shown.paints, 0);

    for (const int before : {10, 100, 5}) {
        SCOPED_TRACE(before);
        RunIntervals(before);
        shown.blitted = QRect();
        const QRect old = CurveBounds();
        RunInterval(30, 60);
        QCoreApplication::processEvents();
        EXPECT_FALSE(shown.blitted.isEmpty());
        EXPECT_TRUE((old | CurveBounds()).contains(shown.blitted))
            << shown.blitted.x() << "," << shown.blitted.y() << " " << shown.blitted.width() << "x"
            << shown.blitted.height();
    }
    EXPECT_TRUE(history.historyFull);

    // Flat curves that stay where they are change a strip along them, not the plot.
    for (int i = 0; i < HISTORY_POINTS; ++i) {
        RunInterval(0, 0);
    }
    QCoreApplication::processEvents();
    shown.blitted = QRect();
    RunInterval(0, 0);
    QCoreApplication::processEvents();
    EXPECT_LE(shown.blitted.height(), 3);

    // A full repaint inside the paint event asks for no second one.
    shown.paints = 0;
    shown.blitted = QRect();
    WinInvalidateRect(STUB_CLIENT, nullptr, FALSE);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.paints, 1);
    EXPECT_EQ(shown.blitted, QRect(0, 0, 350, 200));
}

// While blits are held, as the window layer holds them for a timer message, what an interval
// draws reaches the window's backing store when they are released, copied there from the
// surface without a paint event, and leaves nothing for a later one; every release does so, an
// inner one too. A client that waits for its whole repaint is painted as usual instead.
TEST_F(PlotPixels, HeldBlitsReachTheBackingStoreAtEachRelease) {
    RecordingClient shown;
    StartMonitor(&shown, MonitorSetup{350, 200, BOTH_GRIDS, 100});
    shown.show();
    QCoreApplication::processEvents();
    RunIntervals(110);
    QCoreApplication::processEvents();
    ASSERT_TRUE(StubWholePictureHeld(&shown));
    const auto onScreen = [&] {
        return static_cast<const QImage*>(shown.backingStore()->paintDevice())->copy();
    };
    ASSERT_EQ(onScreen(), SurfaceImage(Surface()));
    shown.paints = 0;
    const QRect old = CurveBounds();

    QtHoldBlits();
    QtHoldBlits();
    RunInterval(30, 60);
    EXPECT_NE(onScreen(), SurfaceImage(Surface()));
    const QRect blitted = QtReleaseBlits(StubWholePictureHeld);
    EXPECT_EQ(onScreen(), SurfaceImage(Surface()));
    EXPECT_FALSE(blitted.isEmpty());
    EXPECT_TRUE((old | CurveBounds()).contains(blitted));

    RunInterval(90, 10);
    EXPECT_NE(onScreen(), SurfaceImage(Surface()));
    QtReleaseBlits(StubWholePictureHeld);
    EXPECT_EQ(onScreen(), SurfaceImage(Surface()));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.paints, 0);

    // Invalid: the release paints the client, whole, at once.
    WinInvalidateRect(STUB_CLIENT, nullptr, FALSE);
    QtHoldBlits();
    RunInterval(40, 20);
    QtReleaseBlits(StubWholePictureHeld);
    EXPECT_EQ(shown.paints, 1);
    EXPECT_TRUE(StubWholePictureHeld(&shown));
    QCoreApplication::processEvents();
    EXPECT_EQ(onScreen(), SurfaceImage(Surface()));

    // Released, drawing asks for a paint event again.
    shown.paints = 0;
    RunInterval(50, 30);
    EXPECT_EQ(shown.paints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.paints, 1);
    EXPECT_EQ(onScreen(), SurfaceImage(Surface()));
}

TEST_F(PlotPixels, PicturesOfTypicalStates) {
    const struct {
        const char* name;
        QSize size;
        USHORT flags;
        USHORT yAxisMax;
        int intervals;
    } states[] = {
        {"default-window", {350, 200}, 0, 100, 40},
        {"grids-on", {350, 200}, BOTH_GRIDS, 100, 60},
        {"labels-hidden", {350, 200}, DF_HIDE_LABELS | BOTH_GRIDS, 100, 60},
        {"maximum-65000", {500, 300}, BOTH_GRIDS, 65000, 60},
        {"full-history", {640, 400}, BOTH_GRIDS, 100, 150},
    };
    const QDir pictures(CORVANE_PICTURES_DIR);
    ASSERT_TRUE(pictures.mkpath("."));
    for (const auto& state : states) {
        Start(state.size.width(), state.size.height(), state.flags, state.yAxisMax);
        settings.options.graphColor[1] = 2;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        for (int i = 0; i < state.intervals; ++i) {
            const int top = state.yAxisMax;
            RunInterval(USHORT(top / 2 + (top / 3) * ((i * 7) % 11 - 5) / 5),
                        USHORT(top / 5 + (top / 6) * ((i * 5) % 7 - 3) / 3));
        }
        const QString file = pictures.filePath(QString("%1.png").arg(state.name));
        EXPECT_TRUE(SurfaceImage(Surface()).save(file)) << state.name;
        EXPECT_GT(CountColor(Surface(), RGB_YELLOW), 0) << state.name;
        EXPECT_GT(CountColor(Surface(), RGB_RED), 0) << state.name;
        EXPECT_GT(CountColor(Surface(), RGB_BLUE), 0) << state.name;
    }
}

// The pure colour the layer paints a colour value in.
QRgb Rgb(LONG color) {
    return QRgb(GpiQueryRGBColor(GraphPS, 0, color)) & 0xFFFFFF;
}

bool InPlot(const Box& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
}

// The plot box as the widget's own rectangle, rows counted from the top.
QRect PlotRect(const Box& box) {
    const int h = layout.clientRect.yTop;
    return QRect(QPoint(box.left, h - 1 - box.top), QPoint(box.right, h - 1 - box.bottom));
}

// An interval's erase leaves the background exactly where a curve was seen, and every other
// pixel as it was, grids, box, strip and labels included: while filling, while scrolling, and
// over a history with nothing in it yet. Where the curves crossed grid or box lines those lines
// are cut, for the draw to mend.
TEST_F(PlotPixels, AnIntervalsEraseLeavesTheBackgroundExactlyWhereTheCurvesWere) {
    const struct {
        const char* name;
        USHORT flags;
        int intervals;
    } cases[] = {
        {"empty", BOTH_GRIDS, 0},
        {"filling", BOTH_GRIDS, 20},
        {"scrolling", BOTH_GRIDS, 130},
        {"scrolling with strip and swap-in", BOTH_GRIDS | DF_STALL_STRIP | DF_SWAPIN_GRAPH, 130},
        {"scrolling without grids", 0, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start(350, 200, c.flags);
        settings.options.graphColor[2] = 2;
        ComputeColorValues(settings);
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        for (int i = 0; i < c.intervals; ++i) {
            history.intervalValue[2] = WaveValue(i, 2);
            history.intervalStall[STALL_SOME] = USHORT(i * 739 % (STALL_WHOLE + 1));
            RunInterval(WaveValue(i, 0), WaveValue(i, 1));
        }
        const QRgb background = Rgb(settings.backgroundColorValue);
        std::set<QRgb> curveColours;
        for (int g = 0; g < GRAPH_COUNT; ++g) {
            if (SeriesShown(settings, g)) {
                curveColours.insert(Rgb(settings.graphColorValue[g]));
            }
        }
        const QImage before = SurfaceImage(Surface()).copy();
        EraseGraphs(GraphPS, history, settings);
        const QImage& after = SurfaceImage(Surface());
        int erased = 0, wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 350; ++x) {
                const QRgb was = before.pixel(x, y) & 0xFFFFFF;
                const bool curve = curveColours.count(was) > 0;
                erased += curve;
                wrong += (after.pixel(x, y) & 0xFFFFFF) != (curve ? background : was);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(erased > 0, c.intervals > 0);
        if (c.intervals > 0) {
            // The grids and box alone, as a history of no points shows them.
            const QImage cut = after.copy();
            const GraphHistory kept = history;
            history.fillPos = 0;
            history.historyFull = 0;
            PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window,
                        ClipRegion);
            history = kept;
            int mended = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 350; ++x) {
                    mended += (SurfaceImage(Surface()).pixel(x, y) & 0xFFFFFF) == RGB_BLUE &&
                              (cut.pixel(x, y) & 0xFFFFFF) == background;
                }
            }
            EXPECT_GT(mended, 0) << "no grid or box pixel was under a curve";
        }
    }
}

// An interval's draw after its erase adds the curves and, once the history scrolls, the grids
// and the box the erase cut; it fills no background and draws no title or label. The title and
// background colours change behind the monitor's back just before the draw, so what it paints
// in them shows: the picture is a whole repaint's, but for the grids and box of a scrolling plot,
// which stand in the new title colour. What it asks the widget to show lies inside the plot.
TEST_F(PlotPixels, AnIntervalsDrawAddsOnlyTheCurvesAndWhileScrollingTheGridsAndBox) {
    const struct {
        const char* name;
        USHORT flags;
        int intervals;
        bool scrolling;
    } cases[] = {
        {"first point", BOTH_GRIDS, 0, false},
        {"filling", BOTH_GRIDS, 20, false},
        {"becoming full", BOTH_GRIDS, HISTORY_POINTS - 1, true},
        {"scrolling", BOTH_GRIDS, 130, true},
        {"scrolling without grids", 0, 130, true},
        {"scrolling with the horizontal grid", DF_HORZ_GRID, 130, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingClient shown;
        StartMonitor(&shown, MonitorSetup{350, 200, c.flags, 100});
        shown.show();
        QCoreApplication::processEvents();
        RunIntervals(c.intervals);
        QCoreApplication::processEvents();
        shown.blitted = QRect();

        EraseGraphs(GraphPS, history, settings);
        history.intervalValue[0] = 0;
        history.intervalValue[1] = 70;
        AdvanceHistory(history);
        ASSERT_EQ(bool(history.historyFull), c.scrolling);
        const LONG title = settings.titleColorValue;
        const LONG background = settings.backgroundColorValue;
        settings.titleColorValue = CLR_GREEN;
        settings.backgroundColorValue = CLR_WHITE;
        DrawGraphs(layout, GraphPS, hGridPath, vGridPath, history, settings);
        const QImage drawn = SurfaceImage(Surface()).copy();
        QCoreApplication::processEvents();
        const Box box = PlotBox();
        EXPECT_FALSE(shown.blitted.isEmpty());
        EXPECT_TRUE(PlotRect(box).contains(shown.blitted))
            << shown.blitted.x() << "," << shown.blitted.y() << " " << shown.blitted.width() << "x"
            << shown.blitted.height();

        settings.titleColorValue = title;
        settings.backgroundColorValue = background;
        PaintClient(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
        const QImage& whole = SurfaceImage(Surface());
        int wrong = 0, redrawn = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 350; ++x) {
                const QRgb repainted = whole.pixel(x, y) & 0xFFFFFF;
                const bool lineOfThePlot =
                    c.scrolling && repainted == RGB_BLUE && InPlot(box, x, 199 - y);
                redrawn += lineOfThePlot;
                wrong += (drawn.pixel(x, y) & 0xFFFFFF) != (lineOfThePlot ? RGB_GREEN : repainted);
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(redrawn > 0, c.scrolling);
    }
}

}  // namespace

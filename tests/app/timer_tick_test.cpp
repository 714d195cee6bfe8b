// SPDX-License-Identifier: MIT
// The window's tick with the real incremental drawing, whose Gpi calls the fake layer records:
// what it tells the user, what it takes in and draws, and how the sampler's wake reaches it.
#include "app/timer_tick.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "app/client_window.h"
#include "draw/plot_layout.h"
#include "history/interval_accounting.h"
#include "resources/ids.h"
#include "sampler/sampler_thread.h"
#include "shell/update_wake.h"
#include "shell/watched_source.h"
#include "tests/draw/log_picture.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_win.h"
#include "tests/history/history_test_state.h"
#include "tests/history/publication_feed.h"

namespace {

constexpr HPOINTER ARROW = FAKE_SYS_POINTER_BASE + SPTR_ARROW;

class TimerTickTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetHistoryTestState();
        window.hwndClient = FAKE_HWND_CLIENT;
        window.hwndFrame = FAKE_HWND_FRAME;
        fakeWin.windows[FAKE_HWND_CLIENT] =
            FakeWindow{FAKE_HWND_FRAME, FID_CLIENT, CLIENTWNDPROC, 0, "", true};
        SetWindowUserPointer(FAKE_HWND_CLIENT, &testMonitor);
        exchange.awaitingFirstSample = 0;
        settings.options.secondsPerPoint = 5;
        // As creation leaves it.
        SyncElapsedSeconds(interval, exchange);
        RequestIntervalWake(interval, exchange, settings);
        StartUpdateWake(window, exchange);
    }

    static size_t DrawingCalls() {
        size_t n = 0;
        for (const FakeCall& call : fakeLog.calls) {
            n += call.op.starts_with("Gpi") || call.op.starts_with("WinFillRect");
        }
        return n;
    }
    // Where the plot's space stands: its translation, kept from calls no longer in the log.
    static POINTL PlotShift() {
        const auto found = fakeGpi.spaces.find(GraphPS);
        return found == fakeGpi.spaces.end()
                   ? POINTL{0, 0}
                   : POINTL{found->second.transform.lM31, found->second.transform.lM32};
    }
    static LogPicture Canvas() {
        LogPicture picture;
        picture.width = 2 * HISTORY_POINTS;
        picture.height = 10000;
        picture.shift = PlotShift();
        return picture;
    }
    static LogPicture CurvesAsTheyStand() {
        LogPicture picture = Canvas();
        TraceHistoryCurves(picture, PlotShift());
        return picture;
    }
    // What the logged calls show over the picture before them.
    static LogPicture Replayed(LogPicture before) {
        before.Replay(fakeLog.calls);
        return before;
    }
    // The picture before a tick with its curves erased, and the curves as they stand now drawn.
    static LogPicture ErasedAndDrawn(const LogPicture& before) {
        LogPicture picture = before;
        picture.Cover(before, settings.backgroundColorValue);
        TraceHistoryCurves(picture, PlotShift());
        return picture;
    }
    static std::vector<ULONG> Values(int graph) {
        return std::vector<ULONG>(history.values[graph],
                                  history.values[graph] + CurvePointCount(history));
    }

    PublicationFeed feed;
};

// The sampler's wake reaches the tick through the message loop once its interval is measured:
// the curves are erased as they stood and drawn as they are.
TEST_F(TimerTickTest, TheWakeOfAMeasuredIntervalErasesAdvancesAndDraws) {
    feed.Seconds(4, 10, 20);
    EXPECT_EQ(FakeDeliverEventSems(), 0);
    feed.Seconds(1, 10, 20);
    fakeLog.Clear();
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    EXPECT_EQ(Values(0), (std::vector<ULONG>{10}));
    EXPECT_EQ(Values(1), (std::vector<ULONG>{20}));
    // Curves of no points have nothing to erase: only the new points show.
    const LogPicture first = Replayed(Canvas());
    EXPECT_TRUE(SamePicture(first, CurvesAsTheyStand()));
    EXPECT_FALSE(first.units.empty());
    // Assistive technology that listens hears of the new point.
    EXPECT_EQ(fakeLog.Count("WinAccessibleChanged"), 1u);
    // The next wake is asked for where the next interval ends.
    EXPECT_EQ(exchange.wakeAtSeconds, 10u);
    feed.Seconds(5, 30, 30);
    fakeLog.Clear();
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    EXPECT_TRUE(SamePicture(Replayed(first), ErasedAndDrawn(first)));
}

// A wake that finds no interval complete (news, or a tick of its own) draws nothing.
// With the automatic maximum an interval that asks for another scale lays the plot out anew and
// leaves the picture to the whole repaint; one that does not draws on.
TEST_F(TimerTickTest, AnIntervalThatChangesTheAutomaticScaleLaysThePlotOutAgain) {
    settings.options.secondsPerPoint = 1;
    settings.options.displayFlags |= DF_AUTO_YMAX;
    window.hab = FAKE_HAB;
    feed.Cycle(5, 5);
    TimerTick(testMonitor);
    EXPECT_EQ(layout.axisMax, 10u);
    fakeLog.Clear();
    feed.Cycle(8, 9);
    TimerTick(testMonitor);
    EXPECT_EQ(fakeLog.Count("GpiCreatePS"), 0u);
    // Drawn on: one polyline a curve, without an erase while the history fills.
    EXPECT_EQ(fakeLog.Count("GpiPolyLine"), 2u);

    const LogPicture stood = CurvesAsTheyStand();
    fakeLog.Clear();
    feed.Cycle(4000, 9);
    TimerTick(testMonitor);
    EXPECT_EQ(layout.axisMax, 5000u);
    EXPECT_EQ(fakeLog.Count("GpiCreatePS"), 1u);
    EXPECT_EQ(fakeLog.Count("WinInvalidateRect"), 1u);
    // Erased as they stood, not drawn on the old scale.
    LogPicture erased = stood;
    erased.Cover(stood, settings.backgroundColorValue);
    EXPECT_TRUE(SamePicture(Replayed(stood), erased));
}

TEST_F(TimerTickTest, AWakeWithoutACompleteIntervalDrawsNothing) {
    feed.Seconds(3, 10, 20);
    fakeLog.Clear();
    TimerTick(testMonitor);
    EXPECT_EQ(DrawingCalls(), 0u);
    EXPECT_EQ(CurvePointCount(history), 0);
    EXPECT_EQ(fakeLog.Count("WinAccessibleChanged"), 0u);
}

// Nothing is drawn that nobody sees: the history goes on and the client is marked for a whole
// repaint instead, and once the window is seen again the intervals draw as before.
TEST_F(TimerTickTest, AnIntervalNobodySeesKeepsTheHistoryAndLeavesThePictureToTheRepaint) {
    const struct {
        const char* name;
        bool minimized;
        bool covered;
    } cases[] = {{"minimized", true, false}, {"covered", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feed = PublicationFeed{};
        settings.options.secondsPerPoint = 1;
        feed.Seconds(1, 5, 6);
        TimerTick(testMonitor);
        fakeWin.frame.minimized = c.minimized;
        fakeWin.covered = c.covered;
        fakeLog.Clear();

        for (ULONG t = 2; t <= 4; ++t) {
            feed.Cycle(10 * t, t);
            TimerTick(testMonitor);
        }
        EXPECT_EQ(DrawingCalls(), 0u);
        ASSERT_EQ(fakeLog.Count("WinInvalidateRect"), 3u);
        EXPECT_EQ(Values(0), (std::vector<ULONG>{5, 20, 30, 40}));

        fakeWin.frame.minimized = false;
        fakeWin.covered = false;
        const LogPicture stood = CurvesAsTheyStand();
        fakeLog.Clear();
        feed.Cycle(50, 5);
        TimerTick(testMonitor);
        EXPECT_TRUE(SamePicture(Replayed(stood), ErasedAndDrawn(stood)));
        EXPECT_EQ(fakeLog.Count("WinInvalidateRect"), 0u);
    }
}

// Nobody sees the plot: the window asks to be woken once the seconds the ring has to spare have
// passed instead of each interval, and the paint that shows it again, or a description asked
// for, takes in first what was published meanwhile. Where closing an interval may bring a
// moving-average report, which the user sees at once, it is woken for each as before.
TEST_F(TimerTickTest, AWindowNobodySeesIsWokenOnceTheRingsSpareSecondsHavePassed) {
    // A wake at 0 was posted when its second came: the sampler's feed takes the request.
    const struct {
        const char* name;
        USHORT averageWindow;
        ULONG wakeWhileHidden;
        size_t pointsAfterPaint;
        ULONG wakeAfterPaint;
    } cases[] = {{"no average", 0, 2 + HIDDEN_WAKE_SECONDS, 3, 4},
                 {"exponential", AVERAGE_EXPONENTIAL, 2 + HIDDEN_WAKE_SECONDS, 3, 4},
                 {"moving average", 3, 3, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feed = PublicationFeed{};
        settings.options.secondsPerPoint = 1;
        history.averageWindow = c.averageWindow;
        feed.Cycle(10, 10);
        TimerTick(testMonitor);
        EXPECT_EQ(exchange.wakeAtSeconds, 2u);

        fakeWin.frame.minimized = true;
        feed.Cycle(20, 20);
        TimerTick(testMonitor);
        EXPECT_EQ(exchange.wakeAtSeconds, c.wakeWhileHidden);
        feed.Cycle(30, 30);

        fakeWin.frame.minimized = false;
        WinSendMsg(FAKE_HWND_CLIENT, WM_PAINT, 0, 0);
        EXPECT_EQ(Values(0).size(), c.pointsAfterPaint);
        EXPECT_EQ(exchange.wakeAtSeconds, c.wakeAfterPaint);
        if (c.averageWindow == 0) {
            EXPECT_EQ(Values(0), (std::vector<ULONG>{10, 20, 30}));
        }
    }
}

TEST_F(TimerTickTest, TicksBeforeTheFirstSampleChangeNothing) {
    settings.options.secondsPerPoint = 1;
    exchange.awaitingFirstSample = 1;
    for (int t = 0; t < 3; ++t) {
        TimerTick(testMonitor);
    }
    EXPECT_EQ(CurvePointCount(history), 0);
    EXPECT_EQ(pointer.ArrowPointerSet, 0);
    EXPECT_EQ(DrawingCalls(), 0u);

    feed.Seconds(1, 5, 6);
    exchange.awaitingFirstSample = 0;
    TimerTick(testMonitor);
    EXPECT_EQ(fakeWin.shownPointer, ARROW);
    EXPECT_EQ(Values(0), (std::vector<ULONG>{5}));
    EXPECT_EQ(Values(1), (std::vector<ULONG>{6}));
}

// A burst far above the fixed scale opens no box: the graphs take it in and draw it as
// measured, along the top edge, and the readout gives its value.
TEST_F(TimerTickTest, ABurstAboveTheScaleOpensNoBox) {
    settings.options.secondsPerPoint = 1;
    for (int t = 1; t <= 3; ++t) {
        feed.Cycle(80501, 1230000);
        TimerTick(testMonitor);
    }
    EXPECT_TRUE(MessageBoxTexts().empty());
    EXPECT_EQ(Values(0), (std::vector<ULONG>{80501, 80501, 80501}));
    EXPECT_EQ(Values(1), (std::vector<ULONG>{1230000, 1230000, 1230000}));
}

// An outage is told once, with the source's reason, whether or not a sample came before; the
// arrow replaces the wait pointer, and nothing is added while it lasts.
TEST_F(TimerTickTest, AnOutageIsToldOnceAndAddsNoPoints) {
    const struct {
        const char* name;
        int secondsBefore;
    } cases[] = {{"before the first sample", 0}, {"after some points", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feed = PublicationFeed{};
        settings.options.secondsPerPoint = 1;
        exchange.awaitingFirstSample = c.secondsBefore == 0 ? 1 : 0;
        feed.Seconds(c.secondsBefore, 5, 5);
        TimerTick(testMonitor);
        SetOutageReason(exchange, "no counters here");
        exchange.countersUnavailable = COUNTERS_UNAVAILABLE;
        fakeLog.Clear();
        for (int t = 0; t < 3; ++t) {
            TimerTick(testMonitor);
        }
        EXPECT_EQ(MessageBoxTexts(),
                  std::vector<std::string>{"Paging counters unavailable: no counters here"});
        EXPECT_EQ(exchange.countersUnavailable, COUNTERS_UNAVAILABLE_REPORTED);
        EXPECT_EQ(fakeWin.shownPointer, ARROW);
        EXPECT_EQ(DrawingCalls(), 0u);
        EXPECT_EQ(CurvePointCount(history), c.secondsBefore);
        // The box waited with the wake stopped; it goes on afterwards.
        EXPECT_FALSE(fakeWin.messageBoxes[0].updateWakeRunning);
        EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    }
}

// A counter the source lacks is told once; its graph reads 0 and the other goes on.
TEST_F(TimerTickTest, AMissingCounterIsToldOnceAndTheOtherGraphGoesOn) {
    settings.options.secondsPerPoint = 1;
    SetMissingReason(exchange, 1, "/proc/vmstat has no pgsteal_file counter");
    exchange.missingCounters = 2;
    feed.Cycle(40, 0, FEED_SECOND_NS, true, false);
    TimerTick(testMonitor);
    feed.Cycle(50, 0, FEED_SECOND_NS, true, false);
    TimerTick(testMonitor);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Paging counters unavailable: "
                                                          "/proc/vmstat has no pgsteal_file "
                                                          "counter"});
    EXPECT_EQ(Values(0), (std::vector<ULONG>{40, 50}));
    EXPECT_EQ(Values(1), (std::vector<ULONG>{0, 0}));
    // Back, and gone again: told again.
    exchange.missingCounters = 0;
    TimerTick(testMonitor);
    exchange.missingCounters = 2;
    TimerTick(testMonitor);
    EXPECT_EQ(fakeWin.messageBoxes.size(), 2u);
}

// A zswap counter the source lacks is no fault while its curve is off: no box, and the other
// graphs go on. Switched on, the curve's absence is told as any missing counter is, once.
TEST_F(TimerTickTest, AMissingZswapCounterIsQuietWhileItsCurveIsOff) {
    settings.options.secondsPerPoint = 1;
    SetMissingReason(exchange, SERIES_ZSWPOUT, "/proc/vmstat has no zswpout counter");
    exchange.missingCounters = USHORT(1u << SERIES_ZSWPOUT);
    feed.Cycle(40, 0, FEED_SECOND_NS, true, false);
    TimerTick(testMonitor);
    feed.Cycle(50, 0, FEED_SECOND_NS, true, false);
    TimerTick(testMonitor);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
    EXPECT_EQ(Values(0), (std::vector<ULONG>{40, 50}));

    ToggleSeriesShown(settings, SERIES_ZSWPOUT);
    TimerTick(testMonitor);
    TimerTick(testMonitor);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Paging counters unavailable: "
                                                          "/proc/vmstat has no zswpout counter"});
    // Off again and on again while still missing: told again, as a counter gone again is.
    ToggleSeriesShown(settings, SERIES_ZSWPOUT);
    TimerTick(testMonitor);
    EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);
    ToggleSeriesShown(settings, SERIES_ZSWPOUT);
    TimerTick(testMonitor);
    EXPECT_EQ(fakeWin.messageBoxes.size(), 2u);
}

// Without stall information the strip's item is disabled, without a box, and the graphs go on;
// information that comes back enables it again. Only a change touches the menu.
TEST_F(TimerTickTest, MissingStallInformationDisablesTheStripsItemWithoutABox) {
    settings.options.secondsPerPoint = 1;
    window.hwndMenu = FAKE_HWND_MENU;
    fakeWin.windows[FAKE_HWND_MENU] = FakeWindow{FAKE_HWND_FRAME, FID_MENU, nullptr, 0, "", true};
    fakeWin.menu = {FakeMenuItem{IDM_STALL_STRIP, "Memory ~Stall Strip", 0, 0, false, {}}};
    const auto disabled = [] {
        return (FakeMenuFind(IDM_STALL_STRIP)->attribute & MIA_DISABLED) != 0;
    };
    constexpr uint16_t STALL_BITS = (1u << GRAPH_COUNT) | (1u << (GRAPH_COUNT + 1));
    exchange.missingCounters = STALL_BITS;
    feed.Cycle(40, 30);
    TimerTick(testMonitor);
    EXPECT_TRUE(disabled());
    EXPECT_TRUE(history.stallMissing[STALL_SOME]);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
    EXPECT_EQ(Values(0), std::vector<ULONG>{40});
    const size_t menuCalls = fakeLog.Count("WinSendMsg");
    feed.Cycle(50, 30);
    TimerTick(testMonitor);
    EXPECT_EQ(fakeLog.Count("WinSendMsg"), menuCalls);

    exchange.missingCounters = 0;
    feed.Cycle(60, 30);
    TimerTick(testMonitor);
    EXPECT_FALSE(disabled());
    EXPECT_FALSE(history.stallMissing[STALL_SOME]);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

// A box held open for twenty seconds stops the wake; the sampler goes on, and once the box is
// closed every second it measured meanwhile is its own point.
TEST_F(TimerTickTest, ABoxHeldOpenLosesNoSecondAndCopiesNone) {
    settings.options.secondsPerPoint = 1;
    feed.Seconds(1, 1600, 0);
    TimerTick(testMonitor);
    fakeWin.onMessageBox = [this](const FakeMessageBox&) {
        EXPECT_FALSE(FakeWakeAssociated(FAKE_HWND_CLIENT));
        for (ULONG s = 1; s <= 20; ++s) {
            feed.Cycle(1600 + 100 * s, 0);
        }
        EXPECT_EQ(FakeDeliverEventSems(), 0);
    };
    ShowMessage(window, exchange, "Help Not Yet Available");
    fakeWin.onMessageBox = nullptr;
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    std::vector<ULONG> expected = {1600};
    for (ULONG s = 1; s <= 20; ++s) {
        expected.push_back(1600 + 100 * s);
    }
    EXPECT_EQ(Values(0), expected);
}

// A long cycle through both the real sampler and the tick: the sampler stopped for ten seconds
// while the kernel swapped 48,000 pages publishes one change over ten seconds, and the window
// spreads it over the ten points, which add up to the change.
TEST_F(TimerTickTest, ALongCycleThroughTheSamplerAndTheTickIsSpreadOverItsSeconds) {
    settings.options.secondsPerPoint = 1;
    RequestIntervalWake(interval, exchange, settings);
    SamplerState samplerState{};
    ASSERT_TRUE(SamplerStart(sampler, samplerState));
    const auto cycle = [&samplerState](int64_t milliseconds, uint64_t pages) {
        fakeDos.onSleep = [=](ULONG) {
            FakeAdvanceClock(milliseconds * 1000000);
            FakeAddCounter(COUNTER_PSWPOUT, pages);
        };
        SamplerCycle(sampler, samplerState);
    };
    cycle(1000, 6000);
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    cycle(10000, 48000);
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    SamplerEnd(samplerState);

    const std::vector<ULONG> values = Values(0);
    EXPECT_EQ(values, (std::vector<ULONG>{6000, 4800, 4800, 4800, 4800, 4800, 4800, 4800, 4800,
                                          4800, 4800}));
    EXPECT_EQ(std::accumulate(values.begin() + 1, values.end(), uint64_t(0)), 48000u);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

// The node's past from its Prometheus server, handed over by the real sampler before its first
// read, stands first in the plot, each point stamped with its span; the live points follow it,
// and a refusal is told once while the monitor goes on as without it.
TEST_F(TimerTickTest, TheNodesStoredPastStandsFirstAndARefusalIsToldOnce) {
    constexpr ULONG T0 = 1797933600;
    std::vector<COUNTERSAMPLE> scrapes(5);
    const uint64_t rates[] = {100, 300, 200, 400};
    for (size_t t = 0; t < scrapes.size(); ++t) {
        scrapes[t].utcMs = int64_t(T0 + 15 * t) * 1000;
        for (int m = 0; m < MEASURED_COUNT; ++m) {
            scrapes[t].counters[m] = COUNTERVALUE{0, COUNTER_PRESENT, 0};
        }
        scrapes[t].counters[0].value =
            t == 0 ? 0 : scrapes[t - 1].counters[0].value + 15 * rates[t - 1];
    }
    const struct {
        const char* name;
        const char* refusal;
        std::vector<ULONG> stored;
        std::vector<std::string> boxes;
    } cases[] = {
        {"scrapes", "", {100, 100, 100, 300, 300, 300, 200, 200, 200, 400, 400, 400}, {}},
        {"refused",
         "The Prometheus server p:9090 refused the connection.",
         {},
         {"Prometheus history unavailable: The Prometheus server p:9090 refused the connection."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FakeSetCounterSource("n:9100", 0);
        FakeSetCounterHistory(scrapes, c.refusal);
        SetSamplerHistory(sampler.setup, "http://p:9090", 505);
        SamplerState samplerState{};
        ASSERT_TRUE(SamplerStart(sampler, samplerState));
        SetSamplerHistory(sampler.setup, nullptr, 0);
        fakeLog.Clear();
        EXPECT_EQ(FakeDeliverEventSems(), 1);
        EXPECT_EQ(Values(0), c.stored);
        EXPECT_EQ(MessageBoxTexts(), c.boxes);
        if (!c.stored.empty()) {
            EXPECT_EQ(history.spanStart[0], T0);
            EXPECT_EQ(history.spanEnd[0], T0 + 5);
            EXPECT_EQ(history.spanEnd[11], T0 + 60);
            EXPECT_TRUE(SamePicture(Replayed(Canvas()), CurvesAsTheyStand()));
        }
        for (int s = 0; s < 5; ++s) {
            fakeDos.onSleep = [](ULONG) {
                FakeAdvanceClock(1000000000);
                FakeAddCounter(COUNTER_PSWPOUT, 50);
            };
            SamplerCycle(sampler, samplerState);
            FakeDeliverEventSems();
        }
        SamplerEnd(samplerState);
        std::vector<ULONG> all = c.stored;
        all.push_back(50);
        EXPECT_EQ(Values(0), all);
        EXPECT_EQ(MessageBoxTexts(), c.boxes);
    }
}

// A node's reports say which node they are of, as several monitors may stand side by side.
TEST_F(TimerTickTest, ANodesReportNamesTheNode) {
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "n:9100");
    settings.options.secondsPerPoint = 1;
    settings.options.displayFlags = USHORT(SMOOTH_AVG15 << DF_SMOOTHING_SHIFT);
    DeriveAverageWindow(history, settings);
    feed.Seconds(2, 80501, 8);
    TimerTick(testMonitor);
    EXPECT_EQ(MessageBoxTexts(),
              std::vector<std::string>{"Moving Average measured value 10,733 on the node n:9100"});
}

}  // namespace

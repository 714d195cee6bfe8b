// SPDX-License-Identifier: MIT
// The readout over the plot against the fake layer: which point the pointer is over, at
// several client sizes with and without the frame controls; the span of time of each point
// after plain intervals, a catch-up, a reset and an interval change; the text; and how the
// readout follows the graph and goes.
#include "app/readout.h"
#include "app/swap_user_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/client_window.h"
#include "app/timer_tick.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"
#include "tests/app/shell_fixture.h"
#include "tests/draw/plot_point.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/history/history_test_state.h"
#include "tests/history/publication_feed.h"

namespace {

// 2026-12-22 10:00:00 UTC; the local clock is an hour ahead.
constexpr ULONG T0 = 1797933600;
constexpr SHORT MINUTES_WEST = -60;

// The line of curve g when it is fed nothing: 0 of its unit a second, then the bytes the case
// gives for pages and what it gives after the value.
std::string CurveAtZero(int g, const std::string& bytes, const std::string& after) {
    const bool pages = SeriesCatalogue[g].description.unit == CounterUnit::PAGES;
    return std::string(SeriesCatalogue[g].readoutName) + (pages ? ": 0 pages/s" + bytes : ": 0/s") +
           after + "\n";
}

// The lines of the curves the catalogue holds after swap-in, which these cases feed nothing.
std::string LaterCurvesAtZero(const std::string& bytes, const std::string& after = "") {
    std::string lines;
    for (int g = SERIES_PSWPIN + 1; g < GRAPH_COUNT; ++g) {
        lines += CurveAtZero(g, bytes, after);
    }
    return lines;
}

class ReadoutTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        FakeSetInfoSegUShort(INFOSEG_TIMEZONE, USHORT(MINUTES_WEST));
        CreateMainWindow();
        exchange.awaitingFirstSample = 0;
        settings.options.secondsPerPoint = 5;
        SyncElapsedSeconds(interval, exchange);
    }

    static POINTL Over(LONG k) { return PlotPointOver(k); }

    void Hover(POINTL at) { Send(WM_MOUSEMOVE, MPFROM2SHORT(USHORT(at.x), USHORT(at.y))); }

    // One publication through the tick: the sampler measured seconds more at these pages per
    // second, ending at until.
    void Interval(ULONG swap, ULONG discard, USHORT seconds, ULONG until) {
        published.sequence++;
        published.elapsedSeconds += seconds;
        published.measuredUntil = until;
        published.total[0] += uint64_t(swap) * seconds;
        published.total[1] += uint64_t(discard) * seconds;
        published.measuredNs[0] += seconds * FEED_SECOND_NS;
        published.measuredNs[1] += seconds * FEED_SECOND_NS;
        PublishSample(exchange, published);
        WakeWindow(exchange);
        FakeDeliverEventSems();
    }

    static void Append(ULONG swap, ULONG discard) {
        SetIntervalValues(swap, discard);
        AdvanceHistory(history);
    }

    SamplePublication published{};

    // The first count lines of a readout's text.
    static std::string FirstLines(const std::string& text, int count) {
        size_t end = 0;
        for (int i = 0; i < count && end != std::string::npos; ++i) {
            end = text.find('\n', end == 0 ? 0 : end + 1);
        }
        return text.substr(0, end);
    }

    // What follows the memory stall's line of a readout's text.
    static std::string AfterTheStall(const std::string& text) {
        const size_t stall = text.find("\nMemory stall");
        const size_t end = text.find('\n', stall + 1);
        return stall == std::string::npos || end == std::string::npos ? "" : text.substr(end);
    }

    // The first line of the readout's text: the point's span.
    static std::string Span() {
        const std::string& text = fakeWin.readout.text;
        return text.substr(0, text.find('\n'));
    }
};

TEST_F(ReadoutTest, PointerColumnNamesTheNearestPointAtEverySize) {
    const struct {
        const char* name;
        SHORT cx;
        SHORT cy;
        bool frameless;
        USHORT yAxisMax;
    } cases[] = {
        {"default", 350, 200, false, 100}, {"default frameless", 350, 200, true, 100},
        {"wide", 900, 300, false, 65000},  {"wide frameless", 900, 300, true, 65000},
        {"narrow", 160, 120, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.options.yAxisMax = c.yAxisMax;
        if ((settings.options.displayFlags & DF_HIDE_FRAME) != (c.frameless ? DF_HIDE_FRAME : 0)) {
            Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
        }
        WinSetWindowPos(window.hwndFrame, HWND_TOP, 10, 10, c.cx, c.cy, SWP_SIZE | SWP_MOVE);
        CreateHistory(history);
        for (ULONG k = 0; k < HISTORY_POINTS; ++k) {
            Append(1000 + k, k);
        }
        for (LONG k : {0, 1, 37, 99, 100}) {
            SCOPED_TRACE(k);
            Hover(Over(k));
            ASSERT_TRUE(fakeWin.readout.shown);
            const std::string value = "1," + std::to_string(1000 + k).substr(1);
            EXPECT_NE(fakeWin.readout.text.find("Swapping: " + value + " pages/s"),
                      std::string::npos)
                << fakeWin.readout.text;
            EXPECT_EQ(fakeWin.readout.x, Over(k).x);
        }
        // Beside the plot, above it and below it there is no point; a client too short for
        // labels has the plot nearly to its edges.
        if (layout.labelsSuppressed) {
            continue;
        }
        const POINTL beside[] = {{1, Over(50).y},
                                 {layout.clientRect.xRight - 1, Over(50).y},
                                 {Over(50).x, layout.clientRect.yTop - 1},
                                 {Over(50).x, 0}};
        for (const POINTL& at : beside) {
            Hover(Over(50));
            Hover(at);
            EXPECT_FALSE(fakeWin.readout.shown) << at.x << ", " << at.y;
        }
    }
}

TEST_F(ReadoutTest, PositionsNotYetFilledShowNothing) {
    Append(5, 6);
    Append(7, 8);
    Hover(Over(1));
    EXPECT_TRUE(fakeWin.readout.shown);
    Hover(Over(2));
    EXPECT_FALSE(fakeWin.readout.shown);
    Hover(Over(100));
    EXPECT_FALSE(fakeWin.readout.shown);
}

TEST_F(ReadoutTest, EachPointSpansItsOwnMeasuredSeconds) {
    // Plain intervals: five seconds each, ending where the sampler's last cycle ended.
    Interval(10, 0, 5, T0 + 5);
    Interval(20, 0, 5, T0 + 10);
    EXPECT_EQ(history.spanStart[0], T0 + 3600);
    EXPECT_EQ(history.spanEnd[0], T0 + 3600 + 5);
    EXPECT_EQ(history.spanStart[1], T0 + 3600 + 5);
    EXPECT_EQ(history.spanEnd[1], T0 + 3600 + 10);
    Hover(Over(1));
    EXPECT_EQ(Span(), "11:00:05-11:00:10");

    // A catch-up of 11 seconds closes two intervals of five, the last second going on into the
    // next interval.
    Interval(30, 0, 11, T0 + 21);
    EXPECT_EQ(history.fillPos, 4);
    const ULONG local = T0 + 3600;
    const ULONG starts[] = {local + 10, local + 15};
    const ULONG ends[] = {local + 15, local + 20};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(history.spanStart[2 + i], starts[i]);
        EXPECT_EQ(history.spanEnd[2 + i], ends[i]);
    }
    Hover(Over(3));
    EXPECT_EQ(Span(), "11:00:15-11:00:20");

    // After a reset the points start again at position 0; the interval in progress keeps its
    // second and ends where it would have.
    Command(IDM_RESET, CMDSRC_ACCELERATOR);
    EXPECT_FALSE(fakeWin.readout.shown);
    Interval(40, 0, 5, T0 + 26);
    EXPECT_EQ(history.fillPos, 1);
    EXPECT_EQ(history.spanStart[0], local + 20);
    EXPECT_EQ(history.spanEnd[0], local + 25);
    EXPECT_EQ(history.values[0][0], (30u + 4 * 40) / 5);

    // A new interval length: ten seconds a point from then on.
    settings.options.secondsPerPoint = 10;
    RestartInterval(interval, history, exchange, settings);
    Interval(50, 0, 10, T0 + 36);
    EXPECT_EQ(history.fillPos, 1);
    EXPECT_EQ(history.spanStart[0], local + 25);
    EXPECT_EQ(history.spanEnd[0], local + 35);

    // Past midnight the clock starts from 00:00:00 again.
    Interval(60, 0, 9, T0 + 13 * 3600 + 5);
    Hover(Over(1));
    EXPECT_EQ(Span(), "11:00:35-00:00:05");
}

TEST_F(ReadoutTest, TextGivesPagesAndBytesAndWithSmoothingTheRawValue) {
    const struct {
        const char* name;
        USHORT averageWindow;
        ULONG raws[3];
        const char* swapping;
        const char* discarding;
    } cases[] = {
        {"small",
         0,
         {0, 0, 7},
         "Swapping: 7 pages/s, 28.0 KiB/s",
         "Discarding: 0 pages/s, 0.0 KiB/s"},
        {"above the maximum",
         0,
         {0, 0, 70000},
         "Swapping: 70,000 pages/s, 273.4 MiB/s",
         "Discarding: 0 pages/s, 0.0 KiB/s"},
        {"above 2^31",
         0,
         {0, 0, 3000000000u},
         "Swapping: 3,000,000,000 pages/s, 11444.1 GiB/s",
         "Discarding: 0 pages/s, 0.0 KiB/s"},
        {"largest",
         AVERAGE_EXPONENTIAL,
         {0, 0, UINT32_MAX},
         "Swapping: 4,294,967,295 pages/s, 16384.0 GiB/s",
         "Discarding: 0 pages/s, 0.0 KiB/s"},
        {"smoothed",
         3,
         {30, 60, 90},
         "Swapping: 60 pages/s, 240.0 KiB/s (raw 90)",
         "Discarding: 0 pages/s, 0.0 KiB/s (raw 0)"},
        {"smoothed above 2^31",
         2,
         {0, 2200000000u, 2400000000u},
         "Swapping: 2,300,000,000 pages/s, 8773.8 GiB/s (raw 2,400,000,000)",
         "Discarding: 0 pages/s, 0.0 KiB/s (raw 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CreateHistory(history);
        history.averageWindow = c.averageWindow;
        for (ULONG raw : c.raws) {
            Append(raw, 0);
            StampNewestPoint(history, T0, T0 + 5);
        }
        char text[READOUT_TEXT_SIZE];
        FormatReadout(testMonitor, text, sizeof text, 2);
        EXPECT_EQ(FirstLines(text, 3),
                  std::string("10:00:00-10:00:05\n") + c.swapping + "\n" + c.discarding);
    }
    fakeDos.pageSize = 65536;
    char text[READOUT_TEXT_SIZE];
    FormatReadout(testMonitor, text, sizeof text, 2);
    EXPECT_NE(std::string(text).find("2,300,000,000 pages/s, 140380.9 GiB/s"), std::string::npos)
        << text;
}

// The swap-in graph stands in the readout whether or not it is drawn, and the memory stall under
// it: both shares where the kernel gives both, some task's alone where it has no "full" line,
// and where it has no stall information at all, why.
TEST_F(ReadoutTest, SwapInAndTheMemoryStallStandInTheReadout) {
    const std::string swapIn =
        "Swapping in: 25,514 pages/s, 99.7 MiB/s\n" + LaterCurvesAtZero(", 0.0 KiB/s");
    const struct {
        const char* name;
        USHORT flags;
        USHORT missing;
        std::string lines;
    } cases[] = {
        {"swap-in drawn", DF_SWAPIN_GRAPH, 0,
         swapIn + "Memory stall: 62 % of the time (all tasks: 61 %)"},
        {"swap-in not drawn", 0, 0, swapIn + "Memory stall: 62 % of the time (all tasks: 61 %)"},
        {"no full line", 0, 1u << (GRAPH_COUNT + STALL_FULL),
         swapIn + "Memory stall: 62 % of the time"},
        {"no stall information", 0, 3u << GRAPH_COUNT,
         swapIn + "Memory stall: not measured (Cannot read /proc/pressure/memory: No such file or "
                  "directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CreateHistory(history);
        settings.options.displayFlags = c.flags;
        SetMissingReason(exchange, GRAPH_COUNT + STALL_SOME,
                         "Cannot read /proc/pressure/memory: No such file or directory");
        history.stallMissing[STALL_SOME] = (c.missing >> (GRAPH_COUNT + STALL_SOME)) & 1;
        history.stallMissing[STALL_FULL] = (c.missing >> (GRAPH_COUNT + STALL_FULL)) & 1;
        history.intervalValue[2] = 25514;
        history.intervalStall[STALL_SOME] = 6150;
        history.intervalStall[STALL_FULL] = 6149;
        Append(100, 200);
        StampNewestPoint(history, T0, T0 + 5);
        char text[READOUT_TEXT_SIZE];
        FormatReadout(testMonitor, text, sizeof text, 0);
        const std::string all = text;
        EXPECT_EQ(all.substr(FirstLines(all, 3).size() + 1), c.lines);
    }
}

KeptSwapUser SwappingProcess(const char* name, ULONG pid, uint64_t outBytes, uint64_t backBytes) {
    KeptSwapUser user{};
    user.pid = pid;
    user.outBytes = outBytes;
    user.backBytes = backBytes;
    std::snprintf(user.name, sizeof user.name, "%s", name);
    return user;
}

KeptSwapUser StalledGroup(const char* name, uint64_t stallUs, uint64_t stallNs, USHORT found = 0,
                          uint64_t pagesOut = 0, uint64_t pagesIn = 0) {
    KeptSwapUser user{};
    user.stallUs = stallUs;
    user.stallNs = stallNs;
    user.found = found;
    user.pagesOut = pagesOut;
    user.pagesIn = pagesIn;
    std::snprintf(user.name, sizeof user.name, "%s", name);
    return user;
}

SwapUserList ListOf(std::initializer_list<KeptSwapUser> processes,
                    std::initializer_list<KeptSwapUser> groups) {
    SwapUserList list{};
    for (const KeptSwapUser& user : processes) {
        list.processes[list.processCount++] = user;
    }
    for (const KeptSwapUser& user : groups) {
        list.groups[list.groupCount++] = user;
    }
    return list;
}

constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t SECOND_NS = 1000000000;

TEST_F(ReadoutTest, SwapUserLinesNameWhoSwappedLargestFirst) {
    const struct {
        const char* name;
        SwapUserList list;
        std::string lines;
    } cases[] = {
        {"nothing swapped", ListOf({}, {}), ""},
        {"out and back", ListOf({SwappingProcess("python3", 1234, 620 * MIB, 12 * MIB)}, {}),
         "\npython3 (1234): 620 MiB to swap, 12 MiB back"},
        {"only out", ListOf({SwappingProcess("python3", 1234, 620 * MIB + 600 * 1024, 0)}, {}),
         "\npython3 (1234): 621 MiB to swap"},
        {"only back", ListOf({SwappingProcess("java", 77, 0, 3 * 1024)}, {}),
         "\njava (77): 3 KiB back from swap"},
        {"gibibytes and grouping",
         ListOf({SwappingProcess("db", 4194304, 2000 * 1024 * MIB, 5 * 1024 * MIB)}, {}),
         "\ndb (4194304): 2,000 GiB to swap, 5 GiB back"},
        {"three processes",
         ListOf({SwappingProcess("a", 1, 3 * MIB, 0), SwappingProcess("b", 2, 2 * MIB, 0),
                 SwappingProcess("c", 3, MIB, 0)},
                {}),
         "\na (1): 3 MiB to swap\nb (2): 2 MiB to swap\nc (3): 1 MiB to swap"},
        {"a stalled cgroup takes the third line",
         ListOf({SwappingProcess("a", 1, 3 * MIB, 0), SwappingProcess("b", 2, 2 * MIB, 0),
                 SwappingProcess("c", 3, MIB, 0)},
                {StalledGroup("app-firefox.scope", 410000, SECOND_NS),
                 StalledGroup("other.scope", 1000, SECOND_NS)}),
         "\na (1): 3 MiB to swap\nb (2): 2 MiB to swap\napp-firefox.scope: stalled 41 % of the "
         "time"},
        {"cgroups alone, with their pages",
         ListOf({}, {StalledGroup("app-firefox.scope", 2050000, 5 * SECOND_NS, SWAP_USER_PAGES,
                                  158720, 3072),
                     StalledGroup("build.scope", 0, 5 * SECOND_NS, SWAP_USER_PAGES, 0, 0),
                     StalledGroup("late.scope", 0, 0, SWAP_USER_PAGES, 4, 0)}),
         "\napp-firefox.scope: stalled 41 % of the time, 158,720 pages to swap, 3,072 back"
         "\nbuild.scope: stalled 0 % of the time\nlate.scope: 4 pages to swap, 0 back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char text[READOUT_TEXT_SIZE];
        const size_t used = FormatSwapUserLines(c.list, text, sizeof text);
        EXPECT_EQ(std::string(text), c.lines);
        EXPECT_EQ(used, c.lines.size());
    }
    // Cut, not overrun.
    char small[12];
    FormatSwapUserLines(cases[1].list, small, sizeof small);
    EXPECT_EQ(std::string(small), "\npython3 (1");
}

// Who swapped over an interval comes with the point that closes it, and only with it: the next
// point, over which nothing swapped, names nobody; the lines come after the stall's.
TEST_F(ReadoutTest, APointNamesWhoSwappedOverItAndOnlyIt) {
    const SwapUserList list = ListOf({SwappingProcess("python3", 1234, 620 * MIB, 12 * MIB)},
                                     {StalledGroup("pressure-swap.77", 410000, SECOND_NS)});
    CountSwapUsers(exchange, [&list](ULONG) { return list; });
    Interval(10, 0, 5, T0 + 5);
    Interval(20, 0, 5, T0 + 10);
    Hover(Over(0));
    const std::string swapped = AfterTheStall(fakeWin.readout.text);
    EXPECT_EQ(swapped,
              "\npython3 (1234): 620 MiB to swap, 12 MiB back"
              "\npressure-swap.77: stalled 41 % of the time");
    Hover(Over(1));
    EXPECT_EQ(AfterTheStall(fakeWin.readout.text), "");
}

// The zswap lines stand in the readout where the source has the counters, whether or not their
// curves are drawn; a source without them (an older kernel, an exporter that does not serve
// them) gives no line while the curve is off, and says why while it is on.
TEST_F(ReadoutTest, TheZswapLinesStandWhereTheSourceHasTheCounters) {
    const char* const reason = "/proc/vmstat has no zswpout counter";
    const USHORT zswap = USHORT((1u << SERIES_ZSWPOUT) | (1u << SERIES_ZSWPIN));
    const struct {
        const char* name;
        bool shown;
        USHORT unmeasured;
        USHORT missing;
        const char* lines;
    } cases[] = {
        {"counted, off", false, 0, 0,
         "Swapping to zswap: 3,000 pages/s, 11.7 MiB/s\nSwapping in from zswap: 40 pages/s, "
         "160.0 KiB/s\n"},
        {"counted, on", true, 0, 0,
         "Swapping to zswap: 3,000 pages/s, 11.7 MiB/s\nSwapping in from zswap: 40 pages/s, "
         "160.0 KiB/s\n"},
        {"started anew, off", false, zswap, 0,
         "Swapping to zswap: not measured (its counter started anew)\nSwapping in from zswap: not "
         "measured (its counter started anew)\n"},
        {"missing, off", false, zswap, zswap, ""},
        {"missing, on", true, zswap, zswap,
         "Swapping to zswap: not measured (/proc/vmstat has no zswpout counter)\nSwapping in from "
         "zswap: not measured (/proc/vmstat has no zswpin counter)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CreateHistory(history);
        settings.seriesShown = c.shown ? zswap : 0;
        SetMissingReason(exchange, SERIES_ZSWPOUT, reason);
        SetMissingReason(exchange, SERIES_ZSWPIN, "/proc/vmstat has no zswpin counter");
        history.intervalValue[SERIES_ZSWPOUT] = 3000;
        history.intervalValue[SERIES_ZSWPIN] = 40;
        history.intervalUnmeasured = c.unmeasured;
        history.intervalMissing = c.missing;
        Append(100, 200);
        StampNewestPoint(history, T0, T0 + 5);
        char text[READOUT_TEXT_SIZE];
        FormatReadout(testMonitor, text, sizeof text, 0);
        const std::string all = text;
        std::string zswapLines;
        for (size_t at = 0; at < all.size();) {
            const size_t end = std::min(all.find('\n', at), all.size());
            const std::string line = all.substr(at, end - at);
            for (const int s : {SERIES_ZSWPOUT, SERIES_ZSWPIN}) {
                if (line.rfind(std::string(SeriesCatalogue[s].readoutName) + ":", 0) == 0) {
                    zswapLines += line + "\n";
                }
            }
            at = end + 1;
        }
        EXPECT_EQ(zswapLines, c.lines) << all;
    }
}

// A point whose counter was missing or not a count for all its time, or started anew, is not 0:
// the readout says it was not measured and why, and the other graphs and the stall go on.
TEST_F(ReadoutTest, APointNotMeasuredSaysSoAndWhy) {
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "node1:9100");
    watchedSource.noPageSize = 1;
    SetMissingReason(exchange, 0,
                     "The node node1:9100 serves node_vmstat_pswpout as nan, which is not a "
                     "count.");
    SetMissingReason(exchange, 2, "");
    history.intervalValue[2] = 7;
    history.intervalStall[STALL_SOME] = 6150;
    history.intervalUnmeasured = USHORT((1u << 0) | (1u << 2) | (1u << (GRAPH_COUNT + STALL_FULL)));
    history.intervalMissing = USHORT(1u << 0);
    Append(0, 200);
    StampNewestPoint(history, T0, T0 + 5);
    char text[READOUT_TEXT_SIZE];
    FormatReadout(testMonitor, text, sizeof text, 0);
    EXPECT_EQ(std::string(text),
              "node1:9100\n"
              "10:00:00-10:00:05\n"
              "Swapping: not measured (The node node1:9100 serves node_vmstat_pswpout as nan, "
              "which is not a count.)\n"
              "Discarding: 200 pages/s\n"
              "Swapping in: not measured (its counter started anew)\n" +
                  LaterCurvesAtZero("") + "Memory stall: 62 % of the time");
}

// A node's readout names the node above the time and, its page size unknown, gives pages alone;
// the raw value of a smoothed point and the stall stand as they do for this machine.
TEST_F(ReadoutTest, ANodesReadoutNamesItAndGivesPagesOnly) {
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "[fd00::7]:9100");
    watchedSource.noPageSize = 1;
    history.averageWindow = 2;
    history.intervalValue[2] = 25514;
    history.intervalStall[STALL_SOME] = 6150;
    history.intervalStall[STALL_FULL] = 6149;
    Append(100, 200);
    Append(300, 400);
    StampNewestPoint(history, T0, T0 + 5);
    char text[READOUT_TEXT_SIZE];
    FormatReadout(testMonitor, text, sizeof text, 1);
    EXPECT_EQ(std::string(text),
              "[fd00::7]:9100\n"
              "10:00:00-10:00:05\n"
              "Swapping: 200 pages/s (raw 300)\n"
              "Discarding: 300 pages/s (raw 400)\n"
              "Swapping in: 25,514 pages/s (raw 25,514)\n" +
                  LaterCurvesAtZero("", " (raw 0)") +
                  "Memory stall: 62 % of the time (all tasks: 61 %)");
}

// The locale's separators and clock; the C locale's text stays as it always was.
TEST_F(ReadoutTest, NumbersRatesAndTimesFollowTheLocale) {
    const struct {
        const char* name;
        COUNTRYINFO country;
        const char* text;
    } cases[] = {
        {"C",
         {",", ".", ":", 1, "AM", "PM"},
         "13:05:09-13:05:14\nSwapping: 1,234,567 pages/s, 4.7 GiB/s\n"
         "Discarding: 39,861 pages/s, 155.7 MiB/s"},
        {"German",
         {".", ",", ":", 1, "", ""},
         "13:05:09-13:05:14\nSwapping: 1.234.567 pages/s, 4,7 GiB/s\n"
         "Discarding: 39.861 pages/s, 155,7 MiB/s"},
        {"French, a narrow no-break space between groups",
         {"\xE2\x80\xAF", ",", ":", 1, "", ""},
         "13:05:09-13:05:14\nSwapping: 1\xE2\x80\xAF"
         "234\xE2\x80\xAF"
         "567 pages/s, 4,7 GiB/s\n"
         "Discarding: 39\xE2\x80\xAF"
         "861 pages/s, 155,7 MiB/s"},
        {"Finnish clock, a no-break space between groups",
         {"\xC2\xA0", ",", ".", 1, "ap.", "ip."},
         "13.05.09-13.05.14\nSwapping: 1\xC2\xA0"
         "234\xC2\xA0"
         "567 pages/s, 4,7 GiB/s\n"
         "Discarding: 39\xC2\xA0"
         "861 pages/s, 155,7 MiB/s"},
        {"12-hour clock",
         {",", ".", ":", 0, "AM", "PM"},
         "1:05:09 PM-1:05:14 PM\nSwapping: 1,234,567 pages/s, 4.7 GiB/s\n"
         "Discarding: 39,861 pages/s, 155.7 MiB/s"},
    };
    // 12:05:09 UTC, 13:05:09 on the local clock.
    const ULONG utc = T0 + 2 * 3600 + 5 * 60 + 9;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakeDos.country = c.country;
        CreateHistory(history);
        Append(1234567, 39861);
        StampNewestPoint(history, LocalClockSeconds(history, utc),
                         LocalClockSeconds(history, utc + 5));
        char text[READOUT_TEXT_SIZE];
        FormatReadout(testMonitor, text, sizeof text, 0);
        text[FirstLines(text, 3).size()] = '\0';
        EXPECT_EQ(std::string(text), c.text);
    }
}

TEST_F(ReadoutTest, AClockAroundMiddayAndMidnightOnTwelveHours) {
    fakeDos.country = COUNTRYINFO{",", ".", ":", 0, "AM", "PM"};
    const struct {
        ULONG ofDay;
        const char* span;
    } cases[] = {
        {0, "12:00:00 AM-12:00:05 AM"},
        {11 * 3600 + 59 * 60 + 58, "11:59:58 AM-12:00:03 PM"},
        {23 * 3600 + 59 * 60 + 59, "11:59:59 PM-12:00:04 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        CreateHistory(history);
        Append(1, 1);
        const ULONG day = 1797897600;  // 2026-12-22 00:00:00
        StampNewestPoint(history, day + c.ofDay, day + c.ofDay + 5);
        char text[READOUT_TEXT_SIZE];
        FormatReadout(testMonitor, text, sizeof text, 0);
        text[FirstLines(text, 3).size()] = '\0';
        EXPECT_EQ(std::string(text).substr(0, std::string(text).find('\n')), c.span);
    }
}

// Under a still pointer the readout shows the point that scrolls there; it goes when the
// pointer leaves, the history is reset, the window is minimized or resized, or a drag begins,
// and nothing is asked of the layer while it is not shown.
TEST_F(ReadoutTest, FollowsTheScrollingGraphAndGoesWhenItShould) {
    for (ULONG k = 0; k < HISTORY_POINTS; ++k) {
        Append(k, 0);
    }
    Hover(Over(100));
    EXPECT_NE(fakeWin.readout.text.find("Swapping: 100 pages/s"), std::string::npos);
    Interval(777, 0, 5, T0 + 5);
    EXPECT_TRUE(fakeWin.readout.shown);
    EXPECT_NE(fakeWin.readout.text.find("Swapping: 777 pages/s"), std::string::npos)
        << fakeWin.readout.text;
    Hover(Over(99));
    EXPECT_NE(fakeWin.readout.text.find("Swapping: 100 pages/s"), std::string::npos);

    const char* ways[] = {"pointer leaves", "reset", "minimize", "resize", "press"};
    for (const std::string way : ways) {
        SCOPED_TRACE(way);
        Command(IDM_RESTORE, CMDSRC_ACCELERATOR);
        CreateHistory(history);
        for (ULONG k = 0; k < HISTORY_POINTS; ++k) {
            Append(k, 0);
        }
        Hover(Over(50));
        ASSERT_TRUE(fakeWin.readout.shown);
        if (way == "pointer leaves") {
            Send(WM_MOUSELEAVE);
        } else if (way == "reset") {
            Command(IDM_RESET, CMDSRC_ACCELERATOR);
        } else if (way == "minimize") {
            Command(IDM_MINIMIZE, CMDSRC_ACCELERATOR);
        } else if (way == "resize") {
            WinSetWindowPos(window.hwndFrame, HWND_TOP, 0, 0, 500, 300, SWP_SIZE);
        } else {
            Send(WM_BUTTON1DOWN, MPFROM2SHORT(40, 40));
        }
        EXPECT_FALSE(fakeWin.readout.shown);

        fakeLog.Clear();
        Interval(1, 2, 5, T0 + 5);
        EXPECT_EQ(fakeLog.Count("WinShowReadout") + fakeLog.Count("WinHideReadout"), 0u);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "app/client_window.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/frame_controls.h"
#include "app/readout.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"
#include "tests/fakepm/fake_win.h"
#include "tests/history/history_test_state.h"
#include "tests/history/publication_feed.h"

namespace {

using ClientWindowTest = ShellTest;

TEST_F(ClientWindowTest, CreationBringsTheSystemUpInOrder) {
    // The sampler thread measures its first seconds while start-up sleeps.
    fakeDos.onSleep = [](ULONG) {
        SamplePublication first{};
        first.sequence = 1;
        first.elapsedSeconds = 3;
        PublishSample(exchange, first);
    };
    CreateMainWindow();
    ExpectInOrder({
        {"WinQueryWindow"},
        {"WinGetPS"},
        {"GpiQueryFontMetrics"},
        {"WinReleasePS"},
        {"WinSetPointer"},
        {"WinQueryProfileData"},
        {"WinSetWindowText"},
        {"WinOpenWindowDC"},
        {"WinSetWindowPos"},
        {"send", FAKE_HWND_CLIENT, WM_SIZE},
        {"GpiCreatePS"},
        {"send", FAKE_HWND_MENU, MM_SETITEMTEXT},
        {"send", FAKE_HWND_MENU, MM_SETITEMATTR},
        {"WinSetFocus"},
        {"WinAddSwitchEntry"},
        {"DosCreateEventSem"},
        {"WinAssociateEventSem"},
        {"DosCreateThread"},
        {"GpiQueryFontMetrics"},
        {"GpiCreateRegion"},
        {"GpiSetMix"},
        {"DosSleep"},
        {"WinDefWindowProc"},
    });
    EXPECT_STREQ(window.TitleText, "Swapping/Discarding Monitor");
    EXPECT_EQ(window.TitleLength, 27);
    EXPECT_EQ(window.hwndFrame, FAKE_HWND_FRAME);
    EXPECT_EQ(layout.screenCharWidth, fakeGpi.screenFont.lAveCharWidth);
    EXPECT_EQ(layout.screenCharHeight, fakeGpi.screenFont.lMaxBaselineExt);
    EXPECT_EQ(layout.plotMatrix.fxM11, MAKEFIXED_ONE);
    EXPECT_EQ(layout.plotMatrix.fxM22, MAKEFIXED_ONE);
    EXPECT_EQ(layout.plotMatrix.lM33, 1);
    EXPECT_EQ(fakeWin.shownPointer, FAKE_SYS_POINTER_BASE + SPTR_WAIT);
    EXPECT_EQ(fakeGpi.spaces.at(GraphPS).mix, FM_OVERPAINT);
    EXPECT_EQ(fakeGpi.regions.size(), 1u);
    EXPECT_EQ(fakeLog.calls[FindCall("DosSleep")].args[0], 10);
    // The interval starts from what was measured by then, and its wake is asked for.
    EXPECT_EQ(interval.resume.sequence, 1u);
    EXPECT_EQ(exchange.wakeAtSeconds, 3u + 5);
    EXPECT_EQ(fakeDos.threadEntry, &SamplerThread);
    // The thread is given this monitor's link, and reads nothing else.
    EXPECT_EQ(fakeDos.threadArgument, &sampler);
    EXPECT_EQ(fakeDos.threadStackTop, clientWindow.samplerStack + SAMPLER_STACK_SIZE);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

// The zswap curves are on where this machine's zswap is on and the keyed text says nothing of
// them, a stored record or not (their state is not in it), and as the text says where it does;
// their marks follow.
TEST_F(ClientWindowTest, TheZswapCurvesAreOnAtAFirstStartWhereZswapIsOn) {
    const struct {
        const char* name;
        bool zswap;
        bool stored;
        const char* text;
        bool on;
        std::vector<USHORT> checked;
    } cases[] = {
        {"first start, zswap on",
         true,
         false,
         nullptr,
         true,
         {IDM_AUTO_YMAX, IDM_ZSWAPOUT_GRAPH, IDM_ZSWAPIN_GRAPH, IDM_STALL_STRIP, IDM_NOTIFICATIONS,
          IDM_SMOOTH_NONE}},
        {"first start, zswap off",
         false,
         false,
         nullptr,
         false,
         {IDM_AUTO_YMAX, IDM_STALL_STRIP, IDM_NOTIFICATIONS, IDM_SMOOTH_NONE}},
        {"stored record, zswap on",
         true,
         true,
         nullptr,
         true,
         {IDM_ZSWAPOUT_GRAPH, IDM_ZSWAPIN_GRAPH, IDM_STALL_STRIP, IDM_NOTIFICATIONS,
          IDM_SMOOTH_NONE}},
        {"stored record and text, zswap on",
         true,
         true,
         "thrashing.notifications=0\nzswpin.shown=0\nzswpout.shown=0\n",
         false,
         {IDM_STALL_STRIP, IDM_SMOOTH_NONE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fakeDos.zswapEnabled = c.zswap;
        if (c.stored) {
            OptionsRecord record = DefaultRecord();
            record.displayFlags = DF_STALL_STRIP;
            StoreRecord(record);
        }
        if (c.text != nullptr) {
            fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = c.text;
        }
        CreateMainWindow();
        EXPECT_EQ(FakeMenuCheckedItems(), c.checked);
        EXPECT_EQ(SeriesShown(settings, SERIES_ZSWPOUT), c.on);
        EXPECT_EQ(SeriesShown(settings, SERIES_ZSWPIN), c.on);
        EXPECT_EQ(settings.options.displayFlags & DF_SWAPIN_GRAPH, 0);
        TearDown();
    }
}

TEST_F(ClientWindowTest, FirstStartWithoutRecord) {
    CreateMainWindow();
    EXPECT_EQ(fakeWin.normalRect, (FrameRect{4, 4, 350, 200}));
    EXPECT_TRUE(fakeWin.windows.at(FAKE_HWND_FRAME).visible);
    EXPECT_EQ(fakeWin.windows.at(FAKE_HWND_FRAME).text, "Swapping/Discarding Monitor");
    for (int gone = GRAPH_COUNT; gone < MAX_GRAPHS; ++gone) {
        EXPECT_EQ(FakeMenuFind(GraphColorMenu(gone)), nullptr) << gone;
    }
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        ASSERT_NE(FakeMenuFind(GraphColorMenu(g)), nullptr) << g;
        EXPECT_EQ(FakeMenuFind(GraphColorMenu(g))->text,
                  std::string(SeriesCatalogue[g].menuName) + " Graph");
    }
    EXPECT_NE(FakeMenuFind(61), nullptr);
    // A first start shows the memory stall strip on an automatic scale, not the swap-in graph,
    // and sends thrashing notifications.
    EXPECT_EQ(FakeMenuCheckedItems(), (std::vector<USHORT>{IDM_AUTO_YMAX, IDM_STALL_STRIP,
                                                           IDM_NOTIFICATIONS, IDM_SMOOTH_NONE}));
    EXPECT_EQ(settings.options.displayFlags & (DF_STALL_STRIP | DF_SWAPIN_GRAPH | DF_AUTO_YMAX),
              DF_STALL_STRIP | DF_AUTO_YMAX);
    EXPECT_EQ(FakeMenuFind(IDM_START_STOP)->text, "~STOP ");
    EXPECT_EQ(window.hwndMenu, FAKE_HWND_MENU);
    EXPECT_EQ(fakeWin.focus, FAKE_HWND_FRAME);
    // The sampler's posts reach the client as WM_SEM1.
    EXPECT_EQ(fakeWin.associations.at(exchange.wake),
              (std::pair<HWND, USHORT>{FAKE_HWND_CLIENT, WM_SEM1}));
    const auto [cx, cy] = FakeClientSize();
    EXPECT_EQ(layout.clientRect.xRight, cx);
    EXPECT_EQ(layout.clientRect.yTop, cy);

    const SWCNTRL& entry = fakeWin.switchEntry;
    EXPECT_EQ(entry.hwnd, FAKE_HWND_FRAME);
    EXPECT_EQ(entry.idProcess, fakeDos.processId);
    EXPECT_EQ(entry.uchVisibility, 4);
    EXPECT_EQ(entry.fbJump, 2);
    EXPECT_STREQ(entry.szSwtitle, "Swapping/Discarding Monitor");
}

// The keyed text stored under key, as the store holds it.
std::string StoredText(const std::string& key) {
    return fakeProfile.values[{PROFILE_APP, key}];
}

// The zswap curves' switches are kept in the keyed text, this machine's and each node's under a
// key of its own, by the exit save and by Save Config, with the unknown keys beside them.
TEST_F(ClientWindowTest, TheZswapSwitchesSurviveASaveAndANewStartForEachSource) {
    // A start that finds what the last one stored: the store as it was, the rest anew.
    const auto restartWithStore = [this] {
        const auto stored = fakeProfile.values;
        SetUp();
        fakeProfile.values = stored;
    };
    fakeDos.zswapEnabled = true;
    fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = "later.setting=kept\n";
    CreateMainWindow();
    EXPECT_TRUE(SeriesShown(settings, SERIES_ZSWPOUT));
    Command(IDM_ZSWAPOUT_GRAPH);
    DestroyMainWindow();
    EXPECT_EQ(StoredText(TEXT_SETTINGS_KEY),
              "# corvane settings, one key=value a line\nlater.setting=kept\nzswpout.shown=0\n");

    // A node: absent entries are off, whatever this machine's zswap says; its switch goes to
    // its own key, by Save Config.
    restartWithStore();
    fakeDos.zswapEnabled = true;
    std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "Node:9100");
    CreateMainWindow();
    EXPECT_FALSE(SeriesShown(settings, SERIES_ZSWPOUT));
    EXPECT_FALSE(SeriesShown(settings, SERIES_ZSWPIN));
    Command(IDM_ZSWAPIN_GRAPH);
    Command(IDM_SAVE_CONFIG);
    Command(IDM_QUIT_NO_SAVE);
    DestroyMainWindow();
    EXPECT_EQ(StoredText("Settings@node:9100"),
              "# corvane settings, one key=value a line\nzswpin.shown=1\n");

    for (const bool node : {false, true}) {
        SCOPED_TRACE(node);
        restartWithStore();
        fakeDos.zswapEnabled = true;
        if (node) {
            std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", "node:9100");
        }
        CreateMainWindow();
        EXPECT_FALSE(SeriesShown(settings, SERIES_ZSWPOUT));
        EXPECT_EQ(SeriesShown(settings, SERIES_ZSWPIN), true);
        EXPECT_EQ(FakeMenuChecked(IDM_ZSWAPOUT_GRAPH), false);
        EXPECT_EQ(FakeMenuChecked(IDM_ZSWAPIN_GRAPH), true);
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
        DestroyMainWindow();
    }
}

// A text that cannot be read whole is told once, in the window's box after the record's load,
// and the exit save leaves it as it is although a switch changed; the record still loads, and
// Save Config replaces the text.
TEST_F(ClientWindowTest, AnUnreadableTextIsToldOnceAndLeftByTheExitSave) {
    // A start that finds what the last one stored: the store as it was, the rest anew.
    const auto restartWithStore = [this] {
        const auto stored = fakeProfile.values;
        SetUp();
        fakeProfile.values = stored;
    };
    const struct {
        const char* name;
        std::string text;
        const char* readError;
        const char* message;
    } cases[] = {
        {"hostile", std::string("zswpout.shown=1\0\n", 17), "",
         "Settings not used; the file is left as it is: The settings hold a NUL byte, at byte 15, "
         "so they are not text."},
        {"partly read", "zswpout.shown=1\nBad Key=1\n", "",
         "Settings partly read; the file is left as it is: Line 2 skipped: the key has characters "
         "other than a to z, 0 to 9, '.', '-' and '_'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        OptionsRecord record = DefaultRecord();
        record.secondsPerPoint = 10;
        StoreRecord(record);
        fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = c.text;
        CreateMainWindow();
        EXPECT_EQ(settings.options.secondsPerPoint, 10);
        ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
        EXPECT_EQ(fakeWin.messageBoxes[0].text, c.message);
        EXPECT_EQ(fakeWin.messageBoxes[0].caption, MESSAGE_CAPTION);
        Command(IDM_ZSWAPOUT_GRAPH);
        DestroyMainWindow();
        EXPECT_EQ(StoredText(TEXT_SETTINGS_KEY), c.text);
        EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);

        restartWithStore();
        CreateMainWindow();
        EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);
        Command(IDM_SAVE_CONFIG);
        EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);
        EXPECT_NE(StoredText(TEXT_SETTINGS_KEY), c.text);
        DestroyMainWindow();
    }
}

// A node's monitor names the node first wherever the title stands (the frame, the task list that
// keeps 60 characters of it, the plot, the About box), even for the longest host name; it opens
// where its own record says, and tells the sampler which server holds the history of the
// intervals it opens with. This machine's record is not read.
TEST_F(ClientWindowTest, ANodesMonitorNamesTheNodeFirstAndOpensWhereItWas) {
    const std::string longest = std::string(253, 'n') + ":65535";
    for (const std::string& node : {std::string("node.example:9100"), longest}) {
        SCOPED_TRACE(node.size());
        SetUp();
        std::snprintf(watchedSource.name, sizeof watchedSource.name, "%s", node.c_str());
        char key[PROFILE_KEY_SIZE];
        FormatProfileKey(node.c_str(), key, sizeof key);
        OptionsRecord record = DefaultRecord();
        record.windowPos = SWP{15, 300, 500, 40, 600, 0, 0};
        record.secondsPerPoint = 10;
        fakeProfile.values[{PROFILE_APP, key}] =
            std::string(reinterpret_cast<const char*>(&record), sizeof record);
        StoreRecord(DefaultRecord());
        char prometheus[] = "http://prometheus:9090";
        commandLine.prometheus = prometheus;
        CreateMainWindow();

        const std::string title = node + " - Swapping/Discarding Monitor";
        EXPECT_EQ(window.TitleText, title);
        EXPECT_EQ(window.TitleLength, title.size());
        EXPECT_EQ(fakeWin.windows.at(FAKE_HWND_FRAME).text, title);
        EXPECT_EQ(fakeWin.switchEntry.szSwtitle, title.substr(0, 60));
        EXPECT_EQ(fakeWin.normalRect, (FrameRect{600, 40, 500, 300}));
        fakeLog.Clear();
        Send(WM_PAINT);
        const size_t drawn = FindCall("GpiCharStringAt");
        ASSERT_NE(drawn, NOT_FOUND);
        EXPECT_EQ(fakeLog.calls[drawn].text, title);
        Command(IDM_ABOUT);
        EXPECT_EQ(fakeWin.messageBoxes.back().caption, title);

        SamplerState state{};
        ASSERT_TRUE(SamplerStart(sampler, state));
        const std::vector<FakeHistoryQuery> queries = FakeHistoryQueries();
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].server, prometheus);
        EXPECT_EQ(queries[0].seconds, 101u * 10);
        SamplerEnd(state);
        DestroyMainWindow();
        EXPECT_EQ(StoredRecord().secondsPerPoint, 5) << "this machine's record is untouched";
    }
}

// Assistive technology hears the plot's name from the start and, when it asks, the newest point
// of each graph as the readout tells it.
TEST_F(ClientWindowTest, ThePlotIsNamedAndDescribesItsNewestPoint) {
    CreateMainWindow();
    EXPECT_EQ(fakeWin.accessibleName, PLOT_NAME);
    ASSERT_NE(fakeWin.describe, nullptr);
    char text[READOUT_TEXT_SIZE];
    fakeWin.describe(FAKE_HWND_CLIENT, text, sizeof text);
    EXPECT_STREQ(text, NO_POINT_YET);

    for (ULONG swap : {17u, 1234u}) {
        SetIntervalValues(swap, 5);
        AdvanceHistory(history);
    }
    fakeWin.describe(FAKE_HWND_CLIENT, text, sizeof text);
    char newest[READOUT_TEXT_SIZE];
    FormatReadout(testMonitor, newest, sizeof newest, NewestPosition(history));
    EXPECT_STREQ(text, newest);
    EXPECT_NE(std::string(text).find("Swapping: 1,234 pages/s"), std::string::npos) << text;
}

TEST_F(ClientWindowTest, APanelKeepsTheFirstPlaceAndAStoredOneAboveIt) {
    struct Case {
        const char* name;
        bool stored;
        SWP place;
        FrameRect placed;
    };
    // The panel takes the bottom 40 rows: the first place counts from the work area's corner,
    // a stored place under the panel is lifted above it, one above it stays. Each is stored at
    // exit as it stood.
    const Case cases[] = {
        {"first start", false, {}, {4, 44, 350, 200}},
        {"stored under the panel", true, {15, 200, 350, 4, 4, 0, 0}, {4, 40, 350, 200}},
        {"stored above the panel", true, {15, 200, 350, 100, 60, 0, 0}, {60, 100, 350, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once; taking that down first lets every case, the
        // first included, begin in the same way.
        TearDown();
        SetUp();
        // Set before creation, which places the frame by it. The default y of 4 becomes 44,
        // counted from the work area's corner, while a stored y of 4 is lifted just to 40, the
        // lowest row above the panel.
        fakeWin.workArea = FAKE_ABOVE_PANEL;
        if (c.stored) {
            OptionsRecord record = DefaultRecord();
            record.windowPos = c.place;
            StoreRecord(record);
        }
        CreateMainWindow();
        EXPECT_EQ(LayerMeasureFrame(FAKE_HWND_FRAME).outer, c.placed);
        DestroyMainWindow();
        const SWP saved = StoredRecord().windowPos;
        EXPECT_EQ((FrameRect{saved.x, saved.y, saved.cx, saved.cy}), c.placed);
    }
}

// -geometry sizes and places the first window for this run: its offsets count from the screen's
// top-left corner or, negative, its right and bottom edges; the exit save keeps the stored place
// while other settings are saved, and Save Config stores the window as it stands.
TEST_F(ClientWindowTest, AGeometryPlacesTheFirstWindowForThisRunAlone) {
    const SWP stored{15, 200, 350, 100, 60, 0, 0};
    const struct {
        const char* geometry;
        FrameRect placed;
    } cases[] = {
        {"600x300+100+50", {100, 768 - 50 - 300, 600, 300}},
        {"400x250-10-20", {1024 - 10 - 400, 20, 400, 250}},
        {"500x220", {60, 100, 500, 220}},
        {"+30+40", {30, 768 - 40 - 200, 350, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geometry);
        TearDown();
        SetUp();
        OptionsRecord record = DefaultRecord();
        record.windowPos = stored;
        StoreRecord(record);
        commandLine.hasGeometry = ParseGeometry(c.geometry, &commandLine.geometry);
        ASSERT_TRUE(commandLine.hasGeometry);
        CreateMainWindow();
        EXPECT_EQ(LayerMeasureFrame(FAKE_HWND_FRAME).outer, c.placed);
        Command(IDM_HORZ_GRID);
        DestroyMainWindow();
        const SWP saved = StoredRecord().windowPos;
        EXPECT_EQ((FrameRect{saved.x, saved.y, saved.cx, saved.cy}),
                  (FrameRect{stored.x, stored.y, stored.cx, stored.cy}));
        EXPECT_TRUE(StoredRecord().displayFlags & DF_HORZ_GRID);
    }
    TearDown();
    SetUp();
    StoreRecord(DefaultRecord());
    commandLine.hasGeometry = ParseGeometry("600x300+100+50", &commandLine.geometry);
    CreateMainWindow();
    Command(IDM_SAVE_CONFIG);
    DestroyMainWindow();
    const SWP saved = StoredRecord().windowPos;
    EXPECT_EQ((FrameRect{saved.x, saved.y, saved.cx, saved.cy}), (FrameRect{100, 418, 600, 300}));
    ResetCommandLine(commandLine);
}

// One stored record, and what the menu's check marks and the averaging have to be once creation
// has read it.
struct StoredFlagsCase {
    USHORT flags;
    USHORT secondsPerPoint;
    std::vector<USHORT> checked;  // in menu order
    // Counted in points, not in seconds: an average over 30 seconds at five seconds a point takes
    // 6 points, one over 15 seconds takes 3. Exponential smoothing is told by 0xFFFF, which is no
    // count.
    USHORT averageWindow;
};

// Each parameter runs as a test of its own, with its own SetUp, so no case sees the record of
// another.
class StoredFlagsTest : public ShellTest, public ::testing::WithParamInterface<StoredFlagsCase> {};

// The record has to be stored before creation, which reads it. No command is sent afterwards, so
// the check marks and the window come from the record alone.
TEST_P(StoredFlagsTest, MenuAndAveragingFollowTheStoredRecord) {
    OptionsRecord record = DefaultRecord();
    record.displayFlags = GetParam().flags;
    record.secondsPerPoint = GetParam().secondsPerPoint;
    StoreRecord(record);
    CreateMainWindow();
    EXPECT_EQ(FakeMenuCheckedItems(), GetParam().checked);
    EXPECT_EQ(history.averageWindow, GetParam().averageWindow);
}

INSTANTIATE_TEST_SUITE_P(
    Records, StoredFlagsTest,
    ::testing::Values(StoredFlagsCase{SMOOTH_AVG30 << DF_SMOOTHING_SHIFT,
                                      5,
                                      {IDM_NOTIFICATIONS, IDM_MOVING_AVG, IDM_AVG30},
                                      6},
                      StoredFlagsCase{SMOOTH_EXPONENTIAL << DF_SMOOTHING_SHIFT,
                                      5,
                                      {IDM_NOTIFICATIONS, IDM_EXPONENTIAL},
                                      0xFFFF},
                      StoredFlagsCase{
                          DF_HORZ_GRID | DF_VERT_GRID | DF_HIDE_LABELS | (1 << DF_SMOOTHING_SHIFT),
                          5,
                          {IDM_VERT_GRID, IDM_HORZ_GRID, IDM_HIDE_LABELS, IDM_NOTIFICATIONS,
                           IDM_MOVING_AVG, IDM_AVG15},
                          3}));

// A grid line takes two points in its path. Index 1 is therefore the second end of the first
// vertical line, and 2 * hGridDivisions - 1 the last point of the last horizontal one. Both have
// to lie at the stored maximum, which shows that the paths were built after the record was read.
TEST_F(ClientWindowTest, StoredGridsAreBuiltForTheStoredMaximum) {
    OptionsRecord record = DefaultRecord();
    record.displayFlags = DF_HORZ_GRID | DF_VERT_GRID;
    record.yAxisMax = 1000;
    StoreRecord(record);
    CreateMainWindow();
    EXPECT_EQ(vGridPath[1].y, 1000);
    EXPECT_EQ(hGridPath[2 * layout.hGridDivisions - 1].y, 1000);
}

TEST_F(ClientWindowTest, StoredHiddenFrameDetachesTheControlsBeforePlacing) {
    OptionsRecord record = DefaultRecord();
    record.displayFlags = DF_HIDE_FRAME | DF_VERT_GRID;
    record.windowPos = SWP{15, 180, 300, 268, 20, 0, 0};
    StoreRecord(record);
    CreateMainWindow();
    const size_t placed = FindCall("WinSetWindowPos");
    ASSERT_NE(placed, NOT_FOUND);
    EXPECT_EQ(fakeLog.calls[placed].args,
              (std::vector<LONG>{LONG(FAKE_HWND_FRAME), LONG(HWND_TOP), 20, 268, 300, 180, 15}));
    const size_t lastDetach = FindSend(FAKE_HWND_FRAME, WM_UPDATEFRAME);
    EXPECT_LT(lastDetach, placed);
    for (HWND control : {FAKE_HWND_TITLEBAR, FAKE_HWND_SYSMENU, FAKE_HWND_MINMAX, FAKE_HWND_MENU}) {
        EXPECT_FALSE(FakeAttached(control)) << control;
    }
    // The title comes only with the controls.
    EXPECT_EQ(FindCall("WinSetWindowText"), NOT_FOUND);
    EXPECT_EQ(window.hwndMenu, FAKE_HWND_MENU);
    EXPECT_EQ(FakeMenuFind(IDM_GRAPH1)->text, "~Swapping Graph");
    EXPECT_EQ(FakeMenuCheckedItems(),
              (std::vector<USHORT>{IDM_VERT_GRID, IDM_NOTIFICATIONS, IDM_SMOOTH_NONE}));
    EXPECT_EQ(layout.clientRect.yTop, 180 - 2 * FAKE_BORDER);
}

TEST_F(ClientWindowTest, StoredMinimizedMinimizesAfterTheWakeAndBeforeTheSampler) {
    OptionsRecord record = DefaultRecord();
    record.displayFlags = DF_MINIMIZED;
    StoreRecord(record);
    CreateMainWindow();
    const size_t wake = FindCall("WinAssociateEventSem");
    const size_t minimize = FindSend(FAKE_HWND_FRAME, WM_SYSCOMMAND);
    ASSERT_NE(minimize, NOT_FOUND);
    // A logged send keeps window, message and first parameter in that order, so index 2 holds the
    // system command in its low word.
    EXPECT_EQ(SHORT1FROMMP(MPARAM(fakeLog.calls[minimize].args[2])), SC_MINIMIZE);
    EXPECT_LT(wake, minimize);
    EXPECT_LT(minimize, FindCall("DosCreateThread"));
    EXPECT_TRUE(fakeWin.frame.minimized);
    EXPECT_TRUE(settings.options.displayFlags & DF_MINIMIZED);
    // The minimize's own two notifications are used up; the restore's two remain.
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 2);
    // Minimizing must not overwrite the normal place in the settings: x is still the 4 of a first
    // start.
    EXPECT_EQ(settings.options.windowPos.x, 4);
}

// A stored background of 6 brings a message box while the window is being created, and black is
// used in its place. The box has to come before the frame is placed and must leave the client
// associated with the wake.
TEST_F(ClientWindowTest, ColourMessageDuringCreationComesBeforeThePlacement) {
    OptionsRecord record = DefaultRecord();
    record.backgroundColor = 6;
    StoreRecord(record);
    CreateMainWindow();
    ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
    EXPECT_LT(FindCall("WinMessageBox"), FindCall("WinSetWindowPos"));
    // The box started the wake early; creation starts it once more.
    EXPECT_EQ(fakeLog.Count("WinAssociateEventSem"), 3u);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_EQ(settings.backgroundColorValue, CLR_BLACK);
}

TEST_F(ClientWindowTest, APlacementThatChangesNothingLeavesTheLayoutToTheShowing) {
    // A record whose placement moves, sizes and shows nothing: no size is told during the
    // creation, so its last steps find no presentation space and must do no harm.
    OptionsRecord record = DefaultRecord();
    record.windowPos.fs = 0;
    StoreRecord(record);
    size_t createEnding = NOT_FOUND;
    // The sleep comes near the end of creation, so the log's length at that moment separates what
    // creation did from what its showing brought afterwards.
    fakeDos.onSleep = [&](ULONG) { createEnding = fakeLog.calls.size(); };
    CreateMainWindow();
    ASSERT_NE(createEnding, NOT_FOUND);
    // Without a presentation space there is nothing to set a mix on, so that step has to be passed
    // over.
    EXPECT_EQ(FindCall("GpiSetMix"), NOT_FOUND);
    EXPECT_GT(FindSend(FAKE_HWND_CLIENT, WM_SIZE), createEnding)
        << "the frame is told its size when the creation shows it";
    EXPECT_TRUE(fakeGpi.faults.empty());
    // The size told by the showing makes up for the one missed: it leaves a presentation space and
    // exactly one region.
    EXPECT_NE(GraphPS, 0u);
    EXPECT_EQ(fakeGpi.regions.size(), 1u);
    EXPECT_EQ(layout.clientRect.xRight, FakeClientSize().first);

    // A later change of size must not leave a second region behind. The layout follows the new
    // width, 400 less the two borders.
    WinSetWindowPos(FAKE_HWND_FRAME, HWND_TOP, 0, 0, 400, 300, SWP_SIZE);
    EXPECT_EQ(fakeGpi.regions.size(), 1u);
    EXPECT_EQ(layout.clientRect.xRight, 400 - 2 * FAKE_BORDER);
}

// A record that would hide the window or make it huge is placed within the frame's bounds on
// the fake's screen; the exit saves the window as it stood, and the next start, placed from
// that, changes nothing more.
TEST_F(ClientWindowTest, ABadStoredPlaceHealsAfterOneRun) {
    // The smallest frame is the smallest client plus what surrounds it: two borders across, and
    // downwards the title bar and menu as well, unless the controls are hidden.
    constexpr LONG FRAMED_CY = 2 * FAKE_BORDER + FAKE_TITLEBAR_CY + FAKE_MENU_CY;
    constexpr LONG SMALLEST_CX = FRAME_MIN_CLIENT.cx + 2 * FAKE_BORDER;
    constexpr LONG SMALLEST_CY = FRAME_MIN_CLIENT.cy + FRAMED_CY;
    constexpr LONG BARE_CY = FRAME_MIN_CLIENT.cy + 2 * FAKE_BORDER;
    struct Case {
        const char* name;
        SWP stored;
        USHORT flags;
        FrameRect healed;
    };
    // Sizes too small are raised to the smallest frame, each direction for itself, and the place
    // is kept. A frame off the screen keeps its size and is moved back: x from -32768 to 0, and y
    // from 32767 to 568, where a height of 200 ends at row 768.
    const Case cases[] = {
        {"one pixel", {15, 1, 1, 4, 4, 0, 0}, 0, {4, 4, SMALLEST_CX, SMALLEST_CY}},
        {"no height", {15, 0, 350, 4, 4, 0, 0}, 0, {4, 4, 350, SMALLEST_CY}},
        {"negative", {15, -5, -5, 4, 4, 0, 0}, 0, {4, 4, SMALLEST_CX, SMALLEST_CY}},
        {"too low", {15, 20, 350, 4, 4, 0, 0}, 0, {4, 4, 350, SMALLEST_CY}},
        {"one pixel without controls",
         {15, 1, 1, 4, 4, 0, 0},
         DF_HIDE_FRAME,
         {4, 4, SMALLEST_CX, BARE_CY}},
        {"largest, lowest", {15, 32767, 32767, -32768, -32768, 0, 0}, 0, FAKE_SCREEN},
        {"off the screen", {15, 200, 350, 32767, -32768, 0, 0}, 0, {0, 568, 350, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsRecord record = DefaultRecord();
        record.windowPos = c.stored;
        record.displayFlags = c.flags;
        StoreRecord(record);
        for (const char* run : {"the first run", "the next run"}) {
            SCOPED_TRACE(run);
            // Creation and destruction are counted together, so a write by either of them would
            // show in the difference below.
            const size_t writesBefore = ProfileWrites();
            CreateMainWindow();
            EXPECT_EQ(LayerMeasureFrame(FAKE_HWND_FRAME).outer, c.healed);
            DestroyMainWindow();
            const SWP saved = StoredRecord().windowPos;
            EXPECT_EQ((FrameRect{saved.x, saved.y, saved.cx, saved.cy}), c.healed);
            // All four flags come back, so the next start will again size, move and show the frame
            // by this record.
            EXPECT_EQ(saved.fs, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
            // The first run writes once, since the healed place differs from the stored one; the
            // next finds them equal and writes nothing. Going through std::string compares the
            // text of run and not its address.
            EXPECT_EQ(ProfileWrites() - writesBefore, run == std::string("the first run") ? 1u : 0u)
                << "a healed record is not written again";
            // The next start of the program: its state gone, the store kept.
            const std::string kept = FakeStoredOptions();
            TearDown();
            SetUp();
            FakeStoreOptions(kept);
        }
    }
}

TEST_F(ClientWindowTest, DestructionStopsAndAwaitsTheSamplerBeforeSaving) {
    // Destruction uses DosSetPrty on the sampler's id to ask whether the thread still lives: 0
    // means it does. Two such answers cost two waits of 100 milliseconds, and the third call,
    // which fails, ends the waiting. Only then is the record written and the drawing state
    // destroyed.
    fakeDos.prtyScript = {0, 0};
    CreateMainWindow();
    Command(IDM_HORZ_GRID);
    bool stopSeenByFirstWait = false;
    fakeDos.onSleep = [&](ULONG ms) {
        // Read from inside the wait, because a check after the destruction could not tell whether
        // the stop was already set while the sampler was awaited.
        stopSeenByFirstWait = stopSeenByFirstWait || (ms == 100 && exchange.samplerStop == 1);
    };
    // Kept beforehand, as the space is looked up by this handle after it has been destroyed.
    const HPS ps = GraphPS;
    fakeLog.Clear();
    DestroyMainWindow();
    ExpectInOrder({
        {"DosInterruptSleep"},
        {"DosSetPrty"},
        {"DosSleep"},
        {"DosSetPrty"},
        {"DosSleep"},
        {"DosSetPrty"},
        {"WinWriteProfileData"},
        {"GpiDestroyRegion"},
        {"GpiDestroyPS"},
        {"WinDefWindowProc"},
    });
    EXPECT_TRUE(stopSeenByFirstWait);
    EXPECT_EQ(fakeLog.Count("DosSetPrty"), 3u);
    const FakeCall& wait = fakeLog.calls[FindCall("DosSetPrty")];
    EXPECT_EQ(wait.args, (std::vector<LONG>{LONG(PRTYS_THREAD), LONG(PRTYC_TIMECRITICAL), 31,
                                            LONG(clientWindow.samplerTid)}));
    EXPECT_EQ(fakeLog.calls[FindCall("DosSleep")].args[0], 100);
    EXPECT_EQ(fakeLog.calls[FindCall("DosInterruptSleep")].args,
              std::vector<LONG>{LONG(clientWindow.samplerTid)});
    EXPECT_TRUE(StoredRecord().displayFlags & DF_HORZ_GRID);
    EXPECT_EQ(fakeGpi.spaces.count(ps), 0u);
    EXPECT_TRUE(fakeGpi.regions.empty());
    EXPECT_TRUE(fakeGpi.faults.empty());
}

// The record must be saved before the controls are put back, because putting them back clears
// DF_HIDE_FRAME. The other way round the store would say that they were shown, and the next start
// would show them.
TEST_F(ClientWindowTest, ClosingWithHiddenControlsSavesThemHiddenThenPutsThemBack) {
    CreateMainWindow();
    Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
    fakeLog.Clear();
    DestroyMainWindow();
    const size_t saved = FindCall("WinWriteProfileData");
    ASSERT_NE(saved, NOT_FOUND);
    EXPECT_LT(saved, FindCall("WinSetParent"));
    EXPECT_TRUE(StoredRecord().displayFlags & DF_HIDE_FRAME);
    // One call for each of title bar, system menu, minimize and maximize buttons, and menu.
    EXPECT_EQ(fakeLog.Count("WinSetParent"), 4u);
    EXPECT_FALSE(settings.options.displayFlags & DF_HIDE_FRAME);
}

TEST_F(ClientWindowTest, SamplerThatCannotStartLeavesTheWaitAndNoHangAtClose) {
    fakeDos.createThreadFails = true;
    // The fake answers like a live thread for every id, so only an id that names no thread
    // may end the wait at once.
    fakeDos.prtyScript = {};
    fakeDos.prtyAfterScript = 0;
    CreateMainWindow();
    ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
    EXPECT_EQ(fakeWin.messageBoxes[0].text, "Cannot start the measuring thread");
    EXPECT_EQ(clientWindow.samplerTid, 0);
    // No first sample will come to end the waiting, so the arrow has to be set by the failure
    // itself.
    EXPECT_EQ(fakeWin.shownPointer, FAKE_SYS_POINTER_BASE + SPTR_ARROW);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));

    // From here on the fake answers as for a thread that is gone. A single question with id 0 and
    // no sleep after it show that closing does not wait.
    fakeDos.prtyAfterScript = 1;
    fakeLog.Clear();
    DestroyMainWindow();
    EXPECT_EQ(fakeLog.Count("DosSetPrty"), 1u);
    EXPECT_EQ(fakeLog.calls[FindCall("DosSetPrty")].args[3], 0);
    EXPECT_EQ(FindCall("DosSleep"), NOT_FOUND);
}

// A message sent with both parameters zero, the result it must give, and whether it must go on to
// WinDefWindowProc.
struct DispatchCase {
    USHORT msg;
    bool defaultProcessing;
    MRESULT result;
};

class DispatchTest : public ShellTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, MessagesReachTheirHandlersAndDefaultProcessingAsTheTableSays) {
    CreateMainWindow();
    // Creation itself ends in default processing, so its calls are cleared away before the message
    // is sent.
    fakeLog.Clear();
    const MRESULT result = Send(GetParam().msg, 0, 0);
    EXPECT_EQ(result, GetParam().result);
    EXPECT_EQ(DefaultProcessed(GetParam().msg), GetParam().defaultProcessing);
}

// WM_MOUSEMOVE is the one case answered without default processing: the client sets the pointer
// itself and returns TRUE. The others do their work and are then passed on, with the default's 0
// as result.
INSTANTIATE_TEST_SUITE_P(Messages, DispatchTest,
                         ::testing::Values(DispatchCase{WM_MOUSEMOVE, false, TRUE},
                                           DispatchCase{WM_PAINT, true, 0},
                                           DispatchCase{WM_SEM1, true, 0},
                                           DispatchCase{WM_CHAR, true, 0},
                                           DispatchCase{WM_CLOSE, true, 0}));

TEST_F(ClientWindowTest, PaintAndTheWakeGoThroughTheDrawingAndTheTick) {
    CreateMainWindow();
    fakeLog.Clear();
    Send(WM_PAINT);
    EXPECT_LT(FindCall("WinFillRect"), FindCall("WinDefWindowProc"));

    // The first wake after the sampler's first cycle switches to the arrow.
    exchange.awaitingFirstSample = 0;
    WakeWindow(exchange);
    EXPECT_EQ(FakeDeliverEventSems(), 1);
    EXPECT_EQ(fakeWin.shownPointer, FAKE_SYS_POINTER_BASE + SPTR_ARROW);
    fakeLog.Clear();
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(fakeLog.calls[FindCall("WinSetPointer")].args[0],
              LONG(FAKE_SYS_POINTER_BASE + SPTR_ARROW));
}

// A report's box stands beside the running monitor; the client hears when the user closes it,
// and from then on the next report of that kind brings a box again.
TEST_F(ClientWindowTest, ReportBoxesStandUntilTheUserClosesThem) {
    CreateMainWindow();
    exchange.awaitingFirstSample = 0;
    settings.options.secondsPerPoint = 1;
    fakeWin.messageBoxes.clear();
    PublicationFeed feed;
    fakeLog.Clear();

    // A moving average above its limit is reported once per run of such averages.
    settings.options.displayFlags = USHORT(SMOOTH_AVG15 << DF_SMOOTHING_SHIFT);
    DeriveAverageWindow(history, settings);
    const auto newRun = [&feed] {
        history.averageReported[0] = 0;
        feed.Cycle(70000, 0);
        WakeWindow(exchange);
        FakeDeliverEventSems();
    };
    feed.Cycle(70000, 0);
    newRun();
    ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
    EXPECT_EQ(fakeWin.messageBoxes[0].owner, FAKE_HWND_CLIENT);
    EXPECT_EQ(fakeWin.messageBoxes[0].style, MB_NONMODAL);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_EQ(fakeLog.Count("WinAssociateEventSem"), 0u);

    newRun();
    EXPECT_EQ(fakeWin.messageBoxes.size(), 1u);

    fakeLog.Clear();
    FakeDismissMessageBox(0);
    EXPECT_TRUE(DefaultProcessed(WM_MSGBOXDISMISS));
    EXPECT_EQ(messages.reportStanding[REPORT_MOVING_AVERAGE], 0);
    newRun();
    EXPECT_EQ(fakeWin.messageBoxes.size(), 2u);
    EXPECT_EQ(history.fillPos, 4);
}

}  // namespace

// Lets the next sampler stack allocation fail; every other allocation goes on as usual.
static bool failNothrowArray = false;

// This replaces the library's function for the whole test program, so while the switch is off it
// has to act as the standard one does. That means null on failure: an exception leaving a noexcept
// function would end the process.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failNothrowArray) {
        return nullptr;
    }
    try {
        // Taking the memory from the throwing form keeps it fit for the ordinary delete[].
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using ClientWindowDeathTest = ShellTest;

TEST_F(ClientWindowDeathTest, NoStackForTheSamplerEndsTheProcessWithCodeZero) {
    // EXPECT_EXIT runs the block in a child process, so the switch and the hooks set in it do not
    // reach other tests. Were creation to go on after the failure, the hook on the sleep would
    // print a further line, and the pattern, closed by $, would no longer match.
    EXPECT_EXIT(
        {
            fakeWin.onMessageBox = [](const FakeMessageBox& box) {
                // Printed to stderr because that is the output EXPECT_EXIT compares with its
                // pattern.
                std::fprintf(stderr, "box: %s\n", box.text.c_str());
            };
            fakeDos.onSleep = [](ULONG) { std::fprintf(stderr, "went on\n"); };
            failNothrowArray = true;
            CreateMainWindow();
        },
        ::testing::ExitedWithCode(0), "box: Not enough storage for thread stack\n$");
}

}  // namespace

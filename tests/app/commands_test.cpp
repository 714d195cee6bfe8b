// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/option_dialogs.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"
#include "shell/window_state.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_dialogs.h"
#include "tests/fakepm/fake_log.h"
#include "tests/history/publication_feed.h"

namespace {

// Drives the main window's menu and key commands against a fake window system and checks what they
// change. Each test builds the window from a stored record through CreateWith, sends commands or
// WM_INITMENU, and then reads the outcome in two places: the program's shared state (settings,
// layout, history, exchange) and what the fakes recorded (call log, menu marks, dialogs, message
// boxes, help window). CreateWith has to come first, because it empties the log and the repaint
// count that later checks rely on. Answers for a dialog must be scripted before the command that
// opens it.
class CommandsTest : public ShellTest {
  protected:
    // Starts from a stored record, so the menu's marks match it as after any start-up.
    void CreateWith(USHORT flags, USHORT secondsPerPoint = 5) {
        OptionsRecord record = DefaultRecord();
        record.displayFlags = flags;
        record.secondsPerPoint = secondsPerPoint;
        StoreRecord(record);
        CreateMainWindow();
        // Cleared after the window exists, so that exact counts such as one GpiCreatePS or two
        // invalidations cover only the commands a test sends itself.
        fakeLog.Clear();
        fakeWin.invalidations = 0;
    }
};

// The MM_SETITEMATTR check-mark changes logged, as (item, checked).
std::vector<std::pair<USHORT, bool>> CheckMarkChanges() {
    std::vector<std::pair<USHORT, bool>> changes;
    for (const FakeCall& c : fakeLog.calls) {
        // The arguments are window, message, mp1 and mp2. The item id is the low half of mp1 and
        // the new attribute value the high half of mp2. The mask in mp2's low half is not looked
        // at, so an attribute change of another kind would be listed too, as unchecked.
        if (c.op == "WinSendMsg" && c.args[0] == LONG(FAKE_HWND_MENU) &&
            c.args[1] == MM_SETITEMATTR) {
            changes.push_back(
                {SHORT1FROMMP(MPARAM(c.args[2])), SHORT2FROMMP(MPARAM(c.args[3])) == MIA_CHECKED});
        }
    }
    return changes;
}

// An id among the Display menu's commands that neither the program nor a series' switch takes.
USHORT UnknownCommand() {
    USHORT id = IDM_QUIT_NO_SAVE + 1;
    // Steps over ids in use until one is free. The search has no upper bound of its own, so its
    // caller asserts that the result still lies below IDM_COLOR and has not run into the color
    // ids.
    while (id == IDM_NOTIFICATIONS || id == IDM_AUTO_YMAX || SeriesOfSwitch(id) >= 0) {
        ++id;
    }
    return id;
}

TEST_F(CommandsTest, EveryCommandAndUnknownIdGoesOnToDefaultProcessing) {
    CreateWith(0);
    // Kept in a constant because default processing must receive this same mp2, command source
    // included.
    const MPARAM mp2 = MPFROM2SHORT(CMDSRC_MENU, 0);
    ASSERT_LT(UnknownCommand(), IDM_COLOR);
    // The unknown id has to stay last: the check after the loop reads the log left by the final
    // round, which then holds just the test's own send and the default call.
    for (USHORT id : {IDM_RESET, IDM_HELP, IDM_HORZ_GRID, IDM_START_STOP, IDM_SAVE_CONFIG,
                      IDM_AVG30, USHORT(45), UnknownCommand()}) {
        fakeLog.Clear();
        Send(WM_COMMAND, MPFROMSHORT(id), mp2);
        // Looking at the last entry also fixes the order: the command's own work comes before the
        // message is passed on.
        const FakeCall& last = fakeLog.calls.back();
        EXPECT_EQ(last.op, "WinDefWindowProc") << id;
        EXPECT_EQ(last.args, (std::vector<LONG>{LONG(FAKE_HWND_CLIENT), WM_COMMAND,
                                                LONG(MPFROMSHORT(id)), LONG(mp2)}))
            << id;
    }
    // An id with no row does nothing else.
    EXPECT_EQ(fakeLog.Ops(), (std::vector<std::string>{"WinSendMsg", "WinDefWindowProc"}));
}

// One color command and its expected result, which is kept twice: as an index in the stored record
// and as the color value in the settings beside it. When field is set, graph is not read and holds
// -1.
struct ColorCase {
    USHORT id;
    UCHAR OptionsRecord::*field;  // nullptr: the graph slot below
    int graph;
    UCHAR index;
    LONG value;
};

// The index is the distance from the first id of the setting's block. Background starts at 41, so
// 45 gives 4; graph 0 starts at 51, so 56 gives 5; graph 1 starts at 61, so 62 gives 1; titles
// start at 101, so 104 gives 3.
TEST_F(CommandsTest, ColorCommandsDecodeTheirIdIntoSettingAndIndex) {
    const ColorCase cases[] = {
        {45, &OptionsRecord::backgroundColor, -1, 4, CLR_BLACK},
        {41, &OptionsRecord::backgroundColor, -1, 0, CLR_YELLOW},
        {62, nullptr, 1, 1, CLR_GREEN},
        {56, nullptr, 0, 5, CLR_WHITE},
        {106, &OptionsRecord::titleColor, -1, 5, CLR_WHITE},
        {104, &OptionsRecord::titleColor, -1, 3, CLR_BLUE},
    };
    CreateWith(0);
    for (const ColorCase& c : cases) {
        fakeWin.invalidations = 0;
        Command(c.id);
        if (c.field) {
            EXPECT_EQ(settings.options.*c.field, c.index) << c.id;
            // Picks the color value that belongs to the setting by comparing member pointers; a
            // field other than titleColor is checked against the background's value, so a row for
            // a third setting would need a branch here.
            EXPECT_EQ(c.field == &OptionsRecord::titleColor ? settings.titleColorValue
                                                            : settings.backgroundColorValue,
                      c.value)
                << c.id;
        } else {
            EXPECT_EQ(settings.options.graphColor[c.graph], c.index) << c.id;
            EXPECT_EQ(settings.graphColorValue[c.graph], c.value) << c.id;
        }
        EXPECT_EQ(fakeWin.invalidations, 1) << c.id;
    }
}

TEST_F(CommandsTest, IdsInTheColorRangeThatNameNoColorChangeNothing) {
    CreateWith(0);
    const OptionsRecord before = settings.options;
    const SettingsState colorsBefore = settings;
    // 40, 50, 60 and 100 stand just before the first color of their blocks. 47 would be background
    // index 6 and 108 title index 7, both past the highest index used above, which is 5.
    for (USHORT id : {40, 47, 50, 60, 100, 108}) {
        Command(id);
        EXPECT_TRUE(DefaultProcessed(WM_COMMAND)) << id;
    }
    // Comparing the whole record catches a stray write to a field no one thought of. The color
    // values lie outside the record and so are compared one by one.
    EXPECT_EQ(std::memcmp(&before, &settings.options, sizeof before), 0);
    EXPECT_EQ(settings.backgroundColorValue, colorsBefore.backgroundColorValue);
    EXPECT_EQ(settings.titleColorValue, colorsBefore.titleColorValue);
    EXPECT_EQ(fakeWin.invalidations, 0);
}

TEST_F(CommandsTest, GridToggledTwiceIsBackAsBeforeWithTwoBuildsAndRepaints) {
    CreateWith(0);
    Command(IDM_HORZ_GRID);
    EXPECT_TRUE(settings.options.displayFlags & DF_HORZ_GRID);
    EXPECT_TRUE(FakeMenuChecked(IDM_HORZ_GRID));
    // The axis ends at 100 here, so the first line stands one division up, in whole numbers.
    EXPECT_EQ(hGridPath[0].y, 100 / layout.hGridDivisions);
    // Without this reset, the points left from the first build would satisfy the nonzero check
    // below even if the second command built nothing.
    ResetGridPaths(hGridPath, vGridPath);
    Command(IDM_HORZ_GRID, CMDSRC_ACCELERATOR);
    EXPECT_FALSE(settings.options.displayFlags & DF_HORZ_GRID);
    EXPECT_FALSE(FakeMenuChecked(IDM_HORZ_GRID));
    EXPECT_NE(hGridPath[0].y, 0);  // built again although switched off
    EXPECT_EQ(fakeWin.invalidations, 2);
}

TEST_F(CommandsTest, VerticalGridSwitchedOnAgainReachesTheNewMaximum) {
    CreateWith(0);
    Command(IDM_VERT_GRID);
    Command(IDM_VERT_GRID);
    // The maximum changes while the grid is off. The line must then end at 1000 when the grid
    // returns, not at the 100 it was first built for.
    fakeDialogs.script = {FakeType(IDD_YMAX_FIELD, "1000"), FakePress(IDD_YMAX_OK)};
    Command(IDM_YMAX);
    Command(IDM_VERT_GRID);
    EXPECT_TRUE(FakeMenuChecked(IDM_VERT_GRID));
    EXPECT_EQ(vGridPath[1].y, 1000);
}

// Alt+M switches the automatic maximum on and off, each time with its mark and a new layout;
// choosing a fixed maximum with Alt+Y switches it off and keeps the fixed one stored.
TEST_F(CommandsTest, TheAutomaticMaximumTogglesAndAFixedMaximumEndsIt) {
    CreateWith(0);
    // A single point of 1234 is enough to tell the two scales apart: the automatic one rounds up
    // to 2000, the fixed one stays at 100.
    history.intervalValue[0] = 1234;
    AdvanceHistory(history);
    Command(IDM_AUTO_YMAX, CMDSRC_ACCELERATOR);
    EXPECT_TRUE(settings.options.displayFlags & DF_AUTO_YMAX);
    EXPECT_TRUE(FakeMenuChecked(IDM_AUTO_YMAX));
    EXPECT_EQ(layout.axisMax, 2000u);
    // GpiCreatePS serves as the sign of a new layout, here one for one toggle.
    EXPECT_EQ(fakeLog.Count("GpiCreatePS"), 1u);
    Command(IDM_AUTO_YMAX);
    EXPECT_FALSE(settings.options.displayFlags & DF_AUTO_YMAX);
    EXPECT_FALSE(FakeMenuChecked(IDM_AUTO_YMAX));
    EXPECT_EQ(layout.axisMax, 100u);

    Command(IDM_AUTO_YMAX);
    // The dialog is cancelled on purpose: opening it is already enough to end the automatic
    // maximum, and the stored fixed one stays at 100.
    fakeDialogs.script = {FakePress(IDD_YMAX_CANCEL)};
    Command(IDM_YMAX, CMDSRC_ACCELERATOR);
    EXPECT_FALSE(settings.options.displayFlags & DF_AUTO_YMAX);
    EXPECT_FALSE(FakeMenuChecked(IDM_AUTO_YMAX));
    EXPECT_EQ(settings.options.yAxisMax, 100);
    EXPECT_EQ(layout.axisMax, 100u);
}

// Each switch of a series (Alt+W the swap-in graph, Alt+Z and Alt+P the zswap curves, Alt+S the
// stall strip) shows and hides it, with its mark and a repaint; a series held by a display flag
// holds it in the record.
class ShownTest : public CommandsTest, public ::testing::WithParamInterface<int> {};

TEST_P(ShownTest, ToggledWithItsMarkAndARepaint) {
    const int series = GetParam();
    const SeriesRow& row = SeriesCatalogue[series];
    const USHORT item = row.switchCommand;
    CreateWith(0);
    EXPECT_FALSE(FakeMenuChecked(item));
    EXPECT_FALSE(SeriesShown(settings, series));
    Command(item, CMDSRC_ACCELERATOR);
    EXPECT_TRUE(SeriesShown(settings, series));
    // A series kept outside the record has displayFlag 0, which makes both sides false; for the
    // others the flag's bit must now be set. One line thus covers both kinds.
    EXPECT_EQ((settings.options.displayFlags & row.displayFlag) != 0, row.displayFlag != 0);
    EXPECT_TRUE(FakeMenuChecked(item));
    EXPECT_EQ(fakeWin.invalidations, 1);
    Command(item);
    EXPECT_FALSE(SeriesShown(settings, series));
    EXPECT_EQ(settings.options.displayFlags & row.displayFlag, 0);
    EXPECT_FALSE(FakeMenuChecked(item));
    EXPECT_EQ(fakeWin.invalidations, 2);
}

std::vector<int> SwitchedSeries() {
    std::vector<int> series;
    for (int s = 0; s < SERIES_COUNT; ++s) {
        // A row without switch text has no command to toggle it. The list also feeds the help
        // test, so a newly switched series is covered in both places.
        if (SeriesCatalogue[s].switchText != nullptr) {
            series.push_back(s);
        }
    }
    return series;
}

INSTANTIATE_TEST_SUITE_P(Items, ShownTest, ::testing::ValuesIn(SwitchedSeries()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest appends this to the test's name, so the ids of the
                             // switched series must be unique and consist of letters, digits and
                             // underscores.
                             return std::string(SeriesCatalogue[info.param].id);
                         });

// The zswap curves are switched in memory beside the record: the record a save writes is the one
// it would write without them.
TEST_F(CommandsTest, TheZswapCurvesLeaveTheRecordAlone) {
    // Starting with one flag set lets the comparison show a bit wrongly cleared as well as one
    // wrongly added.
    CreateWith(DF_STALL_STRIP);
    const OptionsRecord before = settings.options;
    Command(IDM_ZSWAPOUT_GRAPH, CMDSRC_ACCELERATOR);
    Command(IDM_ZSWAPIN_GRAPH, CMDSRC_ACCELERATOR);
    EXPECT_TRUE(SeriesShown(settings, SERIES_ZSWPOUT));
    EXPECT_TRUE(SeriesShown(settings, SERIES_ZSWPIN));
    EXPECT_EQ(std::memcmp(&before, &settings.options, sizeof before), 0);
}

// With the automatic maximum on, the scale is laid out anew for the graphs shown.
TEST_F(CommandsTest, TheSwapInGraphShownOrHiddenMovesTheAutomaticScale) {
    CreateWith(DF_AUTO_YMAX);
    history.intervalValue[0] = 30;
    history.intervalValue[2] = 4321;
    AdvanceHistory(history);
    // The points arrived after the window was laid out, so the switch goes off and on again to
    // have the scale worked out from them. Only the 30 counts while the swap-in graph is hidden,
    // which gives 50.
    Command(IDM_AUTO_YMAX);
    Command(IDM_AUTO_YMAX);
    EXPECT_EQ(layout.axisMax, 50u) << "a hidden graph leaves the scale alone";
    Command(IDM_SWAPIN_GRAPH, CMDSRC_ACCELERATOR);
    // Now the 4321 in slot 2 counts as well and lifts the scale to 5000, with no further toggle of
    // the automatic maximum.
    EXPECT_EQ(layout.axisMax, 5000u);
    EXPECT_TRUE(FakeMenuChecked(IDM_SWAPIN_GRAPH));
}

TEST_F(CommandsTest, HideLabelsTogglesItsMarkAndLaysThePlotOut) {
    CreateWith(0);
    Command(IDM_HIDE_LABELS);
    EXPECT_TRUE(FakeMenuChecked(IDM_HIDE_LABELS));
    // With the labels hidden the plot begins at the window's left edge, with no room kept beside
    // it.
    EXPECT_EQ(layout.plotLeft, 1);
    EXPECT_EQ(fakeLog.Count("GpiCreatePS"), 1u);
    Command(IDM_HIDE_LABELS);
    EXPECT_FALSE(FakeMenuChecked(IDM_HIDE_LABELS));
    EXPECT_GT(layout.plotLeft, 1);
    EXPECT_EQ(fakeLog.Count("GpiCreatePS"), 2u);
}

// One change of smoothing mode: the mode the window starts in, the command sent, and the menu
// messages and averaging window expected from it.
struct SmoothingCase {
    USHORT fromMode;
    USHORT command;
    USHORT secondsPerPoint;
    std::vector<std::pair<USHORT, bool>> marks;  // in the order sent
    // The average's span divided by the seconds per point, in whole numbers: 15 / 5 is 3, 30 / 5
    // is 6, and 15 / 20 comes to 0. No smoothing expects 0 and exponential smoothing 0xFFFF.
    USHORT averageWindow;
};

class SmoothingTest : public CommandsTest, public ::testing::WithParamInterface<SmoothingCase> {};

TEST_P(SmoothingTest, CheckMarksMoveAndTheModeAndWindowFollow) {
    const SmoothingCase& c = GetParam();
    // The mode sits in the display flags above DF_SMOOTHING_SHIFT, so shifting it there gives a
    // record whose start-up marks already match that mode.
    CreateWith(USHORT(c.fromMode << DF_SMOOTHING_SHIFT), c.secondsPerPoint);
    Command(c.command);
    EXPECT_EQ(CheckMarkChanges(), c.marks);
    // The modes follow the order of the menu ids: 122 is mode 0, 123 is mode 1, and so on up to
    // 126 for mode 4.
    EXPECT_EQ(SmoothingModeOf(settings.options), c.command - IDM_SMOOTH_NONE);
    EXPECT_EQ(history.averageWindow, c.averageWindow);
    // Exactly one smoothing item is checked, and 121 exactly for the moving averages; the
    // thrashing notifications' mark of a first text stays.
    std::vector<USHORT> expected = {IDM_NOTIFICATIONS};
    // Relies on the ids of the moving averages being consecutive. Item 121 is added before the
    // command's own id because the lists are compared in order.
    if (c.command >= IDM_AVG15 && c.command <= IDM_AVG60) {
        expected.push_back(IDM_MOVING_AVG);
    }
    expected.push_back(c.command);
    EXPECT_EQ(FakeMenuCheckedItems(), expected);
    EXPECT_EQ(fakeWin.invalidations, 0);
}

// Leaving a mode other than none also unchecks 121, even when it was not checked (mode 4) or is
// checked again straight after (mode 1 to 2). The last row chooses the mode already in use, whose
// mark goes off and comes back on.
INSTANTIATE_TEST_SUITE_P(
    Walks, SmoothingTest,
    ::testing::Values(
        SmoothingCase{0, IDM_AVG15, 5, {{122, false}, {121, true}, {123, true}}, 3},
        SmoothingCase{0, IDM_AVG15, 20, {{122, false}, {121, true}, {123, true}}, 0},
        SmoothingCase{1, IDM_AVG30, 5, {{123, false}, {121, false}, {121, true}, {124, true}}, 6},
        SmoothingCase{3, IDM_SMOOTH_NONE, 5, {{125, false}, {121, false}, {122, true}}, 0},
        SmoothingCase{0, IDM_EXPONENTIAL, 5, {{122, false}, {126, true}}, 0xFFFF},
        SmoothingCase{4, IDM_AVG15, 5, {{126, false}, {121, false}, {121, true}, {123, true}}, 3},
        SmoothingCase{2, IDM_AVG30, 5, {{124, false}, {121, false}, {121, true}, {124, true}}, 6}));

TEST_F(CommandsTest, ExponentialSmoothingIsAnnouncedBeforeItIsStored) {
    CreateWith(0);
    // No mode has this value, so the check below fails if the callback never ran.
    USHORT modeWhileOpen = 0xFF;
    fakeWin.onMessageBox = [&](const FakeMessageBox&) {
        modeWhileOpen = SmoothingModeOf(settings.options);
    };
    Command(IDM_EXPONENTIAL);
    ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
    EXPECT_EQ(fakeWin.messageBoxes[0].text, "Not Currently Implemented");
    EXPECT_EQ(modeWhileOpen, SMOOTH_NONE);
    EXPECT_EQ(SmoothingModeOf(settings.options), SMOOTH_EXPONENTIAL);
}

TEST_F(CommandsTest, StartStopAroundAMessageBox) {
    CreateWith(0);
    exchange.awaitingFirstSample = 0;
    PublicationFeed feed;
    feed.Seconds(2, 10, 10);
    Command(IDM_START_STOP);
    EXPECT_FALSE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_EQ(FakeMenuFind(IDM_START_STOP)->text, "~START");
    EXPECT_EQ(commands.TimerStopped, 1);
    // No wake was delivered after the feed, so it is the stop itself that takes the two published
    // seconds into the interval in progress.
    EXPECT_EQ(interval.partial.seconds, 2u);

    // The box starts the wake again while the setting still says stopped.
    Command(IDM_EXPONENTIAL);
    ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
    EXPECT_EQ(fakeWin.messageBoxes[0].text, "Not Currently Implemented");
    EXPECT_EQ(fakeWin.messageBoxes[0].caption, "List Message Box");
    // Recorded for the box as it was put up: the wake is still off at that moment, and the
    // association found on the next line comes about later in the same command.
    EXPECT_FALSE(fakeWin.messageBoxes[0].updateWakeRunning);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_EQ(FakeMenuFind(IDM_START_STOP)->text, "~START");
    EXPECT_EQ(commands.TimerStopped, 1);
    // Ends the exponential mode, which was chosen only to bring up a box, before the points are
    // checked.
    Command(IDM_SMOOTH_NONE);

    // The seconds that passed while stopped add no points: the interval in progress ends three
    // seconds after the start, its two seconds from before the stop kept.
    feed.Seconds(40, 5000, 5000);
    Command(IDM_START_STOP);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_EQ(FakeMenuFind(IDM_START_STOP)->text, "~STOP ");
    EXPECT_EQ(commands.TimerStopped, 0);
    // The feed has published 2 + 40 = 42 seconds by now. A point takes 5 and 2 are in hand, so the
    // next wake is due 3 seconds on, at 45.
    EXPECT_EQ(exchange.wakeAtSeconds, 42u + 3);
    feed.Seconds(3, 40, 40);
    FakeDeliverEventSems();
    EXPECT_EQ(history.fillPos, 1);
    // That is 140 / 5 = 28. Had any of the stopped seconds at 5000 been counted, the value would
    // be far higher.
    EXPECT_EQ(history.values[0][0], (2u * 10 + 3 * 40) / 5);
    EXPECT_EQ(fakeWin.invalidations, 0);
}

TEST_F(CommandsTest, ResetStartsTheGraphsAgainAndRepaints) {
    CreateWith(0);
    // Planted by hand, since a new window has no points and the reset would otherwise show
    // nothing.
    history.fillPos = 7;
    Command(IDM_RESET);
    EXPECT_EQ(history.fillPos, 0);
    EXPECT_EQ(fakeWin.invalidations, 1);
}

// An expected box text for a mode and interval. The text is compared exactly, including the blank
// after "None".
struct AboutCase {
    USHORT mode;
    USHORT secondsPerPoint;
    const char* text;
};

TEST_F(CommandsTest, AboutShowsItsThreeLinesWithoutPausingTheTimer) {
    const AboutCase cases[] = {
        {2, 10,
         "corvane " CORVANE_VERSION_TEXT "\nCurrent interval = 10 seconds\n"
         "Smoothing option = 30 Minute Avg\n"},
        {0, 5,
         "corvane " CORVANE_VERSION_TEXT "\nCurrent interval = 5 seconds\n"
         "Smoothing option = None \n"},
    };
    CreateWith(0);
    for (const AboutCase& c : cases) {
        fakeWin.messageBoxes.clear();
        // Written straight into the settings, which shows that the text is put together from the
        // current values when the command arrives.
        settings.options.secondsPerPoint = c.secondsPerPoint;
        settings.options.displayFlags = USHORT(c.mode << DF_SMOOTHING_SHIFT);
        Command(IDM_ABOUT, CMDSRC_ACCELERATOR);
        ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
        const FakeMessageBox& box = fakeWin.messageBoxes[0];
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, "Swapping/Discarding Monitor");
        EXPECT_EQ(box.parent, HWND_DESKTOP);
        EXPECT_EQ(box.owner, FAKE_HWND_FRAME);
        EXPECT_EQ(box.style, 0);
        EXPECT_TRUE(box.updateWakeRunning);
    }
}

// F1 opens the help beside the frame, not modal: the wake goes on, no box stands in the way,
// and a further F1 raises the window open instead of opening a second.
TEST_F(CommandsTest, HelpOpensOneWindowThatAFurtherF1Raises) {
    CreateWith(0);
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    EXPECT_TRUE(fakeWin.help.open);
    EXPECT_EQ(fakeWin.help.opened, 1);
    EXPECT_EQ(fakeWin.help.owner, FAKE_HWND_FRAME);
    EXPECT_EQ(fakeWin.help.title, "corvane Help");
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
    EXPECT_TRUE(DefaultProcessed(WM_COMMAND));

    // A copy, not a reference, so that it still holds the first text when the fake's text is
    // compared after the further commands.
    const std::string first = fakeWin.help.text;
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    Command(IDM_HELP, CMDSRC_MENU);
    EXPECT_EQ(fakeWin.help.opened, 1);
    EXPECT_EQ(fakeWin.help.raised, 2);
    EXPECT_EQ(fakeWin.help.text, first);

    // Once the user has closed it, F1 opens it again.
    FakeCloseHelpWindow();
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    EXPECT_TRUE(fakeWin.help.open);
    EXPECT_EQ(fakeWin.help.opened, 2);
    EXPECT_TRUE(FakeWakeAssociated(FAKE_HWND_CLIENT));
}

// A key of the key table as the help must name it.
std::string NameOfKey(const AccelEntry& entry) {
    const std::string alt = (entry.flags & AF_ALT) ? "Alt+" : "";
    if (entry.flags & AF_VIRTUALKEY) {
        // Counts on from VK_F1, so VK_F1 + 8 becomes F9. This holds for function keys only; a
        // virtual key of another kind in the table would need its own name here.
        return alt + "F" + std::to_string(entry.key - VK_F1 + 1);
    }
    // Upper and lower case of a letter give the same name, so a table with an entry for each case
    // still asks for one row in the help.
    return alt + char(std::toupper(entry.key));
}

// The rows of the help's key table: each key named in a row's first cell, and the row's action.
std::map<std::string, std::string> KeyRows(const std::string& text, int* rowsOfKey) {
    // A key named twice would overwrite its first entry here, so each naming is also counted in
    // rowsOfKey. That count is only ever added to, and the caller must start it at 0.
    std::map<std::string, std::string> rows;
    std::istringstream lines(text);
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line == "| Key | Action |") {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) {
            continue;
        }
        // The first line that is not a row ends the table, so later tables in the help are not
        // read.
        if (line.rfind("| ", 0) != 0) {
            break;
        }
        const size_t middle = line.find(" | ");
        const std::string keys = line.substr(2, middle - 2);
        // In "| F9, Alt+Q | quit |" the middle is at 11, so the keys are the 9 characters from 2
        // and the action starts at 14. The 5 taken off the length are the 3 of the separator and
        // the closing " |".
        const std::string action = line.substr(middle + 3, line.size() - middle - 5);
        size_t start = 0;
        while (start <= keys.size()) {
            const size_t comma = keys.find(", ", start);
            // When no comma follows, the count is far too large and substr stops at the end of the
            // string, which gives the last key.
            const std::string key = keys.substr(start, comma - start);
            rows[key] = action;
            ++*rowsOfKey;
            // One past the size, because the loop still runs when start equals the size.
            start = comma == std::string::npos ? keys.size() + 1 : comma + 2;
        }
    }
    return rows;
}

// The Alt key of a series' switch as the help names it: "Alt+W".
std::string SwitchKeyName(const SeriesRow& row) {
    return std::string("Alt+") + char(std::toupper(row.switchKey));
}

TEST_F(CommandsTest, TheHelpExplainsTheGraphsAndTheStallAndHowToReadThem) {
    CreateWith(0);
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    const std::string& text = fakeWin.help.text;
    for (const char* told : {"# corvane " CORVANE_VERSION_TEXT "\n", "magenta strip", "(Alt+S)",
                             "`/proc/pressure/memory`",
                             "the share of each point's time in which some task waited for memory",
                             "A high stall with swap-in near swap-out is thrashing",
                             "A high discard rate with a low stall is a busy but healthy machine",
                             "Without its frame controls (Alt+F)", "`man corvane`"}) {
        EXPECT_NE(text.find(told), std::string::npos) << told << " in\n" << text;
    }
    // One line per curve, in the catalogue's order, with its key where it has one.
    std::string graphs = "## The graphs\n\n";
    // The curves are the catalogue's first GRAPH_COUNT rows; the help numbers them from 1.
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        const SeriesRow& row = SeriesCatalogue[g];
        const std::string key = row.switchText != nullptr ? ", " + SwitchKeyName(row) : "";
        graphs += "- **" + std::string(row.readoutName) + "** (graph " + std::to_string(g + 1) +
                  key + "): `" + row.description.name + "`, " + row.meaning + ".\n";
    }
    // Adding the start of the next paragraph makes the search cover the list's end too: an extra
    // line after the last curve would break the match.
    graphs += "\nThe thin magenta strip";
    EXPECT_NE(text.find(graphs), std::string::npos) << graphs << " in\n" << text;
}

// Every key of the key table has its row, and a key stands in one row only.
TEST_F(CommandsTest, TheHelpNamesEveryKeyOfTheKeyTableOnce) {
    CreateWith(0);
    Command(IDM_HELP, CMDSRC_ACCELERATOR);
    int keysNamed = 0;
    const std::map<std::string, std::string> rows = KeyRows(fakeWin.help.text, &keysNamed);
    // The keys come from the program's own table, so a key added there without a row in the help
    // fails this test.
    const AccelTable* table = ModuleAccelTable(IDR_MAIN);
    ASSERT_NE(table, nullptr);
    std::map<std::string, USHORT> commandOfKey;
    for (size_t i = 0; i < table->count; i++) {
        const std::string key = NameOfKey(table->entries[i]);
        EXPECT_EQ(rows.count(key), 1u) << key << " in\n" << fakeWin.help.text;
        commandOfKey[key] = table->entries[i].command;
    }
    // Each key of the table was found above, so equal counts leave no room for a repeated or an
    // extra name. The map's size is used, not the table's count, because several entries can share
    // one name.
    EXPECT_EQ(keysNamed, int(commandOfKey.size())) << "no key twice, none the table lacks";

    const std::pair<const char*, const char*> actions[] = {
        {"F1", "this help"},
        {"F3", "exit (changed settings are saved)"},
        {"F9", "quit without saving"},
        {"Alt+Q", "quit without saving"},
        {"Alt+Y", "Y-axis maximum (1 to 65000); switches the automatic maximum off"},
        {"Alt+1", "moving average over 15 seconds"},
        {"Alt+6", "moving average over 60 seconds"},
        {"Alt+F9", "minimize"},
        {"Alt+N", "minimize"},
        {"Alt+F5", "restore"},
    };
    for (const auto& [key, action] : actions) {
        // Must stop the test here, since at() throws for a key that is not there.
        ASSERT_EQ(rows.count(key), 1u) << key;
        EXPECT_EQ(rows.at(key), action) << key;
    }
    for (int s : SwitchedSeries()) {
        const SeriesRow& row = SeriesCatalogue[s];
        const std::string key = SwitchKeyName(row);
        ASSERT_EQ(rows.count(key), 1u) << key;
        EXPECT_EQ(rows.at(key), row.switchHelp) << key;
    }
}

TEST_F(CommandsTest, SaveConfigThenQuitWithoutSavingKeepsTheSavedSettings) {
    CreateWith(0);
    Command(IDM_VERT_GRID);
    Command(IDM_SAVE_CONFIG, CMDSRC_ACCELERATOR);
    // The record and the keyed text beside it.
    EXPECT_EQ(ProfileWrites(), 2u);
    Command(IDM_HORZ_GRID);
    // Two unsaved changes of different kinds, one held in the record and one beside it; neither
    // may add a write when the window is destroyed.
    Command(IDM_ZSWAPOUT_GRAPH);
    Command(IDM_QUIT_NO_SAVE);
    EXPECT_EQ(settings.saveOnExit, 0);
    EXPECT_TRUE(fakeWin.quitPosted);
    DestroyMainWindow();
    EXPECT_EQ(ProfileWrites(), 2u);
    const OptionsRecord stored = StoredRecord();
    EXPECT_TRUE(stored.displayFlags & DF_VERT_GRID);
    EXPECT_FALSE(stored.displayFlags & DF_HORZ_GRID);
}

TEST_F(CommandsTest, ExitClosesThroughTheFrameAndSavesChanges) {
    CreateWith(0);
    Command(IDM_HORZ_GRID);
    Command(IDM_EXIT, CMDSRC_ACCELERATOR);
    EXPECT_NE(FindSend(FAKE_HWND_FRAME, WM_CLOSE), NOT_FOUND);
    EXPECT_TRUE(fakeWin.quitPosted);
    EXPECT_EQ(settings.saveOnExit, 1);
    // The changed record is read back only after the window is destroyed, with saveOnExit still 1
    // at that point.
    DestroyMainWindow();
    EXPECT_TRUE(StoredRecord().displayFlags & DF_HORZ_GRID);
}

TEST_F(CommandsTest, DialogsOpenOnTheClientAndTheWindowFollowsWhateverTheOutcome) {
    CreateWith(0);
    fakeDialogs.script = {FakePress(IDD_INTERVAL_CANCEL)};
    Command(IDM_INTERVAL);
    EXPECT_EQ(FakeLastDialog().proc, &INTERVALDLGPROC);
    EXPECT_TRUE(FakeLastDialog().dismissed);
    const size_t interval = FindCall("WinDlgBox");
    ASSERT_NE(interval, NOT_FOUND);
    // Parent, owner, module and dialog id. The dialog procedure is not among the logged arguments
    // and is checked through FakeLastDialog instead.
    EXPECT_EQ(fakeLog.calls[interval].args,
              (std::vector<LONG>{LONG(HWND_DESKTOP), LONG(FAKE_HWND_CLIENT), 0, IDD_INTERVAL}));
    // The repaint follows the dialog even though it was cancelled.
    EXPECT_LT(interval, FindCall("WinInvalidateRect"));

    // Without this, FindCall would find the interval dialog's call again instead of the next one.
    fakeLog.Clear();
    fakeDialogs.script = {FakeKey(VK_ESC)};
    Command(IDM_YMAX);
    EXPECT_EQ(FakeLastDialog().proc, &YMAXDLGPROC);
    EXPECT_TRUE(FakeLastDialog().dismissed);
    const size_t ymax = FindCall("WinDlgBox");
    ASSERT_NE(ymax, NOT_FOUND);
    EXPECT_EQ(fakeLog.calls[ymax].args[3], IDD_YMAX);
    EXPECT_LT(ymax, FindCall("GpiCreatePS"));
}

// One pull-down: its id, a change to the record made before it opens, and the item that must then
// be selected.
struct InitMenuCase {
    USHORT submenu;
    void (*store)(OptionsRecord&);
    USHORT selected;
};

// This is the decoding of color commands in reverse: title index 3 selects 101 + 3 = 104, and
// index 2 of graph 0 selects 51 + 2 = 53. The background row changes nothing and so expects the
// default, index 4, at 45.
TEST_F(CommandsTest, ColorPullDownsOpenWithTheColorInUseSelected) {
    const InitMenuCase cases[] = {
        {IDM_BACKGROUND, [](OptionsRecord&) {}, 45},
        {60, [](OptionsRecord& o) { o.graphColor[1] = 0; }, 61},
        {IDM_TITLES, [](OptionsRecord& o) { o.titleColor = 3; }, 104},
        {IDM_GRAPH1, [](OptionsRecord& o) { o.graphColor[0] = 2; }, 53},
    };
    CreateWith(0);
    for (const InitMenuCase& c : cases) {
        c.store(settings.options);
        fakeLog.Clear();
        // These menus are answered with 0 and not passed on, unlike commands, which go on to
        // default processing even when handled.
        EXPECT_EQ(Send(WM_INITMENU, MPFROMSHORT(c.submenu), MPFROMSHORT(0)), 0u);
        EXPECT_TRUE(FakeMenuFind(c.selected)->selected) << c.submenu;
        EXPECT_NE(FindMenuSend(MM_SELECTITEM, c.selected), NOT_FOUND) << c.submenu;
        EXPECT_FALSE(DefaultProcessed(WM_INITMENU)) << c.submenu;
    }
}

TEST_F(CommandsTest, OtherPullDownsGoToDefaultProcessing) {
    CreateWith(0);
    // 45 is a color item and not a pull-down, so it must not be taken for one.
    for (USHORT submenu : {IDM_DISPLAY, IDM_COLOR, IDM_SMOOTHING, IDM_MOVING_AVG, USHORT(45)}) {
        fakeLog.Clear();
        Send(WM_INITMENU, MPFROMSHORT(submenu), 0);
        EXPECT_TRUE(DefaultProcessed(WM_INITMENU)) << submenu;
        // The log's first entry is the test's own send, so the search starts after it; another
        // WinSendMsg would mean the menu was touched.
        EXPECT_EQ(FindCall("WinSendMsg", 1), NOT_FOUND) << submenu;
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The interval and Y-axis dialogs with a scripted user: what the field shows, which values are
// stored, refused or left alone, and what a new interval does to the history.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/option_dialogs.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_dialogs.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

namespace {

// Runs the two option dialog procedures inside the fake window layer and checks what they leave
// behind. A test hands Run a list of typed texts, button presses and keys; WinDlgBox plays them
// against the real procedure, and the returned record tells the field's text, the focus changes
// and whether the dialog closed. Stored values are read from settings, and the effect on the
// graphs from history, interval and exchange. This state is global, so tests that loop over cases
// call SetUp again before each one to start from the same values. The two texts here must match
// the dialogs' messages exactly.
constexpr const char* INTERVAL_MESSAGE = "Interval must be between 1 and 60";
constexpr const char* YMAX_MESSAGE = "Y axis max must be between 1 and 65,000";

// Gathers what differs between the two dialogs, so that one test body can run both.
struct DialogCase {
    USHORT dialogId;
    PFNWP proc;
    USHORT field;
    USHORT ok;
    USHORT cancel;
};

constexpr DialogCase INTERVAL = {IDD_INTERVAL, INTERVALDLGPROC, IDD_INTERVAL_FIELD, IDD_INTERVAL_OK,
                                 IDD_INTERVAL_CANCEL};
constexpr DialogCase YMAX = {IDD_YMAX, YMAXDLGPROC, IDD_YMAX_FIELD, IDD_YMAX_OK, IDD_YMAX_CANCEL};

class OptionDialogs : public testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetProgramState();
        window.hwndFrame = FAKE_HWND_FRAME;
        window.hwndClient = FAKE_HWND_CLIENT;
        settings.options.secondsPerPoint = 5;
        settings.options.yAxisMax = 100;
        settings.options.displayFlags = SMOOTH_AVG30 << DF_SMOOTHING_SHIFT;
        // Graphs part-way through a run with 30-second smoothing at 5 seconds per point.
        history.fillPos = 40;
        history.ringPos = 12;
        history.historyFull = 1;
        history.averageWindow = 6;
        // Three seconds of the interval in progress measured before a stop of the display.
        interval.resume.elapsedSeconds = 100;
        // With 100 seconds elapsed at the resume point and 3 already held, a new length of 10 has
        // to end the interval at 100 + 10 - 3 = 107.
        interval.partial.seconds = 3;
        interval.partial.total[0] = 21;
    }

    // Opens the dialog as the commands do and plays the user's steps; the dialog record.
    static const FakeDialog& Run(const DialogCase& dialog, std::vector<FakeDlgStep> steps) {
        // The script has to be in place before WinDlgBox, which plays it to its end before
        // returning. A dialog still open when the steps run out gives 0, and one that was closed
        // gives 1.
        fakeDialogs.script = std::move(steps);
        const USHORT result = WinDlgBox(HWND_DESKTOP, FAKE_HWND_CLIENT, dialog.proc, 0,
                                        dialog.dialogId, &testMonitor);
        EXPECT_EQ(result, FakeLastDialog().dismissed ? 1 : 0);
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(fakeDialogs.faults.empty()) << fakeDialogs.faults.front();
        return FakeLastDialog();
    }

    static void ExpectHistoryUntouched() {
        EXPECT_EQ(history.fillPos, 40);
        EXPECT_EQ(history.historyFull, 1);
        EXPECT_EQ(interval.partial.seconds, 3u);
        // A restart of the interval sets a new wake time, so 0 here shows that none took place.
        EXPECT_EQ(exchange.wakeAtSeconds, 0u);
    }

    static std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const FakeMessageBox& box : fakeWin.messageBoxes) {
            texts.push_back(box.text);
        }
        return texts;
    }
};

TEST_F(OptionDialogs, FieldShowsTheCurrentValueWhenOpened) {
    struct Case {
        USHORT secondsPerPoint;
        USHORT yAxisMax;
        std::string interval;
        std::string yMax;
    };
    for (const Case& c : {Case{5, 100, "5", "100"}, Case{60, 65000, "60", "65000"}}) {
        settings.options.secondsPerPoint = c.secondsPerPoint;
        settings.options.yAxisMax = c.yAxisMax;
        for (const auto& [dialog, shown] : {std::pair{INTERVAL, c.interval}, {YMAX, c.yMax}}) {
            // With no steps to play, the field still holds what the procedure put there on
            // WM_INITDLG, and the dialog is left open.
            const FakeDialog& run = Run(dialog, {});
            EXPECT_EQ(run.Text(dialog.field), shown);
            EXPECT_FALSE(run.dismissed);
            ASSERT_FALSE(run.defaultMessages.empty());
            EXPECT_EQ(run.defaultMessages.front(), WM_INITDLG);
        }
    }
}

TEST_F(OptionDialogs, IntervalInRangeIsStoredAndRestartsTheGraphs) {
    const std::vector<std::pair<std::string, USHORT>> cases = {
        {"60", 60}, {"1", 1}, {" 7", 7}, {"7x", 7}, {"0010", 10}, {"+9", 9}, {"00123", 12},
    };
    // None of the values equals the current 5, so each one counts as a change. Only four
    // characters are read: "00123" becomes "0012", which is 12, while "7x" ends at the first
    // character that is no digit.
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        SetUp();
        const FakeDialog& run =
            Run(INTERVAL, {FakeType(IDD_INTERVAL_FIELD, typed), FakePress(IDD_INTERVAL_OK)});
        EXPECT_TRUE(run.dismissed);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(settings.options.secondsPerPoint, stored);
        EXPECT_TRUE(Messages().empty());
        // Emptying the history resets fillPos and historyFull only; ringPos and averageWindow stay
        // as SetUp left them, whatever the new length.
        EXPECT_EQ(history.fillPos, 0);
        EXPECT_EQ(history.historyFull, 0);
        EXPECT_EQ(history.ringPos, 12);
        EXPECT_EQ(history.averageWindow, 6);
        // The interval in progress keeps what it measured and now ends at the new length.
        EXPECT_EQ(interval.partial.seconds, 3u);
        // For 60 the wake falls at 100 + 60 - 3 = 157. For 1 the three seconds held already exceed
        // the length; min caps them at 1, so the wake is 100, due at once, instead of a time
        // before the resume point.
        EXPECT_EQ(exchange.wakeAtSeconds, 100u + stored - std::min<ULONG>(3, stored));
    }
}

TEST_F(OptionDialogs, OutOfRangeValueIsRefusedAndTheDialogStaysOpen) {
    struct Case {
        DialogCase dialog;
        std::string typed;
        const char* message;
    };
    // Only 4 characters of the interval and 6 of the maximum are read.
    const std::vector<Case> cases = {
        {INTERVAL, "61", INTERVAL_MESSAGE},
        {INTERVAL, "0", INTERVAL_MESSAGE},
        {INTERVAL, "", INTERVAL_MESSAGE},
        {INTERVAL, "abc", INTERVAL_MESSAGE},
        {INTERVAL, "-5", INTERVAL_MESSAGE},
        {INTERVAL, "00005", INTERVAL_MESSAGE},
        {INTERVAL, "12345", INTERVAL_MESSAGE},
        {YMAX, "65001", YMAX_MESSAGE},
        {YMAX, "70000", YMAX_MESSAGE},
        {YMAX, "0", YMAX_MESSAGE},
        {YMAX, "-1", YMAX_MESSAGE},
        {YMAX, "-600", YMAX_MESSAGE},
        {YMAX, "1234567", YMAX_MESSAGE},
        {YMAX, "", YMAX_MESSAGE},
    };
    // "00005" is refused because its first four characters read as 0. 70000 and -600 would turn
    // into 4464 and 64936 if cut to 16 bits, both within the range, so the check has to see the
    // full number before it is stored.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        const FakeDialog& run =
            Run(c.dialog, {FakeType(c.dialog.field, c.typed), FakePress(c.dialog.ok)});
        EXPECT_FALSE(run.dismissed);
        ASSERT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(fakeWin.messageBoxes[0].caption, "List Message Box");
        // The focus goes back to the field once and the typed text stays, so the user can correct
        // it in place.
        EXPECT_EQ(run.focus, std::vector<USHORT>{c.dialog.field});
        EXPECT_EQ(run.Text(c.dialog.field), c.typed);
        EXPECT_EQ(settings.options.secondsPerPoint, 5);
        EXPECT_EQ(settings.options.yAxisMax, 100);
        ExpectHistoryUntouched();
    }
}

TEST_F(OptionDialogs, RefusedValueCanBeCorrectedInTheSameDialog) {
    // The refusal of 90 leaves the dialog open, so the script goes on to type and confirm a second
    // value in it.
    const FakeDialog& run =
        Run(INTERVAL, {FakeType(IDD_INTERVAL_FIELD, "90"), FakePress(IDD_INTERVAL_OK),
                       FakeType(IDD_INTERVAL_FIELD, "0005"), FakePress(IDD_INTERVAL_OK)});
    EXPECT_TRUE(run.dismissed);
    EXPECT_EQ(Messages().size(), 1u);
    // 0005 is the current value, so the history goes on undisturbed.
    EXPECT_EQ(settings.options.secondsPerPoint, 5);
    ExpectHistoryUntouched();
}

TEST_F(OptionDialogs, YAxisMaximumInRangeIsStored) {
    const std::vector<std::pair<std::string, USHORT>> cases = {
        {"65000", 65000}, {"1", 1}, {"250", 250}, {" 64999x", 64999}, {"0002000", 200},
    };
    // Six characters are read: "0002000" becomes "000200", which is 200, and in " 64999x" the
    // blank takes one place, so the x is not reached. The history must stay as it was, since a new
    // maximum restarts nothing.
    for (const auto& [typed, stored] : cases) {
        SCOPED_TRACE(typed);
        SetUp();
        const FakeDialog& run =
            Run(YMAX, {FakeType(IDD_YMAX_FIELD, typed), FakePress(IDD_YMAX_OK)});
        EXPECT_TRUE(run.dismissed);
        EXPECT_EQ(settings.options.yAxisMax, stored);
        EXPECT_TRUE(Messages().empty());
        ExpectHistoryUntouched();
    }
}

// OK with the current value, Cancel and Escape all close the dialog and change nothing.
TEST_F(OptionDialogs, CurrentValueCancelAndEscapeCloseWithoutChange) {
    for (const auto& [dialog, current] :
         {std::pair{INTERVAL, std::string("5")}, std::pair{YMAX, std::string("100")}}) {
        // 30 is valid in both fields and differs from both current values, so unchanged settings
        // show that Cancel and Escape discard it. All three ways give the result 1, so a caller
        // cannot tell them apart by it.
        const std::vector<std::vector<FakeDlgStep>> scripts = {
            {FakeType(dialog.field, current), FakePress(dialog.ok)},
            {FakeType(dialog.field, "30"), FakePress(dialog.cancel)},
            {FakeType(dialog.field, "30"), FakeKey(VK_ESC)},
        };
        for (size_t i = 0; i < scripts.size(); i++) {
            SCOPED_TRACE(testing::Message() << "dialog " << dialog.dialogId << " script " << i);
            SetUp();
            const FakeDialog& run = Run(dialog, scripts[i]);
            EXPECT_TRUE(run.dismissed);
            EXPECT_EQ(run.result, 1);
            EXPECT_TRUE(Messages().empty());
            EXPECT_EQ(settings.options.secondsPerPoint, 5);
            EXPECT_EQ(settings.options.yAxisMax, 100);
            ExpectHistoryUntouched();
        }
    }
}

// A stored value outside the range shows the one difference between the two handlers: the
// maximum is compared before it is range-checked, the interval after.
TEST_F(OptionDialogs, OnlyTheMaximumIsComparedBeforeItsRangeCheck) {
    // Both stored values are 0, outside either range, and 0 is typed again. The maximum finds it
    // equal to the current value and closes; the interval checks the range first, shows its
    // message and stays open.
    settings.options.secondsPerPoint = 0;
    settings.options.yAxisMax = 0;
    EXPECT_FALSE(
        Run(INTERVAL, {FakeType(IDD_INTERVAL_FIELD, "0"), FakePress(IDD_INTERVAL_OK)}).dismissed);
    EXPECT_TRUE(Run(YMAX, {FakeType(IDD_YMAX_FIELD, "0"), FakePress(IDD_YMAX_OK)}).dismissed);
    EXPECT_EQ(Messages(), std::vector<std::string>{INTERVAL_MESSAGE});
}

TEST_F(OptionDialogs, KeysGoOnToDefaultProcessingSoEnterChoosesOk) {
    const FakeDialog& run =
        Run(INTERVAL, {FakeKey(VK_F1), FakeType(IDD_INTERVAL_FIELD, "10"), FakeKey(VK_ENTER)});
    EXPECT_TRUE(run.dismissed);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(settings.options.secondsPerPoint, 10);
    // The two WM_CHARs are F1 and Enter; the typed text arrives without one. The command that
    // Enter raises is answered by the procedure itself and so is not in this list.
    EXPECT_EQ(run.defaultMessages, (std::vector<USHORT>{WM_INITDLG, WM_CHAR, WM_CHAR}));
}

TEST_F(OptionDialogs, OtherCommandsDoNothingAndReachNoDefaultProcessing) {
    for (const DialogCase& dialog : {INTERVAL, YMAX}) {
        SetUp();
        // The empty script leaves the dialog open, so the procedure can be called directly with a
        // command id that belongs to neither button.
        const FakeDialog& open = Run(dialog, {});
        // Opening the dialog logs calls of its own; they are cleared so that an empty log
        // afterwards speaks for this one command.
        fakeLog.Clear();
        EXPECT_EQ(dialog.proc(open.hwnd, WM_COMMAND, MPFROMSHORT(IDM_RESET),
                              MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE)),
                  0u);
        EXPECT_FALSE(FakeLastDialog().dismissed);
        EXPECT_TRUE(fakeLog.calls.empty());
    }
}

}  // namespace

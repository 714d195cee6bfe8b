// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame_controls.h"
#include "draw/plot_layout.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "shell/window_state.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_log.h"

namespace {

// Checks how the title bar, system menu, min/max buttons and menu are taken off the frame and put
// back, and how the window's place and size are recorded meanwhile. Hiding moves the controls to
// HWND_OBJECT, and showing returns them to the frame. Two flags in settings.options.displayFlags,
// hidden and minimized, steer what the system commands do with them. frameControls keeps the
// looked-up handles and MoveSizeSkipCount, the number of coming move and size notifications not to
// capture. Tests send messages and read these states, the layout and the call log.
constexpr HWND CONTROLS[] = {FAKE_HWND_TITLEBAR, FAKE_HWND_SYSMENU, FAKE_HWND_MINMAX,
                             FAKE_HWND_MENU};

class FrameControlsTest : public ShellTest {
  protected:
    void SetUp() override {
        // The base set-up has to run before the window is created; the log is cleared last, so
        // start-up calls do not enter the counts.
        ShellTest::SetUp();
        CreateMainWindow();
        fakeLog.Clear();
    }

    // Asks the fake window system for the real parentage. This can differ from the hidden flag, as
    // it does while the window is minimized.
    static int AttachedCount() {
        int n = 0;
        for (HWND control : CONTROLS) {
            n += FakeAttached(control) ? 1 : 0;
        }
        return n;
    }

    static bool Hidden() { return settings.options.displayFlags & DF_HIDE_FRAME; }
    static bool Minimized() { return settings.options.displayFlags & DF_MINIMIZED; }

    // The re-parentings logged, as (control, new parent).
    static std::vector<std::pair<HWND, HWND>> Reparentings() {
        std::vector<std::pair<HWND, HWND>> moves;
        for (const FakeCall& c : fakeLog.calls) {
            if (c.op == "WinSetParent") {
                // The redraw argument must be FALSE for each move; the frame update sent
                // afterwards brings the display up to date. EXPECT is used because ASSERT cannot
                // stand in a function that returns a value.
                EXPECT_EQ(c.args[2], LONG(FALSE));
                moves.push_back({HWND(c.args[0]), HWND(c.args[1])});
            }
        }
        return moves;
    }

    static void MoveFrameTo(SHORT x, SHORT y) {
        // With SWP_MOVE alone the two zero sizes are ignored, so the window keeps its width and
        // height.
        WinSetWindowPos(FAKE_HWND_FRAME, HWND_TOP, x, y, 0, 0, SWP_MOVE);
    }
};

struct ToggleCase {
    USHORT source;
    bool hint;
};

class ToggleTest : public FrameControlsTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(ToggleTest, HidingDetachesAllFourAndOnlyTheMenuGivesTheHint) {
    // Read before the command, because hiding lays the client out anew and overwrites the
    // rectangle.
    const SHORT shownHeight = SHORT(layout.clientRect.yTop);
    Command(IDM_TOGGLE_FRAME, GetParam().source);
    EXPECT_EQ(Reparentings(), (std::vector<std::pair<HWND, HWND>>{{FAKE_HWND_TITLEBAR, HWND_OBJECT},
                                                                  {FAKE_HWND_SYSMENU, HWND_OBJECT},
                                                                  {FAKE_HWND_MINMAX, HWND_OBJECT},
                                                                  {FAKE_HWND_MENU, HWND_OBJECT}}));
    // A single update covers all four controls, so the frame is not arranged again after each one.
    EXPECT_EQ(fakeWin.updateFrameMasks, std::vector<USHORT>{0x0037});
    EXPECT_EQ(fakeLog.Count("WinWindowFromID"), 4u);
    EXPECT_TRUE(Hidden());
    // The client takes the rows the title bar and the menu had.
    EXPECT_EQ(layout.clientRect.yTop, shownHeight + FAKE_TITLEBAR_CY + FAKE_MENU_CY);
    if (GetParam().hint) {
        ASSERT_EQ(fakeWin.messageBoxes.size(), 1u);
        EXPECT_EQ(fakeWin.messageBoxes[0].text,
                  "Double Click on left Mouse Button\nor alt+f toggles frame");
        // The box holds up the command until it is closed, so the frame must already be updated
        // when it opens.
        EXPECT_LT(FindSend(FAKE_HWND_FRAME, WM_UPDATEFRAME), FindCall("WinMessageBox"));
    } else {
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ToggleTest,
                         ::testing::Values(ToggleCase{CMDSRC_MENU, true},
                                           ToggleCase{CMDSRC_ACCELERATOR, false}));

TEST_F(FrameControlsTest, ShowingPutsAllFourBackWithTitleAndRepaint) {
    for (bool byDoubleClick : {false, true}) {
        Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
        // Blanks the title, so the text found after showing must have been set again by the
        // command. Clearing the log next leaves out the moves made by hiding.
        WinSetWindowText(FAKE_HWND_FRAME, "");
        fakeLog.Clear();
        if (byDoubleClick) {
            Send(WM_BUTTON1DBLCLK);
            EXPECT_TRUE(DefaultProcessed(WM_BUTTON1DBLCLK));
        } else {
            Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
        }
        EXPECT_EQ(AttachedCount(), 4) << byDoubleClick;
        // The menu is put back last, in the same order of controls as when they are detached.
        EXPECT_EQ(Reparentings().back(), (std::pair<HWND, HWND>{FAKE_HWND_MENU, FAKE_HWND_FRAME}));
        EXPECT_EQ(fakeWin.windows.at(FAKE_HWND_FRAME).text, "Swapping/Discarding Monitor");
        // The whole frame with its children; the client's own repaint comes from the layout.
        size_t repaint = FindCall("WinInvalidateRect");
        // Skips repaints of other windows until the one for the frame is found or the log ends.
        while (repaint != NOT_FOUND && fakeLog.calls[repaint].args[0] != LONG(FAKE_HWND_FRAME)) {
            repaint = FindCall("WinInvalidateRect", repaint + 1);
        }
        ASSERT_NE(repaint, NOT_FOUND);
        EXPECT_EQ(fakeLog.calls[repaint].args, (std::vector<LONG>{LONG(FAKE_HWND_FRAME), 0, 1}));
        EXPECT_FALSE(Hidden());
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
    }
    // The handles were looked up by the first hiding only.
    fakeLog.Clear();
    // Each round of the loop ends with the controls shown, so this command hides them once more,
    // now with the handles kept in frameControls.
    Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
    EXPECT_EQ(fakeLog.Count("WinWindowFromID"), 0u);
    EXPECT_EQ(frameControls.hwndTitleBar, FAKE_HWND_TITLEBAR);
    EXPECT_EQ(frameControls.hwndSysMenu, FAKE_HWND_SYSMENU);
    EXPECT_EQ(frameControls.hwndMinMax, FAKE_HWND_MINMAX);
}

TEST_F(FrameControlsTest, DoubleClickHidesWithoutHint) {
    Send(WM_BUTTON1DBLCLK);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(AttachedCount(), 0);
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

TEST_F(FrameControlsTest, MinimizeWithHiddenControlsAndRestore) {
    Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
    const SWP before = settings.options.windowPos;
    fakeLog.Clear();
    Command(IDM_MINIMIZE, CMDSRC_ACCELERATOR);
    // The window is made invisible while it is minimized, so the controls being put back are not
    // seen; it is shown again after the system command.
    const size_t hide = FindCall("WinShowWindow");
    const size_t minimize = FindSend(FAKE_HWND_FRAME, WM_SYSCOMMAND);
    const size_t show = FindCall("WinShowWindow", hide + 1);
    EXPECT_LT(hide, minimize);
    EXPECT_LT(minimize, show);
    EXPECT_EQ(fakeLog.calls[hide].args[1], LONG(FALSE));
    EXPECT_EQ(fakeLog.calls[show].args[1], LONG(TRUE));
    EXPECT_EQ(fakeLog.calls[minimize].args[3], LONG(MPFROM2SHORT(0, 2)));
    EXPECT_TRUE(fakeWin.frame.minimized);
    EXPECT_TRUE(fakeWin.windows.at(FAKE_HWND_FRAME).visible);
    // A minimized window has its controls although the hidden flag stays set. The flag keeps the
    // user's choice, and the restore uses it to detach them again.
    EXPECT_EQ(AttachedCount(), 4);
    EXPECT_TRUE(Hidden());
    EXPECT_TRUE(Minimized());

    Command(IDM_RESTORE, CMDSRC_ACCELERATOR);
    EXPECT_FALSE(fakeWin.frame.minimized);
    EXPECT_EQ(AttachedCount(), 0);
    EXPECT_TRUE(Hidden());
    EXPECT_FALSE(Minimized());
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 0);
    // The position from before must survive the round trip byte by byte; a captured minimized
    // position would otherwise become the stored one.
    EXPECT_EQ(std::memcmp(&before, &settings.options.windowPos, sizeof before), 0);

    // The first genuine move after the restore is captured.
    MoveFrameTo(100, 50);
    EXPECT_EQ(settings.options.windowPos.x, 100);
    EXPECT_EQ(settings.options.windowPos.y, 50);
}

TEST_F(FrameControlsTest, NotificationsDuringAndJustAfterAMinimizeAreNotCaptured) {
    Command(IDM_MINIMIZE, CMDSRC_ACCELERATOR);
    // While minimized nothing is captured, whatever the count.
    frameControls.MoveSizeSkipCount = 0;
    Send(WM_MOVE);
    Send(WM_SIZE, 0, MPFROM2SHORT(0, 0));
    EXPECT_EQ(settings.options.windowPos.x, 4);
    EXPECT_EQ(FindCall("WinQueryWindowPos"), NOT_FOUND);

    // A restore does not reset the count: notifications left over are still skipped.
    frameControls.MoveSizeSkipCount = 4;
    Command(IDM_RESTORE, CMDSRC_ACCELERATOR);
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 2);
    MoveFrameTo(30, 30);
    WinSetWindowPos(FAKE_HWND_FRAME, HWND_TOP, 0, 0, 300, 150, SWP_SIZE);
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 0);
    EXPECT_EQ(FindCall("WinQueryWindowPos"), NOT_FOUND);
    MoveFrameTo(40, 40);
    EXPECT_EQ(settings.options.windowPos.x, 40);
    EXPECT_EQ(settings.options.windowPos.cx, 300);
}

TEST_F(FrameControlsTest, MaximizeWithHiddenControlsEndsMaximizedWithoutControls) {
    Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
    fakeLog.Clear();
    // Drops the mask left by the toggle, so the list starts with the maximize command.
    fakeWin.updateFrameMasks.clear();
    Command(IDM_MAXIMIZE, CMDSRC_ACCELERATOR);
    const size_t attach = FindCall("WinSetParent");
    ASSERT_NE(attach, NOT_FOUND);
    EXPECT_EQ(fakeLog.calls[attach].args[0], LONG(FAKE_HWND_MINMAX));
    EXPECT_EQ(fakeLog.calls[attach].args[1], LONG(FAKE_HWND_FRAME));
    // The min/max control must be back on the frame before the system command is sent; afterwards
    // it is detached again.
    EXPECT_LT(attach, FindSend(FAKE_HWND_FRAME, WM_SYSCOMMAND));
    EXPECT_EQ(fakeWin.updateFrameMasks, (std::vector<USHORT>{0x0030, 0x0037, 0x0030}));
    EXPECT_TRUE(fakeWin.frame.maximized);
    EXPECT_EQ(AttachedCount(), 0);
    EXPECT_TRUE(Hidden());
    // The maximized size and its flag are recorded, so this change of size is captured, unlike a
    // minimize.
    EXPECT_EQ(settings.options.windowPos.cx, FAKE_SCREEN.cx);
    EXPECT_TRUE(settings.options.windowPos.fs & SWP_MAXIMIZE);
}

TEST_F(FrameControlsTest, RestoreOfANormalWindowWithHiddenControlsOnlyLendsTheMinMax) {
    Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
    fakeLog.Clear();
    fakeWin.updateFrameMasks.clear();
    // The whole record is compared further down: lending the control must alter neither the stored
    // position nor the hidden flag.
    const OptionsRecord before = settings.options;
    Command(IDM_RESTORE, CMDSRC_ACCELERATOR);
    EXPECT_EQ(Reparentings(),
              (std::vector<std::pair<HWND, HWND>>{{FAKE_HWND_MINMAX, FAKE_HWND_FRAME},
                                                  {FAKE_HWND_MINMAX, HWND_OBJECT}}));
    EXPECT_EQ(fakeWin.updateFrameMasks, (std::vector<USHORT>{0x0030, 0x0030}));
    EXPECT_EQ(std::memcmp(&before, &settings.options, sizeof before), 0);
}

TEST_F(FrameControlsTest, SystemCommandsWithControlsShownTouchNoControl) {
    // The order leads from normal to maximized and back, then to minimized and back, so the final
    // checks see a normal window again.
    for (USHORT id : {IDM_MAXIMIZE, IDM_RESTORE, IDM_MINIMIZE, IDM_RESTORE}) {
        Command(id, CMDSRC_ACCELERATOR);
        EXPECT_EQ(AttachedCount(), 4) << id;
    }
    EXPECT_EQ(fakeLog.Count("WinSetParent"), 0u);
    EXPECT_FALSE(Minimized());
    EXPECT_FALSE(Hidden());
}

TEST_F(FrameControlsTest, MovesAreCapturedWithControlsShownOrHidden) {
    for (bool hidden : {false, true}) {
        if (hidden) {
            Command(IDM_TOGGLE_FRAME, CMDSRC_ACCELERATOR);
        }
        // The second round uses another x, so a value left from the first round cannot pass for a
        // new capture.
        MoveFrameTo(hidden ? 200 : 120, 60);
        const SWP& pos = settings.options.windowPos;
        EXPECT_EQ(pos.x, hidden ? 200 : 120);
        EXPECT_EQ(pos.y, 60);
        EXPECT_EQ(pos.cx, 350);
        EXPECT_EQ(pos.cy, 200);
        EXPECT_EQ(pos.fs, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
        EXPECT_EQ(HWND(pos.hwndInsertBehind), HWND_TOP);  // copied out of the packed record
        EXPECT_EQ(HWND(pos.hwnd), FAKE_HWND_FRAME);
    }
}

// A Wayland session: the window system tells no real place, so the stored one is kept for the
// next session that lets the program place its window; the size is still the window's.
TEST_F(FrameControlsTest, WhereTheProgramCannotPlaceItsWindowTheStoredPlaceIsKept) {
    fakeWin.canPlaceWindows = false;
    // Chosen to differ from the place moved to below, so an overwritten position would show up as
    // 120 and 60.
    settings.options.windowPos.x = 300;
    settings.options.windowPos.y = 250;
    MoveFrameTo(120, 60);
    WinSetWindowPos(FAKE_HWND_FRAME, HWND_TOP, 0, 0, 400, 220, SWP_SIZE);
    const SWP& pos = settings.options.windowPos;
    EXPECT_EQ(pos.x, 300);
    EXPECT_EQ(pos.y, 250);
    EXPECT_EQ(pos.cx, 400);
    EXPECT_EQ(pos.cy, 220);
    EXPECT_EQ(pos.fs, SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW);
}

TEST_F(FrameControlsTest, SizeRecordsTheClientAndLaysOutEvenWithoutCapture) {
    // One skip is pending, so this notification uses it up and no position is queried. The client
    // size and the layout must follow all the same, or the plot would no longer fit the window.
    frameControls.MoveSizeSkipCount = 1;
    // The new size is in the second parameter; the 1 by 1 in the first is the old size and must
    // not reach the rectangle.
    const MRESULT result = Send(WM_SIZE, MPFROM2SHORT(1, 1), MPFROM2SHORT(300, 150));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(layout.clientRect.xLeft, 0);
    EXPECT_EQ(layout.clientRect.yBottom, 0);
    EXPECT_EQ(layout.clientRect.xRight, 300);
    EXPECT_EQ(layout.clientRect.yTop, 150);
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 0);
    EXPECT_EQ(FindCall("WinQueryWindowPos"), NOT_FOUND);
    EXPECT_LT(FindCall("GpiCreatePS"), FindCall("WinDefWindowProc"));
}

TEST_F(FrameControlsTest, ButtonPressDragsTheFrameUnlessMinimized) {
    // Plays the part of the drag: the fake moves the frame while it handles WM_TRACKFRAME, and x =
    // 77 must then arrive in the record by the usual capture.
    fakeWin.onTrackFrame = [] { MoveFrameTo(77, 33); };
    const MRESULT result = Send(WM_BUTTON1DOWN, MPFROM2SHORT(10, 10), MPFROM2SHORT(0x0100, 0));
    EXPECT_EQ(result, MRESULT(TRUE));
    const size_t track = FindSend(FAKE_HWND_FRAME, WM_TRACKFRAME);
    ASSERT_NE(track, NOT_FOUND);
    EXPECT_EQ(fakeLog.calls[track].args[2], LONG(MPFROM2SHORT(0x010F, 0)));
    EXPECT_EQ(fakeLog.calls[track].args[3], 0);
    // A press that starts a drag is answered with TRUE and goes no further.
    EXPECT_FALSE(DefaultProcessed(WM_BUTTON1DOWN));
    EXPECT_EQ(settings.options.windowPos.x, 77);

    Command(IDM_MINIMIZE, CMDSRC_ACCELERATOR);
    fakeLog.Clear();
    Send(WM_BUTTON1DOWN, 0, 0);
    // Still 1 from the first press: a minimized window is not dragged, and the press goes to
    // default processing instead.
    EXPECT_EQ(fakeWin.trackFrames, 1);
    EXPECT_TRUE(DefaultProcessed(WM_BUTTON1DOWN));
}

TEST_F(FrameControlsTest, MinMaxAnnouncementWithoutRecordChangesNothing) {
    const OptionsRecord before = settings.options;
    // The first parameter normally points to the position record. With null there is nothing to
    // read, so the handler must pass the message on without touching settings or the skip count.
    Send(WM_MINMAXFRAME, 0, 0);
    EXPECT_TRUE(DefaultProcessed(WM_MINMAXFRAME));
    EXPECT_EQ(std::memcmp(&before, &settings.options, sizeof before), 0);
    EXPECT_EQ(frameControls.MoveSizeSkipCount, 0);
}

}  // namespace

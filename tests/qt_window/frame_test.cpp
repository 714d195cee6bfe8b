// SPDX-License-Identifier: MIT
// The Qt frame on the offscreen platform, looked at through Qt: the real window's place,
// decorations and menu bar, minimize by the layer and by the window manager, close, destroy,
// paint, mouse, timers, pointers and the task-list entry. What both window layers answer alike
// is held by the contract tests.
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/doscalls.h"
#include "platform/frame_bounds.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_windows.h"
#include "tests/app/test_monitor.h"
#include "tests/qt_window/window_test_support.h"

namespace {

// Drives a real Qt frame through the Win calls and checks both sides of the bridge: the state of
// the Qt widgets, and the messages the client procedure receives. Tests on FrameTest start from an
// exposed frame with an empty message log; the two on QtWindowTest do without that frame. The
// shared state is testClient, which logs messages and may carry an onMessage hook: true takes the
// message, false lets the default processing go on. The log grows until ClearMessages, so a test
// clears it before counting anew. Effects that come through the event queue are waited for with
// ProcessUntil.
constexpr USHORT PLACE = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;
constexpr USHORT ALL_CONTROLS = 0x0037;
constexpr USHORT MINMAX_ONLY = 0x0030;
constexpr USHORT TF_MOVE = 0x000F;

// Gives its tests one main frame, placed and exposed. The helpers look the Qt widgets up by handle
// at each call instead of keeping pointers, so after a destroy they do not hold on to a widget
// that is gone.
class FrameTest : public QtWindowTest {
  protected:
    // The base set-up has to run first, since the frame is created on what it prepares. The
    // messages of creating, placing and exposing the frame are cleared last, so the counts in a
    // test start at zero. A fatal failure here keeps the test body from running.
    void SetUp() override {
        QtWindowTest::SetUp();
        frame = CreateMainFrame(&client);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, HWND_TOP, 40, 40, 350, 200, PLACE);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FrameWidget()));
        ClearMessages();
    }
    QWidget* FrameWidget() const { return QtTopLevelOf(frame); }
    QWidget* ClientWidget() const { return QtClientWidget(client); }
    QMenuBar* MenuBar() const { return FrameWidget()->findChild<QMenuBar*>(); }
    // The structure is zeroed first, so a query that fails gives zeros and not leftover stack
    // contents.
    SWP Pos() const {
        SWP swp{};
        WinQueryWindowPos(frame, &swp);
        return swp;
    }
    // Takes controls off the frame as a program does: each is parked under HWND_OBJECT, then
    // WM_UPDATEFRAME makes the frame take up the change. The mask has to fit the ids, as it tells
    // the frame which controls to look at again. The controls live on while parked and can be
    // given back.
    void Detach(const std::vector<USHORT>& ids, USHORT mask) {
        for (const USHORT id : ids) {
            WinSetParent(WinWindowFromID(frame, id), HWND_OBJECT, FALSE);
        }
        WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(mask), 0);
    }

    HWND frame = 0;
    HWND client = 0;
};

// Answering WM_CREATE with TRUE refuses the window. The 7 is a marker no creation wrote: finding
// it again shows that the caller's handle is left untouched on failure. The handle the client saw
// in its first message must no longer lead to a widget.
TEST_F(QtWindowTest, ARefusedCreationLeavesNoWindow) {
    testClient.onMessage = [](const Message& message, MRESULT& result) {
        result = TRUE;
        return message.msg == WM_CREATE;
    };
    HWND client = 7;
    EXPECT_EQ(CreateMainFrame(&client), 0u);
    EXPECT_EQ(client, 7u);
    EXPECT_EQ(QtClientWidget(testClient.messages.front().hwnd), nullptr);
}

// Offscreen, as under X11, the program places its windows itself; the work area is the primary
// screen's available geometry in the old coordinates.
TEST_F(QtWindowTest, TheLayerTellsWhetherItPlacesWindowsAndWhereTheWorkAreaLies) {
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CANPLACEWINDOWS), 1);
    // A system value the layer does not know is answered with 0, not with an error.
    EXPECT_EQ(WinQuerySysValue(HWND_DESKTOP, 0), 0);
    RECTL area{};
    ASSERT_TRUE(WinQueryDesktopWorkArea(HWND_DESKTOP, &area));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect whole = QGuiApplication::primaryScreen()->virtualGeometry();
    EXPECT_EQ(area.xLeft, available.x());
    EXPECT_EQ(area.xRight - area.xLeft, available.width());
    EXPECT_EQ(area.yTop - area.yBottom, available.height());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge. With a
    // screen 800 high and an available area from row 0 to a height of 760, this gives 799 + 1 -
    // 760 = 40: a bar of 40 rows at the foot lifts the work area's lower edge to 40.
    EXPECT_EQ(area.yBottom, whole.bottom() + 1 - (available.y() + available.height()));
}

// Places the frame three times and reads each place back, then compares it with the window's real
// outer geometry. The frame starts at 40,40 with 350 by 200, so the first case moves it without a
// change of size. That is why three moves but two sizes are counted at the end.
TEST_F(FrameTest, PlacementAndQueryRoundTripInBottomLeftCoordinates) {
    struct Case {
        SHORT x, y, cx, cy;
    };
    for (const Case c : {Case{4, 4, 350, 200}, Case{100, 200, 640, 480}, Case{0, 0, 200, 120}}) {
        WinSetWindowPos(frame, HWND_TOP, c.x, c.y, c.cx, c.cy, PLACE);
        const SWP swp = Pos();
        EXPECT_EQ(int(swp.x), c.x);
        EXPECT_EQ(int(swp.y), c.y);
        EXPECT_EQ(int(swp.cx), c.cx);
        EXPECT_EQ(int(swp.cy), c.cy);
        EXPECT_EQ(int(swp.fs), PLACE);
        EXPECT_EQ(HWND(swp.hwnd), frame);
        // The old origin is the lower-left corner of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->virtualGeometry();
        // Qt counts rows from the top, and bottom() names the last row the frame covers. On a
        // screen 800 high, y = 200 puts that row at 800 - 1 - 200 = 599; y = 0 puts it at 799, the
        // last row of the screen.
        EXPECT_EQ(FrameWidget()->windowHandle()->frameGeometry().bottom(),
                  screen.height() - 1 - c.y);
    }
    EXPECT_EQ(Count(WM_SIZE), 2) << "the first case has the size of before";
    EXPECT_EQ(Count(WM_MOVE), 3);
}

// As a window manager that ignores the size hints, or a script, might resize the window.
TEST_F(FrameTest, AResizeByTheWindowSystemOutOfBoundsIsTakenBackBeforeTheClientHearsOfIt) {
    // The device context is opened before the resizes, so that its picture has to follow them and
    // can be measured at the end of each round.
    const HDC hdc = WinOpenWindowDC(client);
    ASSERT_NE(hdc, 0u);
    const QSize screen = FrameWidget()->screen()->availableGeometry().size();
    // The sizes are too large both ways, too small both ways, and too wide with a small height, so
    // that width and height are shown to be bounded each for itself.
    for (const QSize asked : {QSize(5000, 5000), QSize(10, 10), QSize(5000, 120)}) {
        SCOPED_TRACE(asked.width());
        ClearMessages();
        FrameWidget()->windowHandle()->resize(asked);
        // The upper bound is on the whole frame with its decorations, the lower one on the client
        // alone, so the two are measured on different widgets.
        ASSERT_TRUE(ProcessUntil([&] {
            const QSize now = FrameWidget()->windowHandle()->frameGeometry().size();
            return now != asked && now.width() <= screen.width() &&
                   now.height() <= screen.height() &&
                   ClientWidget()->width() >= FRAME_MIN_CLIENT.cx &&
                   ClientWidget()->height() >= FRAME_MIN_CLIENT.cy;
        })) << FrameWidget()->windowHandle()->frameGeometry().width()
            << "x" << FrameWidget()->windowHandle()->frameGeometry().height();
        // The final size alone would not show a wrong size that was reported and then corrected.
        // So each WM_SIZE of this round is checked: its second parameter holds the new width in
        // the low half and the new height in the high half.
        for (const Message& message : testClient.messages) {
            if (message.msg == WM_SIZE) {
                EXPECT_LE(SHORT1FROMMP(message.mp2), screen.width());
                EXPECT_LE(SHORT2FROMMP(message.mp2), screen.height());
                EXPECT_GE(SHORT1FROMMP(message.mp2), FRAME_MIN_CLIENT.cx);
                EXPECT_GE(SHORT2FROMMP(message.mp2), FRAME_MIN_CLIENT.cy);
            }
        }
        // The client's picture must not have been made for the refused size either; a width of
        // 5000 would still show here after the window itself had shrunk back.
        const QImage* image = QtSurfaceImage(hdc);
        ASSERT_NE(image, nullptr);
        EXPECT_LE(image->width(), screen.width());
        EXPECT_LE(image->height(), screen.height());
    }
}

TEST_F(FrameTest, DetachingAllControlsDropsDecorationsAndMenuAndTheClientTakesTheSpace) {
    const int clientHeightBefore = ClientWidget()->height();
    // The outer rectangle, decorations included, is what must stay in place. Once the frame has no
    // decorations, its plain geometry has to equal this one, and the client fills it from its
    // upper-left corner.
    const QRect outerBefore = FrameWidget()->windowHandle()->frameGeometry();
    Detach({FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}, ALL_CONTROLS);

    EXPECT_TRUE(FrameWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(MenuBar()->isHidden());
    EXPECT_EQ(FrameWidget()->geometry(), outerBefore);
    EXPECT_EQ(ClientWidget()->geometry(), QRect(QPoint(0, 0), outerBefore.size()));
    // Title bar and menu go in one update, so the client hears of one new size, not of one for
    // each control.
    ASSERT_EQ(Count(WM_SIZE), 1);
    EXPECT_GT(SHORT2FROMMP(testClient.messages.back().mp2), clientHeightBefore);
    EXPECT_EQ(SHORT2FROMMP(testClient.messages.back().mp2), ClientWidget()->height());

    ClearMessages();
    for (const USHORT id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}) {
        // The parked controls are looked up under HWND_OBJECT, where Detach put them; the frame no
        // longer finds them as its own. The order is again reparent first, then update.
        WinSetParent(WinWindowFromID(HWND_OBJECT, id), frame, FALSE);
    }
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(ALL_CONTROLS), 0);
    EXPECT_FALSE(FrameWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(MenuBar()->isHidden());
    EXPECT_EQ(ClientWidget()->height(), clientHeightBefore);
    EXPECT_EQ(Count(WM_SIZE), 1);
}

TEST_F(FrameTest, DetachingOnlyMinMaxKeepsTheTitleBarWithoutItsButtons) {
    Detach({FID_MINMAX}, MINMAX_ONLY);
    const Qt::WindowFlags flags = FrameWidget()->windowFlags();
    EXPECT_FALSE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(MenuBar()->isHidden());
    // The title bar keeps its height without the buttons, so the client's space does not change
    // and no size is reported.
    EXPECT_EQ(Count(WM_SIZE), 0);
}

TEST_F(FrameTest, MinimizeIsAnnouncedThenPerformedWithItsMoveAndSize) {
    // Starts as true so that the check below fails if the announcement never comes; the hook alone
    // can set it to false.
    bool minimizedWhenAnnounced = true;
    testClient.onMessage = [&](const Message& message, MRESULT&) {
        if (message.msg == WM_MINMAXFRAME) {
            minimizedWhenAnnounced = FrameWidget()->isMinimized();
        }
        return false;
    };
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(0, 2));
    EXPECT_FALSE(minimizedWhenAnnounced);
    EXPECT_TRUE(FrameWidget()->isMinimized());
    // The list given to Sequence selects which messages to look at, and the result has them in
    // order of arrival. The announcement comes first, then the size, then the move.
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_MOVE, WM_SIZE}),
              (std::vector<USHORT>{WM_MINMAXFRAME, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(testClient.messages.front().minMaxFs, SWP_MINIMIZE);

    ClearMessages();
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), MPFROM2SHORT(0, 2));
    EXPECT_FALSE(FrameWidget()->isMinimized());
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_MOVE, WM_SIZE}),
              (std::vector<USHORT>{WM_MINMAXFRAME, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(testClient.messages.front().minMaxFs, SWP_RESTORE);

    // The first real move after the restore is reported like any other.
    ClearMessages();
    // With SWP_MOVE alone the zero width and height are not taken as a size, so a WM_MOVE is
    // expected and no WM_SIZE.
    WinSetWindowPos(frame, HWND_TOP, 90, 90, 0, 0, SWP_MOVE);
    QApplication::processEvents();
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_MOVE, WM_SIZE}), (std::vector<USHORT>{WM_MOVE}));
}

// The state is set on the widget past the Win calls, as a window manager would change it. The
// layer learns of it from Qt's events and can announce it only afterwards, but the client gets the
// same three messages in the same order as when the layer minimizes the frame itself.
TEST_F(FrameTest, AMinimizeByTheWindowManagerIsAnnouncedAfterTheFact) {
    FrameWidget()->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(ProcessUntil([&] { return Count(WM_MINMAXFRAME) == 1; }));
    EXPECT_EQ(testClient.messages.front().minMaxFs, SWP_MINIMIZE);
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_MOVE, WM_SIZE}),
              (std::vector<USHORT>{WM_MINMAXFRAME, WM_SIZE, WM_MOVE}));

    ClearMessages();
    FrameWidget()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(ProcessUntil([&] { return Count(WM_MINMAXFRAME) == 1; }));
    EXPECT_EQ(testClient.messages.front().minMaxFs, SWP_RESTORE);
    EXPECT_EQ(Count(WM_MOVE) + Count(WM_SIZE), 2);
}

TEST_F(FrameTest, TheWindowSystemCannotUndoAFreshMinimize) {
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), MPFROM2SHORT(0, 2));
    ClearMessages();
    // Right after the minimize the window system reports the window normal again, as X11
    // does for a window shown minimized: the minimize stands and nothing is announced.
    FrameWidget()->setWindowState(Qt::WindowNoState);
    // One pass over the waiting events gives the layer its chance to put the minimize back and, if
    // it were wrong, to announce a restore. The count of zero means something only after this
    // pass.
    QApplication::processEvents();
    EXPECT_TRUE(FrameWidget()->isMinimized());
    EXPECT_EQ(Count(WM_MINMAXFRAME), 0);

    // Once the state has settled, a restore by the window manager is announced as usual.
    ASSERT_TRUE(ProcessUntil([&] { return !QtFrameSettling(frame); }));
    FrameWidget()->setWindowState(Qt::WindowNoState);
    ASSERT_TRUE(ProcessUntil([&] { return Count(WM_MINMAXFRAME) == 1; }));
    EXPECT_EQ(testClient.messages.front().minMaxFs, SWP_RESTORE);
}

TEST_F(FrameTest, TheCloseButtonReachesTheClientAndItsDefaultEndsTheLoop) {
    // The close has to come from inside the loop, so it is queued with a zero timer and fires once
    // WinGetMsg runs the events.
    QTimer::singleShot(0, FrameWidget(), [this] { FrameWidget()->close(); });
    QMSG qmsg{};
    int turns = 0;
    // The loop ends when WinGetMsg returns FALSE, which it does for WM_QUIT. The client does not
    // take WM_CLOSE, so the default processing is what asks for the quit. The limit of 100 turns
    // keeps a steady flow of messages from running the test without end.
    while (WinGetMsg(hab, &qmsg, 0, 0, 0) && turns < 100) {
        WinDispatchMsg(hab, &qmsg);
        turns++;
    }
    EXPECT_LT(turns, 100);
    EXPECT_EQ(qmsg.msg, WM_QUIT);
    EXPECT_EQ(Count(WM_CLOSE), 1);
    EXPECT_TRUE(FrameWidget()->isVisible()) << "closing is the program's decision";
}

// Checks both sides of the moment of destruction. During WM_DESTROY the client can still ask for
// its parent; afterwards the handles of the frame, its client and its menu lead nowhere, and a
// second destroy is refused.
TEST_F(FrameTest, DestroySendsWmDestroyWhileTheWindowStillStands) {
    const HDC hdc = WinOpenWindowDC(client);
    ASSERT_NE(hdc, 0u);
    ASSERT_FALSE(QtSurfaceImage(hdc)->isNull());
    HWND parentSeen = 0;
    testClient.onMessage = [&](const Message& message, MRESULT&) {
        if (message.msg == WM_DESTROY) {
            parentSeen = WinQueryWindow(message.hwnd, QW_PARENT, FALSE);
        }
        return false;
    };
    // The menu's handle is fetched beforehand, since a destroyed frame no longer finds its
    // controls by id.
    const HWND menu = WinWindowFromID(frame, FID_MENU);
    EXPECT_TRUE(WinDestroyWindow(frame));
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_EQ(parentSeen, frame);
    EXPECT_EQ(QtClientWidget(client), nullptr);
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT, FALSE), 0u);
    EXPECT_EQ(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(15, TRUE), MIA_CHECKED), 0u);
    EXPECT_FALSE(WinDestroyWindow(frame));
    // Its picture goes with it, as every closed window's must in a process that opens more; the
    // next window's client has a picture of its own.
    EXPECT_TRUE(QtSurfaceImage(hdc)->isNull());
    HWND nextClient = 0;
    const HWND next = CreateMainFrame(&nextClient);
    ASSERT_NE(next, 0u);
    WinSetWindowPos(next, HWND_TOP, 40, 40, 350, 200, PLACE);
    const HDC nextHdc = WinOpenWindowDC(nextClient);
    // A new window must not get the old device context handle back, or a program that still holds
    // the old one would draw into the wrong picture.
    EXPECT_NE(nextHdc, hdc);
    EXPECT_FALSE(QtSurfaceImage(nextHdc)->isNull());
    EXPECT_TRUE(QtSurfaceImage(hdc)->isNull());
    WinDestroyWindow(next);
}

// The list holds zero, the special handles, numbers that were never given out, and the handle of a
// frame destroyed just before. Calls with a yes or no answer give FALSE, the others zero or a null
// pointer, and none may crash.
TEST_F(FrameTest, UnknownHandlesAreRefusedQuietly) {
    WinDestroyWindow(frame);
    SWP swp{};
    // Filled beforehand so that the last check shows the text query empties the caller's buffer
    // even when it finds no window.
    char text[4] = "abc";
    for (const HWND hwnd :
         {HWND(0), HWND_DESKTOP, HWND_OBJECT, HWND_TOP, frame, HWND(0xFFFF), HWND(0xFFFFFFFF)}) {
        EXPECT_EQ(WinSendMsg(hwnd, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), 0), 0u);
        EXPECT_EQ(WinDefWindowProc(hwnd, WM_PAINT, 0, 0), 0u);
        EXPECT_FALSE(WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 10, 10, PLACE));
        EXPECT_FALSE(WinQueryWindowPos(hwnd, &swp));
        EXPECT_FALSE(WinShowWindow(hwnd, TRUE));
        EXPECT_FALSE(WinSetWindowText(hwnd, "x"));
        EXPECT_FALSE(WinSetParent(hwnd, HWND_OBJECT, FALSE));
        EXPECT_FALSE(WinInvalidateRect(hwnd, nullptr, FALSE));
        EXPECT_FALSE(WinSetFocus(HWND_DESKTOP, hwnd));
        EXPECT_EQ(WinWindowFromID(hwnd, FID_MENU), 0u);
        EXPECT_FALSE(WinAssociateEventSem(hwnd, 1, WM_SEM1));
        EXPECT_FALSE(WinDismissDlg(hwnd, 1));
        EXPECT_EQ(WinQueryDlgItemText(hwnd, 31, SHORT(sizeof(text)), text), 0u);
        EXPECT_EQ(QtClientWidget(hwnd), nullptr);
    }
    EXPECT_STREQ(text, "");
}

TEST_F(FrameTest, AnInvalidClientGetsOneWmPaintAndThenShowsWhatItDrew) {
    ASSERT_NE(WinOpenWindowDC(client), 0u);
    testClient.onMessage = [&](const Message& message, MRESULT&) {
        if (message.msg == WM_PAINT) {
            const HPS hps = WinGetPS(client);
            const RECTL all{0, 0, ClientWidget()->width(), ClientWidget()->height()};
            WinFillRect(hps, &all, CLR_RED);
            WinReleasePS(hps);
        }
        // Returning false after drawing lets the default processing run, and that is what marks
        // the client as valid. So the second repaint below shows the kept picture without asking
        // the client again.
        return false;
    };
    WinInvalidateRect(client, nullptr, FALSE);
    ClientWidget()->repaint();
    ClientWidget()->repaint();
    EXPECT_EQ(Count(WM_PAINT), 1) << "the default processing validated the client";
    const QImage shown = ClientWidget()->grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(Qt::red));

    // TRUE takes the children in, so the client becomes invalid although the frame's handle is
    // given.
    WinInvalidateRect(frame, nullptr, TRUE);
    ClientWidget()->repaint();
    EXPECT_EQ(Count(WM_PAINT), 2) << "invalidating the frame with its children";
}

TEST_F(FrameTest, AClientThatDoesNotValidateIsAskedAgain) {
    // Taking WM_PAINT keeps the default processing from validating the client. It stays invalid,
    // so two repaints bring two messages where a validated client would get one.
    testClient.onMessage = [](const Message& message, MRESULT&) { return message.msg == WM_PAINT; };
    WinInvalidateRect(client, nullptr, FALSE);
    ClientWidget()->repaint();
    ClientWidget()->repaint();
    EXPECT_EQ(Count(WM_PAINT), 2);
}

TEST_F(FrameTest, MouseMessagesCarryClientPointsFromTheLowerLeft) {
    const int height = ClientWidget()->height();
    QTest::mousePress(ClientWidget(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(ClientWidget(), QPoint(30, 40));
    QTest::mouseRelease(ClientWidget(), Qt::LeftButton, {}, QPoint(30, 40));
    QTest::mouseDClick(ClientWidget(), Qt::LeftButton, {}, QPoint(12, 22));

    ASSERT_GE(Count(WM_BUTTON1DOWN), 1);
    const auto find = [](USHORT msg) {
        for (const Message& message : testClient.messages) {
            if (message.msg == msg) {
                return message;
            }
        }
        // An empty message stands for none found, so a missing message fails the comparison below
        // instead of reading past the list.
        return Message{};
    };
    // Qt's row 20 from the top becomes height - 1 - 20 from the bottom: in a client 150 high that
    // is 129. The point is packed with x in the low half and y in the high half.
    EXPECT_EQ(find(WM_BUTTON1DOWN).mp1, MPFROM2SHORT(10, USHORT(height - 1 - 20)));
    EXPECT_EQ(find(WM_MOUSEMOVE).mp1, MPFROM2SHORT(30, USHORT(height - 1 - 40)));
    EXPECT_EQ(find(WM_BUTTON1DBLCLK).mp1, MPFROM2SHORT(12, USHORT(height - 1 - 22)));
}

TEST_F(FrameTest, TrackingFollowsTheMouseUntilTheButtonIsReleased) {
    testClient.onMessage = [&](const Message& message, MRESULT& result) {
        if (message.msg != WM_BUTTON1DOWN) {
            return false;
        }
        // The flags that came with the button press are passed on, with TF_MOVE added to ask for a
        // move. The send returns before the drag begins, because the mouse events that follow come
        // from this same thread; the frame is moved by them.
        result =
            WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(SHORT1FROMMP(message.mp2) | TF_MOVE), 0);
        return true;
    };
    const SWP before = Pos();
    QTest::mousePress(ClientWidget(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(ClientWidget(), QPoint(60, 40));
    QTest::mouseRelease(ClientWidget(), Qt::LeftButton, {}, QPoint(60, 40));
    const SWP after = Pos();
    // The pointer goes from 10,10 to 60,40 in Qt's coordinates: 50 to the right and 30 down. From
    // the lower left, 30 down means y becomes smaller by 30.
    EXPECT_EQ(int(after.x), before.x + 50);
    EXPECT_EQ(int(after.y), before.y - 30) << "down the screen is down in bottom-left coordinates";
    EXPECT_EQ(Count(WM_MOVE), 1);
    EXPECT_EQ(Count(WM_MOUSEMOVE), 0) << "the tracking takes the mouse";

    // A click asks for tracking too, but without a drag nothing moves and a double click
    // still reaches the client.
    ClearMessages();
    // The hook is still set, so this press starts tracking as well; the release at the same point
    // ends it without a move.
    QTest::mouseClick(ClientWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseDClick(ClientWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(int(Pos().x), int(after.x));
    EXPECT_EQ(int(Pos().y), int(after.y));
    EXPECT_EQ(Count(WM_MOVE), 0);
    EXPECT_EQ(Count(WM_BUTTON1DBLCLK), 1);
}

// Posts of an associated semaphore reach the client as WM_SEM1 from the event loop, however many
// came since the last delivery and from whichever thread; ended from its own message, as a
// message box does, the association lets posts wait until it stands again.
TEST_F(FrameTest, AnAssociatedSemaphoresPostsReachTheClientAsOneMessageEach) {
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), 0);
    std::vector<ULONG> counts;
    testClient.onMessage = [&](const Message& message, MRESULT&) {
        if (message.msg == WM_SEM1) {
            // The first parameter holds the number of posts since the last delivery. Passing 0 as
            // the message ends the association from inside the handler, so later posts gather
            // until the test associates again.
            counts.push_back(ULONG(message.mp1));
            WinAssociateEventSem(client, hev, 0);
        }
        return false;
    };
    // Posted before the association: delivered once it stands.
    DosPostEventSem(hev);
    std::thread poster([hev] {
        DosPostEventSem(hev);
        DosPostEventSem(hev);
    });
    // Joining first makes sure both posts of the thread are in before the association stands. With
    // the one posted earlier that makes 3, delivered as a single message.
    poster.join();
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    ASSERT_TRUE(ProcessUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts, std::vector<ULONG>{3});

    DosPostEventSem(hev);
    // Nothing may arrive while the association is ended, so here the wait is meant to run out.
    // After the next association the held post comes with a count of 1, which shows that counting
    // began anew after the 3.
    EXPECT_FALSE(ProcessUntil([&] { return counts.size() > 1; }, 100));
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    ASSERT_TRUE(ProcessUntil([&] { return counts.size() > 1; }));
    EXPECT_EQ(counts, (std::vector<ULONG>{3, 1}));

    EXPECT_FALSE(WinAssociateEventSem(client, 0, WM_SEM1));
    EXPECT_FALSE(WinAssociateEventSem(0x7FFF, hev, WM_SEM1));
    DosCloseEventSem(hev);
}

// The pointer is set for the desktop but must show on the client's widget. A null pointer is
// refused and an unknown pointer id gives 0.
TEST_F(FrameTest, SystemPointersShowOverTheClient) {
    const HPOINTER wait = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    const HPOINTER arrow = WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE);
    ASSERT_NE(wait, 0u);
    ASSERT_NE(arrow, 0u);
    EXPECT_NE(wait, arrow);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, wait));
    EXPECT_EQ(ClientWidget()->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(WinSetPointer(HWND_DESKTOP, arrow));
    EXPECT_EQ(ClientWidget()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(WinSetPointer(HWND_DESKTOP, 0));
    EXPECT_EQ(WinQuerySysPointer(HWND_DESKTOP, 99, FALSE), 0u);
}

TEST_F(FrameTest, TheSwitchEntryGivesTitleIconAndDesktopFile) {
    SWCNTRL entry{};
    entry.hwnd = frame;
    const char title[] = "Swapping/Discarding Monitor";
    // The copy runs to the end of the array and so takes the terminating zero with it.
    std::copy(std::begin(title), std::end(title), entry.szSwtitle);
    EXPECT_NE(WinAddSwitchEntry(&entry), 0u);
    EXPECT_EQ(FrameWidget()->windowTitle(), QString(title));
    EXPECT_FALSE(FrameWidget()->windowIcon().availableSizes().isEmpty());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString("corvane"));

    // A title that fills its field without a terminator is cut at the field's end.
    std::fill(std::begin(entry.szSwtitle), std::end(entry.szSwtitle), 'x');
    WinAddSwitchEntry(&entry);
    EXPECT_EQ(FrameWidget()->windowTitle().size(), qsizetype(sizeof(entry.szSwtitle)));
}

}  // namespace

// SPDX-License-Identifier: MIT
// Whether a window can be seen, as the window layer answers it on the offscreen platform.
#include <QTest>
#include <QWidget>

#include "platform/qt/qt_windows.h"
#include "tests/qt_window/window_test_support.h"

namespace {

// Takes one frame and its client through showing, minimizing, restoring, hiding and destruction,
// and asks after each step whether the two can be seen. Both must give the same answer each time.
constexpr USHORT PLACE = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;

TEST_F(QtWindowTest, AWindowShowsWhileItsFrameIsShownAndNotMinimized) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    WinSetWindowPos(frame, HWND_TOP, 40, 40, 350, 200, PLACE);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtTopLevelOf(frame)));
    // Asks anew on each call, so it also works after the frame is destroyed, when both handles are
    // stale and must give FALSE.
    const auto showing = [&] {
        return std::pair{WinIsWindowShowing(frame), WinIsWindowShowing(client)};
    };
    const std::pair seen{TRUE, TRUE};
    const std::pair unseen{FALSE, FALSE};
    EXPECT_EQ(showing(), seen);

    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_MINIMIZE), 0);
    EXPECT_EQ(showing(), unseen);
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(SC_RESTORE), 0);
    EXPECT_EQ(showing(), seen);

    WinShowWindow(frame, FALSE);
    EXPECT_EQ(showing(), unseen);
    WinShowWindow(frame, TRUE);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(QtTopLevelOf(frame)));
    EXPECT_EQ(showing(), seen);

    WinDestroyWindow(frame);
    EXPECT_EQ(showing(), unseen);
    // Null, the desktop, the object window and an arbitrary handle value must also be answered
    // with FALSE.
    for (const HWND hwnd : {HWND(0), HWND_DESKTOP, HWND_OBJECT, HWND(0xFFFF)}) {
        EXPECT_FALSE(WinIsWindowShowing(hwnd)) << hwnd;
    }
}

}  // namespace

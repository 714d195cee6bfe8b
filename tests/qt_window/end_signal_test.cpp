// SPDX-License-Identifier: MIT
// The signals that end a desktop program reach the frames as their Close, from the event loop,
// also while a message box is open.
#include <csignal>

#include <QApplication>
#include <QTimer>

#include "platform/pmwin.h"
#include "resources/ids.h"
#include "tests/qt_window/window_test_support.h"

namespace {

using EndSignalTest = QtWindowTest;

TEST_F(EndSignalTest, EachEndSignalClosesTheFrameAsItsCloseDoes) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    // The client keeps its window, so every signal can be tried on it.
    testClient.onMessage = [](const Message& message, MRESULT&) { return message.msg == WM_CLOSE; };
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        ClearMessages();
        std::raise(signalNumber);
        EXPECT_TRUE(ProcessUntil([&] { return Count(WM_CLOSE) == 1; }));
        EXPECT_EQ(testClient.messages.front().hwnd, client);
    }
}

TEST_F(EndSignalTest, AnOpenMessageBoxDoesNotHoldTheEnd) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    QTimer::singleShot(50, [] { std::raise(SIGTERM); });
    WinMessageBox(HWND_DESKTOP, frame, "Waiting", "List Message Box", 0, 0);
    EXPECT_TRUE(ProcessUntil([&] { return Count(WM_CLOSE) == 1; }));
    QMSG msg{};
    EXPECT_FALSE(WinGetMsg(hab, &msg, 0, 0, 0));
}

MRESULT WaitingDialogProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

TEST_F(EndSignalTest, AnOpenDialogDoesNotHoldTheEndAndNoBoxWaitsAfterIt) {
    HWND client = 0;
    const HWND frame = CreateMainFrame(&client);
    ASSERT_NE(frame, 0u);
    // A dialog that only its procedure could close, with a box above it.
    QTimer::singleShot(50, [frame] {
        QTimer::singleShot(50, [] { std::raise(SIGTERM); });
        WinMessageBox(HWND_DESKTOP, frame, "Above the dialog", "List Message Box", 0, 0);
    });
    WinDlgBox(HWND_DESKTOP, client, WaitingDialogProc, 0, IDD_INTERVAL, nullptr);
    EXPECT_TRUE(ProcessUntil([&] { return Count(WM_CLOSE) == 1; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // What the way out shows answers at once.
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "On the way out", "List Message Box", 0, 0),
              MBID_OK);
    EXPECT_EQ(WinDlgBox(HWND_DESKTOP, client, WaitingDialogProc, 0, IDD_INTERVAL, nullptr), 0u);
}

}  // namespace

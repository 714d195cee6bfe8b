// SPDX-License-Identifier: MIT
#include "tests/qt_window/window_test_support.h"

#include <cstdlib>

#include <QApplication>
#include <QDeadlineTimer>

#include "platform/qt/qt_window_manager.h"
#include "tests/qt_graphics/offscreen_environment.h"

// Records each message the test window receives in one shared object, which tests inspect or hook
// through onMessage. The fixture empties it before and after each test.
TestClient testClient;

MRESULT TESTCLIENTPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    Message message{hwnd, msg, mp1, mp2, 0};
    // The flags are copied out now, so that a test can read them later without following the
    // pointer in mp1.
    if (msg == WM_MINMAXFRAME) {
        const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
        message.minMaxFs = swp != nullptr ? swp->fs : 0;
    }
    // Recorded before the handler runs, so messages the handler sends are listed after the one
    // that caused them.
    testClient.messages.push_back(message);
    MRESULT result = 0;
    if (testClient.onMessage && testClient.onMessage(message, result)) {
        return result;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void QtWindowTest::SetUpTestSuite() {
    QuietOffscreenWarnings();
    // Qt reads the platform name when the application object is created, so the environment is set
    // before WinInitialize.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        static char runtimeDir[] = "/tmp/corvane-qtwin-XXXXXX";
        if (mkdtemp(runtimeDir) != nullptr) {
            setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        }
    }
    WinInitialize(0);
}

void QtWindowTest::SetUp() {
    ResetQtWindowManager();
    testClient = TestClient{};
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    ASSERT_TRUE(WinRegisterClass(hab, TEST_CLASS, TESTCLIENTPROC, CS_MOVENOTIFY, 0));
}

void QtWindowTest::TearDown() {
    // The handler is dropped first, because it may refer to the finished test and must not be
    // called during the reset.
    testClient = TestClient{};
    ResetQtWindowManager();
}

HWND QtWindowTest::CreateMainFrame(HWND* client) {
    ULONG flags = MAIN_FRAME_FLAGS;
    return WinCreateStdWindow(HWND_DESKTOP, MAIN_FRAME_STYLE, &flags, TEST_CLASS, nullptr, 0, 0, 1,
                              client);
}

int QtWindowTest::Count(USHORT msg) const {
    int count = 0;
    for (const Message& message : testClient.messages) {
        count += message.msg == msg ? 1 : 0;
    }
    return count;
}

// Follows the order of arrival, not that of wanted: asking for {A, B} after B, C, A gives B, A.
std::vector<USHORT> QtWindowTest::Sequence(std::initializer_list<USHORT> wanted) const {
    std::vector<USHORT> sequence;
    for (const Message& message : testClient.messages) {
        for (const USHORT msg : wanted) {
            if (message.msg == msg) {
                sequence.push_back(msg);
            }
        }
    }
    return sequence;
}

bool ProcessUntil(const std::function<bool()>& done, int limitMs) {
    const QDeadlineTimer deadline(limitMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // limit of 0.
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

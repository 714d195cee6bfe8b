// SPDX-License-Identifier: MIT
// More monitor windows in one process on the offscreen Qt platform, their sampler threads
// running: a second window opened for a node beside this machine's, closed through its frame as
// its close button does, ends alone once the message loop has its turn, and the first one's
// close then ends the loop. The node answers nothing, so its outage box comes and is closed as
// the user would.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/monitor.h"
#include "app/monitor_windows.h"
#include "app/program_entry.h"
#include "platform/pmwin.h"
#include "tests/app/test_monitor.h"

namespace {

// A loopback port nothing listens on, for the node that never answers.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

QWidget* FrameTitled(const QString& title) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == title) {
            return widget;
        }
    }
    return nullptr;
}

TEST(MonitorWindowsOnQt, ASecondWindowClosedByItsFrameEndsAloneAndTheLastEndsTheLoop) {
    char config[] = "/tmp/corvane-windows-XXXXXX";
    ASSERT_NE(mkdtemp(config), nullptr);
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string node = "127.0.0.1:" + std::to_string(FreePort());
    const QString second = QString::fromStdString(node + " - Swapping/Discarding Monitor");
    const QString first = "Swapping/Discarding Monitor";

    ResetProgramState();
    window.hab = WinInitialize(0);
    ASSERT_NE(window.hab, 0u);
    const HMQ hmq = WinCreateMsgQueue(window.hab, 0);
    StartMonitorWindows(window.hab, &testMonitor);
    CreateMainWindow(testMonitor);

    int boxes = 0;
    bool opened = false;
    ULONG openAfterClose = 0;
    bool firstStood = false;
    // The boxes the node's outage brings are closed as they come.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++boxes;
            box->close();
        }
    });
    closer.start(50);
    QTimer::singleShot(200, [&] {
        char reason[256] = "";
        const std::string url = "http://" + node;
        opened = OpenMonitorWindow(url.c_str(), nullptr, nullptr, reason, sizeof reason);
        EXPECT_TRUE(opened) << reason;
    });
    QTimer::singleShot(1500, [&] {
        QWidget* frame = FrameTitled(second);
        ASSERT_NE(frame, nullptr);
        frame->close();
    });
    QTimer::singleShot(2500, [&] {
        openAfterClose = MonitorWindowsOpen();
        firstStood = FrameTitled(first) != nullptr;
        if (QWidget* frame = FrameTitled(first)) {
            frame->close();
        }
    });
    // Bounded: whatever happened, every frame is closed by then.
    QTimer::singleShot(15000, [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            widget->close();
        }
    });
    QMSG qmsg{};
    while (WinGetMsg(window.hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(window.hab, &qmsg);
        EndClosedMonitorWindows();
    }
    closer.stop();
    EXPECT_TRUE(opened);
    EXPECT_EQ(openAfterClose, 1u);
    EXPECT_TRUE(firstStood);
    EXPECT_GE(boxes, 1);
    EXPECT_EQ(FrameTitled(second), nullptr);
    EndMonitorWindows();
    EXPECT_EQ(MonitorWindowsOpen(), 0u);
    WinDestroyMsgQueue(hmq);
    WinTerminate(window.hab);
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
}

}  // namespace

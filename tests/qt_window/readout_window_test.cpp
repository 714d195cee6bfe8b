// SPDX-License-Identifier: MIT
// The monitor's own window procedure on the offscreen Qt platform: the pointer moved over the
// plot brings up the readout of the point beneath it, which takes no focus, follows the pointer
// and goes when the pointer leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "app/client_window.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_readout.h"
#include "platform/qt/qt_windows.h"
#include "resources/ids.h"
#include "series/series_catalogue.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/draw/plot_point.h"

namespace {

// The widget pixel over history position k, halfway up the plot.
QPoint Over(const QWidget& client, LONG k) {
    const POINTL at = PlotPointOver(k);
    return QPoint(at.x, client.height() - 1 - at.y);
}

TEST(ReadoutWindow, PointerOverThePlotShowsThePointBeneathIt) {
    char config[] = "/tmp/corvane-readout-XXXXXX";
    ASSERT_NE(mkdtemp(config), nullptr);
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The times below are on a clock at UTC.
    setenv("TZ", "UTC", 1);
    tzset();

    window.hab = WinInitialize(0);
    ASSERT_NE(window.hab, 0u);
    WinRegisterClass(window.hab, CLIENT_CLASS, CLIENTWNDPROC, CS_MOVENOTIFY, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                  FCF_MAXBUTTON | FCF_SHELLPOSITION;
    WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | FS_ACCELTABLE, &flags, CLIENT_CLASS, nullptr, 0,
                       0, IDR_MAIN, &window.hwndClient, &testMonitor);
    QWidget* client = QtClientWidget(window.hwndClient);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(client->window()));
    QWidget* focused = QApplication::focusWidget();

    for (ULONG k = 0; k < 40; ++k) {
        history.intervalValue[0] = 100000 + k;
        history.intervalValue[1] = 3000000000u;
        AdvanceHistory(history);
        StampNewestPoint(history, 7200 + 5 * k, 7205 + 5 * k);
    }

    QTest::mouseMove(client, Over(*client, 12));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QtReadoutText().isEmpty(); }));
    // The curves after the first two are fed nothing: each stands at 0, in the catalogue's order.
    std::string idle;
    for (int g = SERIES_PGSTEAL_FILE + 1; g < GRAPH_COUNT; ++g) {
        const bool pages = SeriesCatalogue[g].description.unit == CounterUnit::PAGES;
        idle += std::string(SeriesCatalogue[g].readoutName) +
                (pages ? ": 0 pages/s, 0.0 KiB/s\n" : ": 0/s\n");
    }
    EXPECT_EQ(QtReadoutText().toStdString(),
              "02:01:00-02:01:05\n"
              "Swapping: 100,012 pages/s, 390.7 MiB/s\n"
              "Discarding: 3,000,000,000 pages/s, 11444.1 GiB/s\n" +
                  idle + "Memory stall: 0 % of the time (all tasks: 0 %)");
    EXPECT_EQ(QApplication::focusWidget(), focused);

    QTest::mouseMove(client, Over(*client, 13));
    EXPECT_NE(QtReadoutText().toStdString().find("Swapping: 100,013 pages/s"), std::string::npos);
    // Not filled yet: nothing to read.
    QTest::mouseMove(client, Over(*client, 60));
    EXPECT_TRUE(QtReadoutText().isEmpty());

    QTest::mouseMove(client, Over(*client, 3));
    EXPECT_FALSE(QtReadoutText().isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(client, &leave);
    EXPECT_TRUE(QtReadoutText().isEmpty());

    WinDestroyWindow(window.hwndFrame);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

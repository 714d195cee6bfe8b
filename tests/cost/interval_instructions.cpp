// SPDX-License-Identifier: MIT
// The window's path of an interval in the real program, on the offscreen platform, for
// interval_instructions_test.py to count under callgrind: the monitor's own window is created
// and its sampler stopped, then each interval is a publication the test makes and the event
// semaphore's delivery that takes it in, closes the interval, draws it and hands the changed
// pixels to the backing store. The counted intervals run inside CountedIntervals, whose
// instructions the test collects; the ones before fill the history, so they scroll. The
// publications are the same in every run, so the count is too.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "app/client_window.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"
#include "tests/app/test_monitor.h"

namespace {

constexpr uint64_t SECOND_NS = 1000000000;
// Enough intervals to fill the history and scroll for a while before the counted ones.
constexpr int WARM_UP_INTERVALS = HISTORY_POINTS + 20;
constexpr int COUNTED_INTERVALS = 20;
// Events handled in wait for one interval's delivery, at most.
constexpr int DELIVERY_PASSES = 1000;

SamplePublication publication;
ULONG intervalsRun = 0;

// Pages a second between 40 and 89 on every curve, in a pattern of 50 intervals, so that the
// automatic maximum stands once the history is full; a stall of 0.1 to 0.5 % of the time in
// five intervals of every 50, as a busy machine's bursts, and none in the others.
uint64_t Rise(ULONG k, int m) {
    if (m >= GRAPH_COUNT) {
        return k % 50 < 5 ? uint64_t(k % 50 + 1) * 1000 : 0;
    }
    return 40 + (uint64_t(k) * 37 + uint64_t(m) * 11) % 50;
}

bool TakenIn(ULONG sequence) {
    return interval.resume.sequence >= sequence;
}

// One second published as the sampler publishes it, and its wake delivered by the event loop.
bool RunInterval() {
    ++intervalsRun;
    publication.sequence++;
    publication.elapsedSeconds++;
    publication.measuredUntil++;
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        publication.total[m] += Rise(intervalsRun, m);
        publication.measuredNs[m] += SECOND_NS;
    }
    PublishSample(exchange, publication);
    for (int pass = 0; pass < DELIVERY_PASSES && !TakenIn(publication.sequence); ++pass) {
        QCoreApplication::processEvents();
    }
    return TakenIn(publication.sequence);
}

}  // namespace

// The function whose instructions are counted: a name callgrind is told.
__attribute__((noinline)) bool CountedIntervals(int count) {
    bool delivered = true;
    for (int i = 0; i < count; ++i) {
        delivered = RunInterval() && delivered;
    }
    return delivered;
}

int main(int, char**) {
    char config[] = "/tmp/corvane-interval-XXXXXX";
    if (mkdtemp(config) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", config, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    window.hab = WinInitialize(0);
    WinRegisterClass(window.hab, CLIENT_CLASS, CLIENTWNDPROC, CS_MOVENOTIFY, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                  FCF_MAXBUTTON | FCF_SHELLPOSITION;
    WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | FS_ACCELTABLE, &flags, CLIENT_CLASS, nullptr, 0,
                       0, IDR_MAIN, &window.hwndClient, &testMonitor);
    QWidget* client = QtClientWidget(window.hwndClient);
    if (client == nullptr || !QTest::qWaitForWindowExposed(client->window())) {
        std::fprintf(stderr, "the monitor's window did not come up\n");
        return 1;
    }
    // The test makes the publications: the sampler goes as the window's destruction ends it.
    exchange.samplerStop.store(1);
    DosInterruptSleep(clientWindow.samplerTid);
    while (DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, clientWindow.samplerTid) == 0) {
        DosSleep(10);
    }
    exchange.awaitingFirstSample.store(0);
    publication = LatestPublication(exchange);
    settings.options.secondsPerPoint = 1;
    RestartInterval(interval, history, exchange, settings);

    bool delivered = true;
    for (int i = 0; i < WARM_UP_INTERVALS; ++i) {
        delivered = RunInterval() && delivered;
    }
    delivered = CountedIntervals(COUNTED_INTERVALS) && delivered;
    WinDestroyWindow(window.hwndFrame);
    std::filesystem::remove_all(config);
    if (!delivered || history.historyFull == 0) {
        std::fprintf(stderr, "an interval was not taken in\n");
        return 1;
    }
    std::printf("intervals %d\n", COUNTED_INTERVALS);
    return 0;
}

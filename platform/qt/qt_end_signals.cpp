// SPDX-License-Identifier: MIT
// SIGTERM and SIGHUP (a desktop's logout) and SIGINT (a terminal's Ctrl+C) end the program as
// the frame's Close does: the frames get WM_CLOSE, so the program stops its work and saves its
// settings on the way out. The handler only writes the signal's number into a pipe, the one
// thing it may safely do; the event loop reads the pipe and does the rest.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

#include "platform/qt/qt_end_signals.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_modal.h"

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};
int endPipe[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;

void OnEndSignal(int signalNumber) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = write(endPipe[1], &byte, 1);
    errno = saved;
}

void CloseFrames() {
    unsigned char bytes[16];
    while (read(endPipe[0], bytes, sizeof bytes) > 0) {
    }
    // An open box or dialog would hold the end until someone answers it, even one the window
    // system never showed; and the way out opens none.
    QtEndModalLoops();
    QtCloseFrames();
}

}  // namespace

void QtWatchEndSignals() {
    if (notifier != nullptr || pipe2(endPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier = new QSocketNotifier(endPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, CloseFrames);
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : END_SIGNALS) {
        sigaction(signalNumber, &action, nullptr);
    }
}

void QtStopWatchingEndSignals() {
    if (notifier == nullptr) {
        return;
    }
    for (const int signalNumber : END_SIGNALS) {
        std::signal(signalNumber, SIG_DFL);
    }
    delete notifier;
    notifier = nullptr;
    close(endPipe[0]);
    close(endPipe[1]);
    endPipe[0] = endPipe[1] = -1;
}

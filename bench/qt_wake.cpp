// SPDX-License-Identifier: MIT
// The least a Qt program of the monitor's shape costs: a shown window of the monitor's size, and
// a thread that reads /proc/vmstat whole once a second and wakes the window through an eventfd
// every fifth second, as the sampler wakes the monitor at 5 s per point. It measures nothing,
// keeps no history and draws nothing. The side-by-side run measures it beside the monitor, so
// the cost of the shape on Qt can be told from what the monitor adds to it.
#include <fcntl.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string_view>
#include <thread>

#include "platform/linux/vmstat.h"

namespace {

constexpr int SECONDS_PER_WAKE = 5;

void ReadEverySecond(int wake) {
    const int fd = open("/proc/vmstat", O_RDONLY | O_CLOEXEC);
    std::array<char, 16384> buffer{};
    std::string_view text;
    for (int second = 1;; ++second) {
        timespec oneSecond{1, 0};
        nanosleep(&oneSecond, nullptr);
        if (fd >= 0) {
            ReadVmstat(fd, buffer.data(), buffer.size(), &text);
        }
        if (second % SECONDS_PER_WAKE == 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wake, &one, sizeof one);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(350, 200);
    window.show();
    const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    QSocketNotifier notifier(wake, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &window, [wake] {
        uint64_t posts = 0;
        [[maybe_unused]] const ssize_t got = read(wake, &posts, sizeof posts);
    });
    std::thread(ReadEverySecond, wake).detach();
    return application.exec();
}

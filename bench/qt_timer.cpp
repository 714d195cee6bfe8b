// The least a Qt program with the monitor's one-second window timer costs: a shown window of
// the monitor's size and a precise timer whose tick does nothing. The side-by-side run measures
// it beside the monitor, so the cost of Qt's own event loop can be told from the monitor's.
// With --read, a thread also reads /proc/vmstat whole once a second, 2 ms before each tick, as
// the monitor's sampler does: the least the monitor's two ticks cost on Qt.
#include <fcntl.h>
#include <time.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/linux/vmstat.h"

namespace {

void ReadEverySecond(timespec next) {
    const int fd = open("/proc/vmstat", O_RDONLY | O_CLOEXEC);
    std::array<char, 16384> buffer{};
    std::string_view text;
    for (;;) {
        ++next.tv_sec;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        if (fd >= 0) {
            ReadVmstat(fd, buffer.data(), buffer.size(), &text);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(350, 200);
    window.show();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &window, [] {});
    if (argc > 1 && std::strcmp(argv[1], "--read") == 0) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::thread(ReadEverySecond, now).detach();
        QTimer::singleShot(2, Qt::PreciseTimer, &window, [&tick] { tick.start(1000); });
    } else {
        tick.start(1000);
    }
    return application.exec();
}

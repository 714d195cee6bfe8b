// SPDX-License-Identifier: MIT
// What this machine charges for the monitor's kind of idle work, with no toolkit and no drawing:
// a thread that wakes once a second, and one that wakes once a second and reads /proc/vmstat
// whole. Prints the CPU each costs, in microseconds per second. Usage: corvane_wake_floor [SECONDS]
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/linux/vmstat.h"

namespace {

std::atomic<bool> stopping{false};

void SleepOneSecond() {
    timespec second{1, 0};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &second, &second) == EINTR) {
    }
}

void Wake() {
    while (!stopping.load()) {
        SleepOneSecond();
    }
}

// As the monitor reads it, with the monitor's own read.
void WakeAndRead(int fd) {
    std::array<char, 16384> buffer{};
    std::string_view text;
    while (!stopping.load()) {
        SleepOneSecond();
        ReadVmstat(fd, buffer.data(), buffer.size(), &text);
    }
}

double CpuSeconds(std::thread& thread) {
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &used) != 0) {
        return 0;
    }
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: corvane_wake_floor [SECONDS > 0]\n");
        return 2;
    }
    const int fd = open("/proc/vmstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "corvane_wake_floor: /proc/vmstat: %s\n", std::strerror(errno));
        return 1;
    }
    std::thread waking(Wake);
    std::thread reading(WakeAndRead, fd);
    // The first second warms both threads up; what follows is what each second costs.
    SleepOneSecond();
    const double wakingBefore = CpuSeconds(waking);
    const double readingBefore = CpuSeconds(reading);
    timespec run{seconds, 0};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &run, &run) == EINTR) {
    }
    const double wakingMicros = (CpuSeconds(waking) - wakingBefore) * 1e6 / seconds;
    const double readingMicros = (CpuSeconds(reading) - readingBefore) * 1e6 / seconds;
    stopping.store(true);
    waking.join();
    reading.join();
    close(fd);
    std::printf("%.1f %.1f\n", wakingMicros, readingMicros);
    return 0;
}

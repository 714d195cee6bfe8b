// SPDX-License-Identifier: MIT
// What a sweep of who is swapping costs: this machine's processes, with a thousand more made for
// it (children that only pause). Prints the CPU of the slowest of the first sweeps, which take
// the processes up a share at a time (their files opened), and of the later ones, which re-read
// the files kept open, in microseconds. Usage: corvane_swap_users_bench [CHILDREN] [SWEEPS]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/swap_users.h"

namespace {

double ThreadCpuMicroseconds() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) * 1e6 + double(used.tv_nsec) / 1e3;
}

// One sweep's CPU, and how many processes it read the swap of.
double Sweep(ULONG slot, ULONG* read) {
    const SWAPUSER* users = nullptr;
    int64_t ns = 0;
    const double before = ThreadCpuMicroseconds();
    if (SweepSwapUsers(slot, &users, &ns) != 0) {
        std::fprintf(stderr, "the sweep failed\n");
        std::exit(1);
    }
    const double used = ThreadCpuMicroseconds() - before;
    *read = ULONG(std::count_if(users, users + SWAP_USER_PROCESSES, [](const SWAPUSER& user) {
        return user.serial != 0 && (user.found & SWAP_USER_SWAP) != 0;
    }));
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    const int children = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int sweeps = argc > 2 ? std::atoi(argv[2]) : 20;
    std::vector<pid_t> made;
    for (int c = 0; c < children; ++c) {
        const pid_t child = fork();
        if (child == 0) {
            pause();
            _exit(0);
        }
        if (child < 0) {
            std::perror("fork");
            break;
        }
        made.push_back(child);
    }
    ULONG slot = 0;
    if (OpenSwapUsers(nullptr, nullptr, 0, &slot) != 0) {
        std::fprintf(stderr, "cannot open this machine's swap users\n");
        return 1;
    }
    // Taken up while a sweep reads more than the one before.
    ULONG read = 0;
    ULONG before = 0;
    double takingUp = 0;
    int takingUpSweeps = 0;
    do {
        before = read;
        takingUp = std::max(takingUp, Sweep(slot, &read));
        ++takingUpSweeps;
    } while (read > before);
    std::vector<double> later;
    for (int s = 0; s < sweeps; ++s) {
        later.push_back(Sweep(slot, &read));
    }
    std::sort(later.begin(), later.end());
    CloseSwapUsers(slot);
    for (const pid_t child : made) {
        kill(child, SIGTERM);
    }
    for (const pid_t child : made) {
        waitpid(child, nullptr, 0);
    }
    std::printf("processes read a sweep: %lu (%zu made for it)\n", static_cast<unsigned long>(read),
                made.size());
    std::printf("taking them up, %d sweeps: slowest %.0f us CPU\n", takingUpSweeps, takingUp);
    std::printf("later sweeps, files kept open: median %.0f us, slowest %.0f us CPU\n",
                later.empty() ? 0.0 : later[later.size() / 2], later.empty() ? 0.0 : later.back());
    return 0;
}

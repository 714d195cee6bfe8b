// SPDX-License-Identifier: MIT
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/doscalls.h"

namespace {

inline constexpr size_t THREAD_SLOTS = 8;
inline constexpr USHORT THREAD_NOT_STARTED = 1;
inline constexpr USHORT NO_SUCH_THREAD = 2;

// Slot n holds thread id n + 1. A slot frees itself when its entry returns, and may then be
// given to a later thread.
std::atomic<bool> slotRunning[THREAD_SLOTS];
// Set on the threads of DosCreateThread, with the slot each runs in.
thread_local bool startedByProgram = false;
thread_local size_t ownSlot = 0;

// A started thread sleeps on its slot's condition, which DosInterruptSleep ends.
std::mutex sleepLock;
std::condition_variable sleepEnded;
bool sleepInterrupted[THREAD_SLOTS];

void RunInSlot(void (*entry)(void*), void* argument, size_t slot) {
    startedByProgram = true;
    ownSlot = slot;
    entry(argument);
    // Release: whoever learns from DosSetPrty that the thread has ended sees all it wrote.
    slotRunning[slot].store(false, std::memory_order_release);
}

}  // namespace

// std::thread cannot run on a stack the caller provides, so stackTop goes unused and the thread
// gets the system's default stack.
USHORT DosCreateThread(void (*entry)(void*), void* argument, TID* tid, void*) {
    *tid = 0;
    for (size_t slot = 0; slot < THREAD_SLOTS; slot++) {
        bool running = false;
        if (!slotRunning[slot].compare_exchange_strong(running, true)) {
            continue;
        }
        {
            const std::lock_guard<std::mutex> hold(sleepLock);
            sleepInterrupted[slot] = false;
        }
        try {
            std::thread(RunInSlot, entry, argument, slot).detach();
        } catch (const std::system_error&) {
            slotRunning[slot].store(false);
            return THREAD_NOT_STARTED;
        }
        *tid = TID(slot + 1);
        return 0;
    }
    return THREAD_NOT_STARTED;
}

// The priority itself is left alone: Linux grants a raised class only to privileged processes,
// and the one caller, the shutdown wait, needs only to know whether the thread still runs.
USHORT DosSetPrty(USHORT scope, USHORT, SHORT, TID tid) {
    if (scope != PRTYS_THREAD || tid == 0 || tid > THREAD_SLOTS) {
        return NO_SUCH_THREAD;
    }
    return slotRunning[tid - 1].load(std::memory_order_acquire) ? 0 : NO_SUCH_THREAD;
}

USHORT DosInterruptSleep(TID tid) {
    if (tid == 0 || tid > THREAD_SLOTS || !slotRunning[tid - 1].load()) {
        return NO_SUCH_THREAD;
    }
    {
        const std::lock_guard<std::mutex> hold(sleepLock);
        sleepInterrupted[tid - 1] = true;
    }
    sleepEnded.notify_all();
    return 0;
}

USHORT DosSleep(ULONG milliseconds) {
    if (startedByProgram) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        std::unique_lock<std::mutex> hold(sleepLock);
        sleepEnded.wait_until(hold, until, [] { return sleepInterrupted[ownSlot]; });
        return 0;
    }
    timespec remaining{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    return 0;
}

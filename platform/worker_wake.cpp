#include "platform/worker_wake.h"

#include <atomic>
#include <chrono>

namespace {

// The thread's latest sleep: when it ends (0: none yet) and how long it is. The length is stored
// first and read second, so a reader that sees an end sees the length it was noted with.
std::atomic<int64_t> sleepEnd{0};
std::atomic<uint32_t> sleepLength{0};

int64_t Nanoseconds(uint32_t milliseconds) {
    return int64_t(milliseconds) * 1000000;
}

}  // namespace

int64_t WakeClockNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NoteWorkerSleep(int64_t until, uint32_t milliseconds) {
    sleepLength.store(milliseconds, std::memory_order_relaxed);
    sleepEnd.store(until, std::memory_order_release);
}

TimerDue NextTimerDue(int64_t now, int64_t due, uint32_t milliseconds) {
    const int64_t period = Nanoseconds(milliseconds);
    const int64_t end = sleepEnd.load(std::memory_order_acquire);
    // A sleep that ended more than a lag ago belongs to a thread that is late or gone; the
    // timer then keeps its own period until the thread sleeps again.
    if (period > 0 && end != 0 && sleepLength.load(std::memory_order_relaxed) == milliseconds &&
        end + TICK_LAG_NANOSECONDS > now) {
        return TimerDue{end + TICK_LAG_NANOSECONDS, end};
    }
    const int64_t next = due + period;
    return TimerDue{next > now ? next : now + period, 0};
}

bool TickWaitsForWorker(int64_t now, int64_t follows) {
    return follows != 0 && sleepEnd.load(std::memory_order_acquire) <= follows &&
           now < follows + TICK_WAIT_LIMIT_NANOSECONDS;
}

void ResetWorkerWake() {
    sleepEnd.store(0);
    sleepLength.store(0);
}

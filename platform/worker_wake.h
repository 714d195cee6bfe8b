// When the program's own thread, the one that sleeps between measurements, next wakes: a window
// timer of the same period ticks just after that wake, so every tick finds the measurement the
// thread has just published, and none finds the same one twice.
#pragma once

#include <cstdint>

// Nanoseconds of the monotonic clock, which both sides read.
int64_t WakeClockNow();

// A thread the program started goes to sleep for milliseconds, until the clock reads until. Its
// cycle's work is done by then: it publishes before it sleeps again.
void NoteWorkerSleep(int64_t until, uint32_t milliseconds);

// How long after the thread's wake its timer ticks: time enough for the cycle's work.
inline constexpr int64_t TICK_LAG_NANOSECONDS = 2 * 1000000;
// How long a tick that finds the thread still in its cycle waits for it, at most.
inline constexpr int64_t TICK_WAIT_LIMIT_NANOSECONDS = 100 * 1000000;
// How often such a tick looks again.
inline constexpr int64_t TICK_RECHECK_NANOSECONDS = 1 * 1000000;

struct TimerDue {
    int64_t at;
    // The end of the thread's sleep the tick follows; 0 when it follows none.
    int64_t follows;
};

// When a timer of period milliseconds, due at due and firing at now, is next due: just after the
// first wake after now of a thread sleeping as long, or with no such thread one period after
// due (after now, if that has passed too).
TimerDue NextTimerDue(int64_t now, int64_t due, uint32_t milliseconds);

// Whether a tick due just after the wake that ends the sleep `follows` should wait a little:
// the thread has not gone back to sleep since, so it may not yet have published, and it is not
// yet overdue.
bool TickWaitsForWorker(int64_t now, int64_t follows);

// Forgets the thread's sleep; for tests.
void ResetWorkerWake();

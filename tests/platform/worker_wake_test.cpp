// When a window timer ticks next, with and without a sleeping thread of the same period to
// follow, and when a tick waits for that thread to finish its cycle.
#include "platform/worker_wake.h"

#include <gtest/gtest.h>

namespace {

// The test times are plain nanosecond counts, built from these units so that a case reads as
// seconds and milliseconds.
constexpr int64_t MS = 1000000;
constexpr int64_t SECOND = 1000 * MS;
constexpr int64_t LAG = TICK_LAG_NANOSECONDS;

// One call of NextTimerDue: the sleep noted before it, if there is one, the clock and the due time
// given to it, and the tick expected back. An expected follows of 0 means the tick keeps the
// timer's own period.
struct DueCase {
    const char* what;
    int64_t sleepEnd;  // 0: no sleep noted
    uint32_t sleepMs;
    int64_t now;
    int64_t due;
    TimerDue expected;
};

// The noted sleep outlives a single call, so it is cleared before and after each test; otherwise
// one test's sleep would steer another's ticks.
class WorkerWakeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorkerWake(); }
    void TearDown() override { ResetWorkerWake(); }
};

TEST_F(WorkerWakeTest, NextTickFollowsAThreadSleepingAsLongOrKeepsItsPeriod) {
    // With due at 5 s and no sleep, the next tick is 5 + 1 = 6 s. At 7.001 s that 6 s has already
    // passed, so the period counts from now and gives 8.001 s. A wake at 6.3 s is followed at 6.3
    // s plus LAG, and follows holds the 6.3 s itself.
    const DueCase cases[] = {
        {"no thread: one period after due", 0, 0, 5 * SECOND + MS, 5 * SECOND, {6 * SECOND, 0}},
        {"no thread, more than a period late: a period from now",
         0,
         0,
         7 * SECOND + MS,
         5 * SECOND,
         {8 * SECOND + MS, 0}},
        {"sleeping as long: just after its wake",
         6 * SECOND + 300 * MS,
         1000,
         5 * SECOND,
         5 * SECOND,
         {6 * SECOND + 300 * MS + LAG, 6 * SECOND + 300 * MS}},
        {"sleeping as long, far from the period: still its wake",
         5 * SECOND + 20 * MS,
         1000,
         5 * SECOND,
         5 * SECOND,
         {5 * SECOND + 20 * MS + LAG, 5 * SECOND + 20 * MS}},
        {"woke a moment ago, not yet asleep again: just after that wake",
         5 * SECOND - MS,
         1000,
         5 * SECOND,
         5 * SECOND,
         {5 * SECOND - MS + LAG, 5 * SECOND - MS}},
        {"woke long ago: late or gone, so the timer's own period",
         4 * SECOND,
         1000,
         5 * SECOND,
         5 * SECOND,
         {6 * SECOND, 0}},
        {"sleeping for another period: not followed",
         5 * SECOND + 300 * MS,
         500,
         5 * SECOND,
         5 * SECOND,
         {6 * SECOND, 0}},
    };
    for (const DueCase& c : cases) {
        ResetWorkerWake();
        if (c.sleepEnd != 0) {
            NoteWorkerSleep(c.sleepEnd, c.sleepMs);
        }
        // The timer's period is 1000 ms throughout, which is why the sleep of 500 ms is not
        // followed.
        const TimerDue next = NextTimerDue(c.now, c.due, 1000);
        EXPECT_EQ(next.at, c.expected.at) << c.what;
        EXPECT_EQ(next.follows, c.expected.follows) << c.what;
    }
}

TEST_F(WorkerWakeTest, ATickWaitsOnlyForAThreadStillInTheCycleItFollows) {
    const int64_t wake = 10 * SECOND;
    NoteWorkerSleep(wake, 1000);
    EXPECT_FALSE(TickWaitsForWorker(wake + LAG, 0)) << "a tick that follows no sleep";
    EXPECT_TRUE(TickWaitsForWorker(wake + LAG, wake)) << "not asleep again since that wake";
    // The limit itself is excluded: one nanosecond before it the tick still waits, at it the tick
    // goes ahead.
    EXPECT_TRUE(TickWaitsForWorker(wake + TICK_WAIT_LIMIT_NANOSECONDS - 1, wake));
    EXPECT_FALSE(TickWaitsForWorker(wake + TICK_WAIT_LIMIT_NANOSECONDS, wake))
        << "waited long enough: the thread is late or gone";
    // A noted sleep that ends later than the followed wake is the sign that the cycle is over.
    NoteWorkerSleep(wake + SECOND, 1000);
    EXPECT_FALSE(TickWaitsForWorker(wake + LAG, wake)) << "asleep again: it has published";
}

}  // namespace

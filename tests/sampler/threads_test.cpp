// SPDX-License-Identifier: MIT
// The Linux thread table and sleep: the shutdown wait's answers, and a sleep that a signal does
// not cut short. Real threads and real time, each bounded.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/doscalls.h"

namespace {

using std::chrono::steady_clock;

std::atomic<bool> entered;
std::atomic<bool> mayReturn;

void WaitForPermission(void*) {
    entered = true;
    while (!mayReturn) {
        std::this_thread::yield();
    }
}

// Polls until DosSetPrty reports the thread gone; false if it has not gone within the bound.
bool AwaitEnd(TID tid) {
    auto deadline = steady_clock::now() + std::chrono::seconds(5);
    while (DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid) == 0) {
        if (steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(ThreadTableTest, PriorityCallAnswersZeroOnlyWhileTheThreadRuns) {
    entered = false;
    mayReturn = false;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(WaitForPermission, nullptr, &tid, nullptr), 0);
    ASSERT_NE(tid, 0);

    EXPECT_EQ(DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid), 0);
    mayReturn = true;
    EXPECT_TRUE(AwaitEnd(tid));
    EXPECT_TRUE(entered);
    EXPECT_NE(DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid), 0);
}

TEST(ThreadTableTest, ThreadsThatNeverStartedAreNotAwaited) {
    for (TID tid : {TID(0), TID(7), TID(8), TID(9), TID(0xFFFF)}) {
        EXPECT_NE(DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 31, tid), 0) << tid;
    }
}

TEST(ThreadTableTest, FullTableRefusesAndLeavesTheIdZero) {
    entered = false;
    mayReturn = false;
    std::vector<TID> started;
    TID tid = 0;
    while (started.size() < 100 &&
           DosCreateThread(WaitForPermission, nullptr, &tid, nullptr) == 0) {
        started.push_back(tid);
    }
    EXPECT_EQ(tid, 0);
    EXPECT_LT(started.size(), 100u);
    mayReturn = true;
    for (TID each : started) {
        EXPECT_TRUE(AwaitEnd(each));
    }
    // Ended threads give their slots back.
    ASSERT_EQ(DosCreateThread(WaitForPermission, nullptr, &tid, nullptr), 0);
    EXPECT_TRUE(AwaitEnd(tid));
}

std::atomic<bool> signalled;

void NoteSignal(int) {
    signalled = true;
}

TEST(DosSleepTest, SleepsTheFullTimeThroughASignal) {
    struct sigaction action {};
    action.sa_handler = NoteSignal;  // no SA_RESTART: the sleep sees EINTR
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGUSR1;
    event._sigev_un._tid = gettid();
    timer_t timer;
    ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
    itimerspec fireSoon{{0, 0}, {0, 10 * 1000000}};
    signalled = false;

    auto start = steady_clock::now();
    ASSERT_EQ(timer_settime(timer, 0, &fireSoon, nullptr), 0);
    DosSleep(60);
    auto slept = steady_clock::now() - start;

    timer_delete(timer);
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(signalled);
    EXPECT_GE(slept, std::chrono::milliseconds(60));
}

std::atomic<int64_t> firstSleepMs;
std::atomic<int64_t> secondSleepMs;

// Two long sleeps, each timed.
void SleepTwiceForTenSeconds(void*) {
    entered = true;
    auto start = steady_clock::now();
    DosSleep(10000);
    auto between = steady_clock::now();
    DosSleep(10000);
    auto end = steady_clock::now();
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    firstSleepMs = duration_cast<milliseconds>(between - start).count();
    secondSleepMs = duration_cast<milliseconds>(end - between).count();
}

void SleepAFifthOfASecond(void*) {
    auto start = steady_clock::now();
    DosSleep(200);
    firstSleepMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - start).count();
}

// A thread being stopped leaves its sleep at once, and sleeps no more; others sleep in full.
TEST(DosSleepTest, AnInterruptedThreadSleepsNoMore) {
    entered = false;
    TID tid = 0;
    ASSERT_EQ(DosCreateThread(SleepTwiceForTenSeconds, nullptr, &tid, nullptr), 0);
    while (!entered) {
        std::this_thread::yield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(DosInterruptSleep(tid), 0);
    EXPECT_TRUE(AwaitEnd(tid));
    EXPECT_LT(firstSleepMs.load(), 1000);
    EXPECT_LT(secondSleepMs.load(), 100);
    EXPECT_NE(DosInterruptSleep(tid), 0) << "a thread that has ended";
    EXPECT_NE(DosInterruptSleep(0), 0);

    // The slot's next thread is not interrupted by what its last one was.
    ASSERT_EQ(DosCreateThread(SleepAFifthOfASecond, nullptr, &tid, nullptr), 0);
    EXPECT_TRUE(AwaitEnd(tid));
    EXPECT_GE(firstSleepMs.load(), 200);
}

}  // namespace

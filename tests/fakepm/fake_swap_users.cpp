// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_swap_users.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "tests/fakepm/fake_counters.h"

namespace {

// Serves a table that tests fill to the code that sweeps it, with one mutex guarding the table,
// the failure switch and the count. A sweep copies the table into a second array and hands out a
// pointer to that copy.
std::mutex lock;
SWAPUSER table[SWAP_USER_SLOTS];
// What the last sweep handed out, so a test's change meanwhile does not reach the caller's.
SWAPUSER swept[SWAP_USER_SLOTS];
ULONG sweeps = 0;
bool openFails = false;

}  // namespace

void ResetFakeSwapUsers() {
    std::lock_guard<std::mutex> hold(lock);
    for (SWAPUSER& user : table) {
        user = SWAPUSER{};
    }
    sweeps = 0;
    openFails = false;
}

void FakeSetSwapUser(ULONG slot, const SWAPUSER& user) {
    std::lock_guard<std::mutex> hold(lock);
    if (slot < SWAP_USER_SLOTS) {
        table[slot] = user;
    }
}

void FakeSetSwapUsersOpenFail(bool fails) {
    std::lock_guard<std::mutex> hold(lock);
    openFails = fails;
}

ULONG FakeSwapUserSweeps() {
    std::lock_guard<std::mutex> hold(lock);
    return sweeps;
}

USHORT OpenSwapUsers(const char*, const char*, int64_t, ULONG* slot) {
    std::lock_guard<std::mutex> hold(lock);
    *slot = 0;
    // The name arguments are ignored; 1 stands for refusal, 0 for success.
    return openFails ? 1 : 0;
}

USHORT SweepSwapUsers(ULONG, const SWAPUSER** users, int64_t* monotonicNs) {
    const int64_t now = FakeClockNs();
    std::lock_guard<std::mutex> hold(lock);
    // The next sweep overwrites this same array, so a caller must finish with the earlier result
    // first.
    std::copy(std::begin(table), std::end(table), swept);
    ++sweeps;
    *users = swept;
    *monotonicNs = now;
    return 0;
}

USHORT CloseSwapUsers(ULONG) {
    return 0;
}

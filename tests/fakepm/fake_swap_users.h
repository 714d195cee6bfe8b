// SPDX-License-Identifier: MIT
// Fake swap users: the processes and cgroups a test puts in the slots of the source's table,
// each sweep stamped with the fake clock, and how many sweeps were made. Safe to use from the
// sampler's thread while the test thread sets them.
#pragma once

#include "platform/swap_users.h"

// No slot holds anything; opens succeed; no sweep made.
void ResetFakeSwapUsers();
// What the next sweeps find in slot (a process below SWAP_USER_PROCESSES, a cgroup at and
// above); a zero serial empties it.
void FakeSetSwapUser(ULONG slot, const SWAPUSER& user);
// OpenSwapUsers refuses until called with false.
void FakeSetSwapUsersOpenFail(bool fails);
ULONG FakeSwapUserSweeps();

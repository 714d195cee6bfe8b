// SPDX-License-Identifier: MIT
// Who was swapping over a stretch of time: the processes whose swap grew or shrank the most and
// the cgroups whose memory stalled the longest, as the sampler hands them to the window and a
// point of the history keeps them.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"
#include "platform/swap_users.h"

// Of each kind, the largest this many.
inline constexpr int SWAP_USERS_KEPT = 3;

struct KeptSwapUser {
    // The process's id; 0 for a cgroup.
    ULONG pid;
    // A process's swap: bytes it grew by and shrank by, second by second.
    uint64_t outBytes;
    uint64_t backBytes;
    // A cgroup's memory stall: microseconds some task of it waited, over nanoseconds measured.
    uint64_t stallUs;
    uint64_t stallNs;
    // A cgroup's pages swapped out and in; found says whether it counts them (SWAP_USER_PAGES).
    uint64_t pagesOut;
    uint64_t pagesIn;
    USHORT found;
    char name[SWAP_USER_NAME_SIZE];
};

// Largest first: processes by the bytes they moved, cgroups by their stall's share of the time.
struct SwapUserList {
    KeptSwapUser processes[SWAP_USERS_KEPT];
    KeptSwapUser groups[SWAP_USERS_KEPT];
    UCHAR processCount;
    UCHAR groupCount;
};

inline uint64_t BytesMoved(const KeptSwapUser& user) {
    return user.outBytes + user.backBytes;
}

// SPDX-License-Identifier: MIT
// This machine's swap users: the processes and memory cgroups found at each sweep, with what
// each holds in swap, how long its memory stalled and how many pages it swapped.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"

// Processes and cgroups one sweep keeps track of at most; those beyond are passed over.
inline constexpr ULONG SWAP_USER_PROCESSES = 4096;
inline constexpr ULONG SWAP_USER_GROUPS = 256;
inline constexpr ULONG SWAP_USER_SLOTS = SWAP_USER_PROCESSES + SWAP_USER_GROUPS;
// A process's name (the kernel's is 15 bytes) or a cgroup's folder name, cut, and its end.
inline constexpr ULONG SWAP_USER_NAME_SIZE = 48;

// What a sweep found of a slot.
inline constexpr USHORT SWAP_USER_SWAP = 1;      // swapBytes: a process's VmSwap
inline constexpr USHORT SWAP_USER_STALL = 2;     // stallUs: a cgroup's memory.pressure "some" total
inline constexpr USHORT SWAP_USER_PAGES = 4;     // pagesOut, pagesIn: a cgroup's pswpout, pswpin
inline constexpr USHORT SWAP_USER_GROUP = 8;     // the slot holds a cgroup, not a process
inline constexpr USHORT SWAP_USER_NEWBORN = 16;  // a process started since the previous sweep

struct SWAPUSER {
    // 0: the slot holds nothing. A new number each time the slot starts to hold another process
    // or cgroup, so a pid used again is never taken for the process it was.
    uint64_t serial;
    // The process's id; 0 for a cgroup.
    ULONG pid;
    USHORT found;
    uint64_t swapBytes;
    uint64_t stallUs;
    uint64_t pagesOut;
    uint64_t pagesIn;
    // Printable, cut to SWAP_USER_NAME_SIZE - 1 bytes.
    char name[SWAP_USER_NAME_SIZE];
};

// Where a sweep reads: nullptr for /proc and, where the unified hierarchy is mounted there,
// /sys/fs/cgroup. Processes started after sinceNs (CLOCK_MONOTONIC; 0 for none) are newborn at
// the first sweep. Opening reads nothing yet; it raises the soft limit of open files toward the
// hard one, so that the processes' files can be kept open between sweeps. 0 with *slot.
USHORT OpenSwapUsers(const char* procRoot, const char* cgroupRoot, int64_t sinceNs, ULONG* slot);
// Reads every process's and cgroup's files once. *users is the source's table of
// SWAP_USER_SLOTS slots (processes first, then cgroups), each slot keeping its serial while it
// holds the same one, valid until the next sweep or the close; *monotonicNs the time of the
// sweep. A process that ends, is replaced or hides its files mid-sweep is left out.
USHORT SweepSwapUsers(ULONG slot, const SWAPUSER** users, int64_t* monotonicNs);
USHORT CloseSwapUsers(ULONG slot);

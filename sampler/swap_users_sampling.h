// SPDX-License-Identifier: MIT
// Who is swapping, on the sampler's side: in a second in which the kernel counted swap, one
// sweep of this machine's processes and cgroups, each one's change since the previous sweep
// added up since the window last took the list, and the largest handed to the exchange.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/pmtypes.h"
#include "platform/swap_users.h"
#include "sampler/sample_exchange.h"

// A slot of the source's table as the previous sweep left it, and what it moved since the take
// the sampler last counted from.
struct SwapUserTrack {
    uint64_t serial;
    uint64_t swapBytes;
    uint64_t stallUs;
    uint64_t pagesOut;
    uint64_t pagesIn;
    USHORT found;
    KeptSwapUser moved;
};

struct SwapUsersSampling {
    // The source, opened at the first second that swapped; refused for good if it cannot be.
    bool open;
    bool refused;
    ULONG slot;
    // When the sampler began watching (CLOCK_MONOTONIC): a process started since brought none of
    // its swap from before.
    int64_t watchedSinceNs;
    int64_t lastSweepNs;
    // The take the tracks count from.
    ULONG takes;
    // SWAP_USER_SLOTS of them, made with the source.
    std::unique_ptr<SwapUserTrack[]> tracks;
};

// The stall of a cgroup counts only between sweeps this close: after a longer pause its stall
// since the previous sweep may have been anything.
inline constexpr int64_t SWAP_USER_STALL_GAP_NS = 1500000000;

// One sweep, added up, and the list published: the adding up and the choice of the largest run
// under the exchange's lock (some tens of microseconds), the sweep before it. Nothing is read
// where the source cannot be opened.
void SampleSwapUsers(SwapUsersSampling& sampling, SampleExchange& exchange);
// The changes of one sweep, at monotonicNs, added to the tracks: the arithmetic of
// SampleSwapUsers without the source, for tests.
void AccountSwapUsers(SwapUsersSampling& sampling, const SWAPUSER* users, int64_t monotonicNs);
// The largest of the tracks: processes by the bytes they moved, cgroups by their stall's share.
SwapUserList LargestSwapUsers(const SwapUsersSampling& sampling);
void EndSwapUsers(SwapUsersSampling& sampling);

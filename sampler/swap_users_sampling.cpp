// SPDX-License-Identifier: MIT
#include "sampler/swap_users_sampling.h"

#include <algorithm>
#include <cstring>

namespace {

// A fresh track of the slot as found now. A process that started since the previous sweep
// brought none of its swap along: all of it moved since.
SwapUserTrack Fresh(const SWAPUSER& user) {
    SwapUserTrack track{};
    track.serial = user.serial;
    track.found = user.found;
    // A base of 0 makes the Follow that comes next count a newborn's whole swap as outBytes; any
    // other process starts from the swap it holds now and counts nothing yet.
    track.swapBytes = (user.found & SWAP_USER_NEWBORN) != 0 ? 0 : user.swapBytes;
    track.stallUs = user.stallUs;
    track.pagesOut = user.pagesOut;
    track.pagesIn = user.pagesIn;
    track.moved.pid = user.pid;
    track.moved.found = USHORT(user.found & SWAP_USER_PAGES);
    std::memcpy(track.moved.name, user.name, sizeof track.moved.name);
    return track;
}

// A counter's rise, or none where it went back (a cgroup made anew under the same folder).
uint64_t Rise(uint64_t now, uint64_t before) {
    return now >= before ? now - before : 0;
}

// Adds what changed between the track and user to moved, then makes user the new base. A value
// counts only if both sweeps found it, since a difference from one not found means nothing.
void Follow(SwapUserTrack& track, const SWAPUSER& user, int64_t sinceNs) {
    KeptSwapUser& moved = track.moved;
    if ((user.found & SWAP_USER_SWAP) != 0 && (track.found & SWAP_USER_SWAP) != 0) {
        // Growth and shrinking add up apart, so they never cancel: swap going 10, 14, 11 MB gives
        // 4 MB out and 3 MB back.
        if (user.swapBytes >= track.swapBytes) {
            moved.outBytes += user.swapBytes - track.swapBytes;
        } else {
            moved.backBytes += track.swapBytes - user.swapBytes;
        }
    }
    if ((user.found & SWAP_USER_STALL) != 0 && (track.found & SWAP_USER_STALL) != 0 &&
        sinceNs > 0 && sinceNs <= SWAP_USER_STALL_GAP_NS) {
        // Stall and time grow together or not at all, so their quotient stays a share of the time
        // really measured. Sweeps 1 s apart count; 2 s apart add neither.
        moved.stallUs += Rise(user.stallUs, track.stallUs);
        moved.stallNs += uint64_t(sinceNs);
    }
    if ((user.found & SWAP_USER_PAGES) != 0 && (track.found & SWAP_USER_PAGES) != 0) {
        moved.pagesOut += Rise(user.pagesOut, track.pagesOut);
        moved.pagesIn += Rise(user.pagesIn, track.pagesIn);
        moved.found = SWAP_USER_PAGES;
    }
    std::memcpy(moved.name, user.name, sizeof moved.name);
    // The bases move on even where nothing was added, so a stall skipped for its long gap is not
    // counted by a later sweep.
    track.swapBytes = user.swapBytes;
    track.stallUs = user.stallUs;
    track.pagesOut = user.pagesOut;
    track.pagesIn = user.pagesIn;
    track.found = user.found;
}

// Inserts user among the count largest of kept, by larger; the smallest falls out.
template <typename Larger>
void KeepLargest(KeptSwapUser* kept, UCHAR& count, const KeptSwapUser& user, Larger larger) {
    // kept is sorted, largest first, and the place is searched from its end. An equal user stays
    // behind those already there, so the earlier slot wins a tie.
    int at = count;
    while (at > 0 && larger(user, kept[at - 1])) {
        --at;
    }
    if (at >= SWAP_USERS_KEPT) {
        return;
    }
    // With count 3 and at 1, kept[1] moves over kept[2] and count stays 3; with count 1 and at 0,
    // kept[0] moves to kept[1] and count becomes 2.
    const int last = std::min<int>(count, SWAP_USERS_KEPT - 1);
    for (int k = last; k > at; --k) {
        kept[k] = kept[k - 1];
    }
    kept[at] = user;
    count = UCHAR(std::min<int>(count + 1, SWAP_USERS_KEPT));
}

bool MovedMore(const KeptSwapUser& a, const KeptSwapUser& b) {
    return BytesMoved(a) > BytesMoved(b);
}

// a's stall is the larger share of its time: a.stallUs / a.stallNs > b.stallUs / b.stallNs.
bool StalledLonger(const KeptSwapUser& a, const KeptSwapUser& b) {
    // Multiplying crosswise needs no division, and 128 bits hold the product of two 64-bit values.
    // 300 us over 1 s stands above 500 us over 2 s: 300 * 2 against 500 * 1.
    return (unsigned __int128)a.stallUs * b.stallNs > (unsigned __int128)b.stallUs * a.stallNs;
}

}  // namespace

// Needs the tracks made and users to have SWAP_USER_SLOTS entries. A slot continues its track only
// while its serial stays the same.
void AccountSwapUsers(SwapUsersSampling& sampling, const SWAPUSER* users, int64_t monotonicNs) {
    const int64_t sinceNs = monotonicNs - sampling.lastSweepNs;
    for (ULONG s = 0; s < SWAP_USER_SLOTS; ++s) {
        SwapUserTrack& track = sampling.tracks[s];
        const SWAPUSER& user = users[s];
        if (user.serial == 0) {
            // An empty slot only loses its serial: LargestSwapUsers then skips it, and Fresh
            // replaces the old sums when the slot is used again.
            track.serial = 0;
        } else if (track.serial != user.serial) {
            track = Fresh(user);
            // With 0 for the time no stall is added, as the previous sweep's time belongs to
            // another holder of the slot.
            Follow(track, user, 0);
        } else {
            Follow(track, user, sinceNs);
        }
    }
    sampling.lastSweepNs = monotonicNs;
}

SwapUserList LargestSwapUsers(const SwapUsersSampling& sampling) {
    SwapUserList list{};
    if (sampling.tracks == nullptr) {
        return list;
    }
    for (ULONG s = 0; s < SWAP_USER_SLOTS; ++s) {
        const SwapUserTrack& track = sampling.tracks[s];
        const KeptSwapUser& moved = track.moved;
        if (track.serial == 0) {
            continue;
        }
        // Processes fill the first SWAP_USER_PROCESSES slots, cgroups the rest. Those that moved
        // nothing are left out, so a list may hold fewer than SWAP_USERS_KEPT.
        if (s < SWAP_USER_PROCESSES) {
            if (BytesMoved(moved) != 0) {
                KeepLargest(list.processes, list.processCount, moved, MovedMore);
            }
        } else if (moved.stallUs != 0 || moved.pagesOut != 0 || moved.pagesIn != 0) {
            KeepLargest(list.groups, list.groupCount, moved, StalledLonger);
        }
    }
    return list;
}

void SampleSwapUsers(SwapUsersSampling& sampling, SampleExchange& exchange) {
    if (sampling.refused) {
        return;
    }
    if (!sampling.open) {
        if (OpenSwapUsers(nullptr, nullptr, sampling.watchedSinceNs, &sampling.slot) != 0) {
            sampling.refused = true;
            return;
        }
        sampling.open = true;
        sampling.tracks = std::make_unique<SwapUserTrack[]>(SWAP_USER_SLOTS);
    }
    const SWAPUSER* users = nullptr;
    int64_t monotonicNs = 0;
    // A failed sweep leaves bases, sums and lastSweepNs alone, so the next good one still counts
    // the swap moved meanwhile.
    if (SweepSwapUsers(sampling.slot, &users, &monotonicNs) != 0) {
        return;
    }
    CountSwapUsers(exchange, [&](ULONG takes) {
        // The window took the list since the last sweep: what was counted for it is done with.
        if (takes != sampling.takes) {
            // Only the sums are cleared, and before this sweep is added: the bases stay, so the
            // change since the previous sweep goes into the new list.
            for (ULONG s = 0; s < SWAP_USER_SLOTS; ++s) {
                KeptSwapUser& moved = sampling.tracks[s].moved;
                moved.outBytes = moved.backBytes = moved.stallUs = moved.stallNs = 0;
                moved.pagesOut = moved.pagesIn = 0;
            }
            sampling.takes = takes;
        }
        AccountSwapUsers(sampling, users, monotonicNs);
        return LargestSwapUsers(sampling);
    });
}

void EndSwapUsers(SwapUsersSampling& sampling) {
    if (sampling.open) {
        CloseSwapUsers(sampling.slot);
    }
    // Frees the tracks and also clears refused and watchedSinceNs, so a later start must set the
    // latter again.
    sampling = SwapUsersSampling{};
}

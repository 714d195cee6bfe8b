// SPDX-License-Identifier: MIT
#include "app/top_swapper.h"

#include <cstdio>
#include <cstring>

#include "app/monitor.h"
#include "app/swap_user_lines.h"
#include "history/graph_history.h"
#include "history/rates.h"
#include "platform/number_format.h"
#include "sampler/sample_exchange.h"

namespace {

// Each list holds at most SWAP_USERS_KEPT of each kind: the recent points' lists, at most all of
// them, and the one counted since.
constexpr int CANDIDATES = (HISTORY_POINTS + 1) * SWAP_USERS_KEPT;

// A user's sums over several lists. The pointer borrows the entry met first, for its name and pid,
// so the list holding that entry must outlive the candidate.
struct Candidate {
    const KeptSwapUser* first;
    uint64_t outBytes;
    uint64_t stallUs;
    uint64_t stallNs;
};

// Pid and name must both match, so a pid taken over by a program of another name is counted apart.
// The bounded compare never reads beyond the name array.
bool SameUser(const KeptSwapUser& a, const KeptSwapUser& b) {
    return a.pid == b.pid && std::strncmp(a.name, b.name, sizeof a.name) == 0;
}

// The same process or cgroup over several points adds up.
void Add(Candidate* candidates, int& count, const KeptSwapUser& user) {
    for (int c = 0; c < count; ++c) {
        if (SameUser(*candidates[c].first, user)) {
            candidates[c].outBytes += user.outBytes;
            candidates[c].stallUs += user.stallUs;
            candidates[c].stallNs += user.stallNs;
            return;
        }
    }
    // When the table is full a new user is dropped rather than written past the end; users already
    // in it still add up.
    if (count < CANDIDATES) {
        candidates[count++] = Candidate{&user, user.outBytes, user.stallUs, user.stallNs};
    }
}

}  // namespace

std::string TopSwapperText(Monitor& monitor, int lastSeconds) {
    // This also protects the cast to ULONG below, where a negative span would turn into a huge one
    // and let in every point.
    if (lastSeconds <= 0) {
        return {};
    }
    Candidate processes[CANDIDATES];
    Candidate groups[CANDIDATES];
    int processCount = 0;
    int groupCount = 0;
    // What the sampler counted after the newest point closed: a notice told between two points'
    // ends still names who swapped in the seconds that started it.
    const SwapUserList pending = PeekSwapUsers(monitor.sampler.exchange);
    for (int p = 0; p < pending.processCount; ++p) {
        Add(processes, processCount, pending.processes[p]);
    }
    for (int g = 0; g < pending.groupCount; ++g) {
        Add(groups, groupCount, pending.groups[g]);
    }
    const GraphHistory& history = monitor.history;
    const LONG points = CurvePointCount(history);
    const ULONG newestEnd = points > 0 ? history.spanEnd[NewestPosition(history)] : 0;
    // Walks from the newest point back and stops at the first that ended too early, which relies
    // on the ends rising with position. With lastSeconds 10 and a newest end of 100, ends 91 to
    // 100 count and 90 stops the walk. A point counts whole, even if its span began earlier.
    for (LONG k = points - 1; k >= 0; --k) {
        if (newestEnd - history.spanEnd[k] >= ULONG(lastSeconds)) {
            break;
        }
        const SwapUserList& list = SwapUsersAt(history, USHORT(k));
        for (int p = 0; p < list.processCount; ++p) {
            Add(processes, processCount, list.processes[p]);
        }
        for (int g = 0; g < list.groupCount; ++g) {
            Add(groups, groupCount, list.groups[g]);
        }
    }
    const Candidate* top = nullptr;
    for (int c = 0; c < processCount; ++c) {
        // A process that only moved memory back from swap is passed over. On a tie the one entered
        // first stays, which favours the pending list and then the newer points.
        if (processes[c].outBytes != 0 &&
            (top == nullptr || processes[c].outBytes > top->outBytes)) {
            top = &processes[c];
        }
    }
    char text[2 * SWAP_USER_NAME_SIZE + LOCALE_NUMBER_SIZE];
    if (top != nullptr) {
        char bytes[LOCALE_NUMBER_SIZE];
        FormatSwapBytes(top->outBytes, bytes, sizeof bytes);
        std::snprintf(text, sizeof text, "%s (%lu) swapped %s", top->first->name,
                      static_cast<unsigned long>(top->first->pid), bytes);
        return text;
    }
    // Reached only when no process moved anything to swap, so top is still null here.
    USHORT longest = 0;
    for (int c = 0; c < groupCount; ++c) {
        // The share is taken from the summed times, not averaged over the points' shares, so each
        // point weighs by the time it measured: one second stalled throughout and nine without a
        // stall give 10 %.
        const USHORT share = StallShare(groups[c].stallUs, groups[c].stallNs);
        if (share != 0 && share > longest) {
            longest = share;
            top = &groups[c];
        }
    }
    if (top == nullptr) {
        return {};
    }
    char share[16];
    FormatPercent(share, sizeof share, longest);
    std::snprintf(text, sizeof text, "%s stalled %s", top->first->name, share);
    return text;
}

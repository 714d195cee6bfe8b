// SPDX-License-Identifier: MIT
// The top swapper of the last seconds, as a notice would tell it, from the points the history
// holds and what the sampler counted since.
#include "app/top_swapper.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "history/graph_history.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_log.h"

namespace {

// Runs a table of cases through TopSwapperText and compares the whole sentence it returns. Each
// case starts from reset state, puts its pending counts in the sampler's exchange and appends its
// points to the history in the order listed, oldest first, before the call. The cases cover
// summing per process, the cut at the last seconds, the turn to stalled cgroups when no process
// swapped, and the empty text when nobody qualifies.
constexpr uint64_t MIB = 1024 * 1024;
constexpr uint64_t SECOND_NS = 1000000000;
constexpr ULONG T0 = 1797933600;

// stallUs is the microseconds stalled and stallNs the nanoseconds they were counted over: 410000
// over SECOND_NS is 0.41 s of 1 s, the 41 % expected below.
KeptSwapUser Kept(const char* name, ULONG pid, uint64_t outMiB, uint64_t stallUs = 0,
                  uint64_t stallNs = 0) {
    KeptSwapUser user{};
    user.pid = pid;
    user.outBytes = outMiB * MIB;
    user.stallUs = stallUs;
    user.stallNs = stallNs;
    // A name too long for the array is cut and still ends with a zero.
    std::snprintf(user.name, sizeof user.name, "%s", name);
    return user;
}

// A point of five seconds ending at end, over which these swapped.
struct Point {
    ULONG end;
    std::vector<KeptSwapUser> processes;
    std::vector<KeptSwapUser> groups;
};

TEST(TopSwapperTest, NamesWhoSwappedMostOverTheLastSeconds) {
    // With a limit of 10 seconds, python3's 300 MiB from the history and 200 MiB pending make 500
    // and beat java's 400; without the pending part java would win.
    const struct {
        const char* name;
        std::vector<Point> points;
        int lastSeconds;
        std::string text;
        // Counted by the sampler since the newest point closed.
        std::vector<KeptSwapUser> pending = {};
    } cases[] = {
        {"no point", {}, 60, ""},
        {"nothing swapped", {{T0 + 5, {}, {}}, {T0 + 10, {}, {}}}, 60, ""},
        {"one process",
         {{T0 + 5, {Kept("python3", 1234, 620)}, {}}},
         60,
         "python3 (1234) swapped 620 MiB"},
        {"adds up over the points",
         {{T0 + 5, {Kept("python3", 1234, 300), Kept("java", 9, 400)}, {}},
          {T0 + 10, {Kept("python3", 1234, 320)}, {}}},
         60,
         "python3 (1234) swapped 620 MiB"},
        {"only the last seconds",
         {{T0 + 5, {Kept("java", 9, 4000)}, {}}, {T0 + 10, {Kept("python3", 1234, 320)}, {}}},
         5,
         "python3 (1234) swapped 320 MiB"},
        {"a cgroup where no process grew its swap",
         {{T0 + 5,
           {Kept("back", 5, 0)},
           {Kept("other.scope", 0, 0, 10000, SECOND_NS),
            Kept("app-firefox.scope", 0, 0, 410000, SECOND_NS)}}},
         60,
         "app-firefox.scope stalled 41 %"},
        {"a cgroup that never stalled is nobody",
         {{T0 + 5, {}, {Kept("idle.scope", 0, 0, 0, SECOND_NS)}}},
         60,
         ""},
        {"no seconds", {{T0 + 5, {Kept("python3", 1234, 620)}, {}}}, 0, ""},
        {"only since the newest point",
         {},
         10,
         "python3 (1234) swapped 12 MiB",
         {Kept("python3", 1234, 12)}},
        {"the newest points and since",
         {{T0 + 5, {Kept("python3", 1234, 300)}, {}}, {T0 + 10, {Kept("java", 9, 400)}, {}}},
         10,
         "python3 (1234) swapped 500 MiB",
         {Kept("python3", 1234, 200)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFake();
        ResetProgramState();
        CreateHistory(history);
        SwapUserList pending{};
        for (const KeptSwapUser& user : c.pending) {
            // The count is also the next free slot, so the list fills from the front without gaps.
            pending.processes[pending.processCount++] = user;
        }
        testMonitor.sampler.exchange.swapUsers = pending;
        for (const Point& p : c.points) {
            MeasuredPoint point{};
            // Points ending at T0 + 5 and T0 + 10 meet exactly, so a limit of 5 seconds takes in
            // the second alone and java's 4000 MiB in the first no longer count.
            point.startUtc = p.end - 5;
            point.endUtc = p.end;
            for (const KeptSwapUser& user : p.processes) {
                point.swapUsers.processes[point.swapUsers.processCount++] = user;
            }
            for (const KeptSwapUser& user : p.groups) {
                point.swapUsers.groups[point.swapUsers.groupCount++] = user;
            }
            AppendPoint(history, point);
        }
        EXPECT_EQ(TopSwapperText(testMonitor, c.lastSeconds), c.text);
    }
}

}  // namespace

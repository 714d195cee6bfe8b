// SPDX-License-Identifier: MIT
// Who is swapping, on the sampler's side: each slot's change between sweeps added up and the
// largest kept, and the sampler sweeping only in the seconds the kernel counted swap, only for
// this machine, and counting afresh after each take of the list.
#include "sampler/swap_users_sampling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_swap_users.h"

namespace {

// Builds tables of swap users by hand and checks what is counted from them, at two levels. The
// first tests hand whole tables to AccountSwapUsers, sweep after sweep, on one SwapUsersSampling
// that carries the earlier readings, and then ask LargestSwapUsers for the list. The fixture tests
// run the sampler's own cycle over a fake clock, fake counters and a fake table, and read the list
// through TakeSwapUsers. Those tests share one sampler in static storage, so SetUp and TearDown
// reset its exchange and its source around them.
constexpr int64_t SECOND_NS = 1000000000;
constexpr uint64_t MIB = 1024 * 1024;

// SWAP_USER_SWAP is set whatever extra adds, so the row counts as having a swap reading. The size
// is given in MiB and stored in bytes.
SWAPUSER Process(uint64_t serial, ULONG pid, const char* name, uint64_t swapMiB, USHORT extra = 0) {
    SWAPUSER user{};
    user.serial = serial;
    user.pid = pid;
    user.found = USHORT(SWAP_USER_SWAP | extra);
    user.swapBytes = swapMiB * MIB;
    std::snprintf(user.name, sizeof user.name, "%s", name);
    return user;
}

// Stall and pages are running totals: a single table gives only a base, and it takes a second one
// to make a difference. The pid stays 0.
SWAPUSER Group(uint64_t serial, const char* name, uint64_t stallUs, uint64_t out, uint64_t in) {
    SWAPUSER user{};
    user.serial = serial;
    user.found = SWAP_USER_GROUP | SWAP_USER_STALL | SWAP_USER_PAGES;
    user.stallUs = stallUs;
    user.pagesOut = out;
    user.pagesIn = in;
    std::snprintf(user.name, sizeof user.name, "%s", name);
    return user;
}

// One sweep's table: the slots given, every other empty.
struct Sweep {
    int64_t atNs;
    std::vector<std::pair<ULONG, SWAPUSER>> slots;
};

// An expected process. What went out and what came back are separate sums and are not set off
// against each other.
struct Kept {
    std::string name;
    ULONG pid;
    uint64_t outMiB;
    uint64_t backMiB;
};

struct LargestCase {
    const char* name;
    std::vector<Sweep> sweeps;
    std::vector<Kept> processes;
};

class LargestSwapUsersTest : public ::testing::TestWithParam<LargestCase> {};

TEST_P(LargestSwapUsersTest, KeepsTheProcessesThatMovedTheMost) {
    const LargestCase& c = GetParam();
    SwapUsersSampling sampling{};
    // The sampling does not get its tracks by itself here. make_unique value-initialises the
    // array, so the first sweep finds no earlier reading in any slot.
    sampling.tracks = std::make_unique<SwapUserTrack[]>(SWAP_USER_SLOTS);
    std::vector<SWAPUSER> table(SWAP_USER_SLOTS);
    for (const Sweep& sweep : c.sweeps) {
        // Emptied before each sweep, so that a slot the case leaves out reads as empty and not as
        // what the sweep before put there.
        std::fill(table.begin(), table.end(), SWAPUSER{});
        for (const auto& [slot, user] : sweep.slots) {
            table[slot] = user;
        }
        AccountSwapUsers(sampling, table.data(), sweep.atNs);
    }
    const SwapUserList list = LargestSwapUsers(sampling);
    // A wrong count ends the test here, since the loop below indexes both lists with the same p.
    ASSERT_EQ(list.processCount, c.processes.size());
    for (size_t p = 0; p < c.processes.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(list.processes[p].name, c.processes[p].name);
        EXPECT_EQ(list.processes[p].pid, c.processes[p].pid);
        EXPECT_EQ(list.processes[p].outBytes, c.processes[p].outMiB * MIB);
        EXPECT_EQ(list.processes[p].backBytes, c.processes[p].backMiB * MIB);
    }
}

// In the growth case 100, 300, 250, 260 MiB gives 200 + 10 = 210 out and 50 back. With five
// processes the changes are 10, 40, 30, 20 and 0 MiB, so a falls out as the fourth and the one
// that shrank by 30 ranks between the two that grew. A newborn counts from zero, all 64 MiB; a new
// serial under the same pid takes 5 as its base and shows 3. The row without a swap reading drops
// the base, so the step from 100 to 101 across it is not counted.
INSTANTIATE_TEST_SUITE_P(
    Cases, LargestSwapUsersTest,
    ::testing::Values(
        LargestCase{"FirstSweepOnlyTakesBases", {{SECOND_NS, {{0, Process(1, 10, "a", 500)}}}}, {}},
        LargestCase{"GrowthAndShrinkSecondBySecond",
                    {{SECOND_NS, {{0, Process(1, 10, "a", 100)}}},
                     {2 * SECOND_NS, {{0, Process(1, 10, "a", 300)}}},
                     {3 * SECOND_NS, {{0, Process(1, 10, "a", 250)}}},
                     {4 * SECOND_NS, {{0, Process(1, 10, "a", 260)}}}},
                    {{"a", 10, 210, 50}}},
        LargestCase{"LargestFirstAndOnlyThree",
                    {{SECOND_NS,
                      {{0, Process(1, 10, "a", 0)},
                       {1, Process(2, 11, "b", 0)},
                       {2, Process(3, 12, "c", 100)},
                       {3, Process(4, 13, "d", 0)},
                       {4, Process(5, 14, "still", 50)}}},
                     {2 * SECOND_NS,
                      {{0, Process(1, 10, "a", 10)},
                       {1, Process(2, 11, "b", 40)},
                       {2, Process(3, 12, "c", 70)},
                       {3, Process(4, 13, "d", 20)},
                       {4, Process(5, 14, "still", 50)}}}},
                    {{"b", 11, 40, 0}, {"c", 12, 0, 30}, {"d", 13, 20, 0}}},
        LargestCase{"ANewbornBroughtNoneOfItsSwapAlong",
                    {{SECOND_NS, {}},
                     {2 * SECOND_NS, {{7, Process(9, 70, "young", 64, SWAP_USER_NEWBORN)}}}},
                    {{"young", 70, 64, 0}}},
        LargestCase{"AnotherProcessInTheSlotStartsFromItsOwnSwap",
                    {{SECOND_NS, {{0, Process(1, 10, "old", 900)}}},
                     {2 * SECOND_NS, {{0, Process(2, 10, "new", 5)}}},
                     {3 * SECOND_NS, {{0, Process(2, 10, "new", 8)}}}},
                    {{"new", 10, 3, 0}}},
        LargestCase{"ASweepWithoutItsSwapLineAddsNothing",
                    {{SECOND_NS, {{0, Process(1, 10, "a", 100)}}},
                     {2 * SECOND_NS, {{0, SWAPUSER{1, 10, 0, 0, 0, 0, 0, "a"}}}},
                     {3 * SECOND_NS, {{0, Process(1, 10, "a", 101)}}}},
                    {}}),
    [](const ::testing::TestParamInfo<LargestCase>& info) { return std::string(info.param.name); });

TEST(LargestSwapGroupsTest, KeepTheLongestStallOverConsecutiveSweeps) {
    SwapUsersSampling sampling{};
    sampling.tracks = std::make_unique<SwapUserTrack[]>(SWAP_USER_SLOTS);
    std::vector<SWAPUSER> table(SWAP_USER_SLOTS);
    // Group rows come after the process rows in the table, from index SWAP_USER_PROCESSES on.
    const ULONG firefox = SWAP_USER_PROCESSES;
    const ULONG build = SWAP_USER_PROCESSES + 1;
    table[firefox] = Group(1, "app-firefox.scope", 1000, 10, 1);
    table[build] = Group(2, "build.scope", 0, 0, 0);
    // The first sweep sets the bases: firefox enters with 1000 us and 10 pages already on its
    // totals, which must not show in the result.
    AccountSwapUsers(sampling, table.data(), SECOND_NS);
    // A second: firefox stalls 410 ms, the build 100 ms and swaps more.
    table[firefox] = Group(1, "app-firefox.scope", 411000, 110, 3);
    table[build] = Group(2, "build.scope", 100000, 5000, 0);
    AccountSwapUsers(sampling, table.data(), 2 * SECOND_NS);
    // Ten seconds later: what stalled meanwhile is not this sweep's second.
    table[build] = Group(2, "build.scope", 9000000, 5000, 0);
    // The build's total grew by 8.9 s over a gap of 10 s. Were that kept, it would displace the
    // 100 ms measured over a single second.
    AccountSwapUsers(sampling, table.data(), 12 * SECOND_NS);
    const SwapUserList list = LargestSwapUsers(sampling);
    ASSERT_EQ(list.groupCount, 2);
    // Stall decides the order, not pages: 410 ms comes before 100 ms although the build moved 5000
    // pages and firefox 100.
    EXPECT_STREQ(list.groups[0].name, "app-firefox.scope");
    EXPECT_EQ(list.groups[0].stallUs, 410000u);
    // The time over which the stall was measured goes with it, here the one second between the two
    // sweeps: 411000 - 1000 us in 1 s.
    EXPECT_EQ(list.groups[0].stallNs, uint64_t(SECOND_NS));
    EXPECT_EQ(list.groups[0].pagesOut, 100u);
    EXPECT_EQ(list.groups[0].pagesIn, 2u);
    EXPECT_STREQ(list.groups[1].name, "build.scope");
    EXPECT_EQ(list.groups[1].stallUs, 100000u);
    EXPECT_EQ(list.groups[1].pagesOut, 5000u);
    EXPECT_EQ(list.processCount, 0);
}

// Large (the stored scrapes): in static storage.
SamplerLink sampler;
SampleExchange& exchange = sampler.exchange;

class SwapUsersCycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetSampleExchange(exchange, sampler.storedScrapes);
        // A null source stands for this machine, the one case in which the sampler sweeps.
        SetSamplerSource(sampler.setup, nullptr);
        FakeSetSwapUser(0, Process(1, 4242, "python3", 100));
    }
    void TearDown() override {
        // The sampler outlives the test, so a node's address set in one test has to be cleared
        // before the next one starts.
        SamplerEnd(state);
        SetSamplerSource(sampler.setup, nullptr);
    }
    // A second in which counter rose by pages (none: nothing rose), and the hog's swap now.
    void Second(const char* counter, uint64_t pages, uint64_t hogMiB) {
        // Clock, counter and table all move inside the sleep, so the cycle finds them changed when
        // it wakes. The values are captured by copy because the hook stays installed after this
        // call returns.
        fakeDos.onSleep = [=](ULONG) {
            FakeAdvanceClock(SECOND_NS);
            if (counter != nullptr) {
                FakeAddCounter(counter, pages);
            }
            FakeSetSwapUser(0, Process(1, 4242, "python3", hogMiB));
        };
        SamplerCycle(sampler, state);
    }

    SamplerState state{};
};

TEST_F(SwapUsersCycleTest, SweepsOnlyInTheSecondsThatSwapped) {
    ASSERT_TRUE(SamplerStart(sampler, state));
    Second(nullptr, 0, 100);
    Second(COUNTER_PGSTEAL_FILE, 5000, 100);
    EXPECT_EQ(FakeSwapUserSweeps(), 0u) << "reclaim without swap is no reason to look";
    for (const char* counter : {COUNTER_PSWPOUT, "pswpin", "zswpout", "zswpin"}) {
        // Read anew for each counter, so that each has to cause exactly one sweep of its own.
        const ULONG before = FakeSwapUserSweeps();
        Second(counter, 10, 100);
        EXPECT_EQ(FakeSwapUserSweeps(), before + 1) << counter;
    }
}

TEST_F(SwapUsersCycleTest, TheWindowsTakeStartsTheCountAfresh) {
    ASSERT_TRUE(SamplerStart(sampler, state));
    // The first second with swap only takes the base of 100 MiB. The two after it add 60 and 40,
    // which makes the 100 MiB taken below.
    Second(COUNTER_PSWPOUT, 10, 100);
    Second(COUNTER_PSWPOUT, 10, 160);
    Second(COUNTER_PSWPOUT, 10, 200);
    SwapUserList taken = TakeSwapUsers(exchange);
    ASSERT_EQ(taken.processCount, 1);
    EXPECT_STREQ(taken.processes[0].name, "python3");
    EXPECT_EQ(taken.processes[0].pid, 4242u);
    EXPECT_EQ(taken.processes[0].outBytes, 100 * MIB);
    EXPECT_EQ(TakeSwapUsers(exchange).processCount, 0) << "a take leaves nothing behind";
    Second(nullptr, 0, 200);
    // The take clears the sums but not the base: 200 MiB from the last sweep against 180 now gives
    // 20 back, although a second without a sweep lies between.
    Second(COUNTER_PSWPIN, 10, 180);
    taken = TakeSwapUsers(exchange);
    ASSERT_EQ(taken.processCount, 1);
    EXPECT_EQ(taken.processes[0].outBytes, 0u);
    EXPECT_EQ(taken.processes[0].backBytes, 20 * MIB);
}

TEST_F(SwapUsersCycleTest, ANodesSamplerNeverSweeps) {
    // Set before SamplerStart, so the sampler runs with a node as its source from its first cycle.
    // This machine's swap counter still rises below, and must not lead to a sweep.
    SetSamplerSource(sampler.setup, "http://node:9100/metrics");
    ASSERT_TRUE(SamplerStart(sampler, state));
    Second(COUNTER_PSWPOUT, 10, 100);
    Second(COUNTER_PSWPOUT, 10, 200);
    EXPECT_EQ(FakeSwapUserSweeps(), 0u);
    EXPECT_EQ(TakeSwapUsers(exchange).processCount, 0);
}

TEST_F(SwapUsersCycleTest, ASourceThatCannotBeOpenedIsNotAskedAgain) {
    FakeSetSwapUsersOpenFail(true);
    ASSERT_TRUE(SamplerStart(sampler, state));
    Second(COUNTER_PSWPOUT, 10, 100);
    // The failure holds through the start and the first second with swap. After it is lifted a
    // second attempt would succeed and show up as a sweep, so a count of 0 proves that none was
    // made.
    FakeSetSwapUsersOpenFail(false);
    Second(COUNTER_PSWPOUT, 10, 200);
    EXPECT_EQ(FakeSwapUserSweeps(), 0u);
}

}  // namespace

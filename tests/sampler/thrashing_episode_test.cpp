// SPDX-License-Identifier: MIT
// The thrashing rule over per-second stall values: one start per episode, none for a spike
// shorter than the window or while an episode lasts, a new one once it has cleared; and the
// sampler, on the fake clock and counters, posting the start to the window once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "sampler/thrashing_episode.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

constexpr uint64_t SECOND_US = 1000000;
// A second the sampler did not measure.
constexpr int GAP = -1;

// count seconds at percent each.
std::vector<int> Run(int count, int percent) {
    return std::vector<int>(size_t(count), percent);
}

std::vector<int> Then(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct EpisodeCase {
    const char* name;
    ThrashingThresholds thresholds;
    // The stall of each second, in per cent of a full second, or GAP.
    std::vector<int> seconds;
    // The seconds (counted from 1) an episode starts in, and the share told for each.
    std::vector<size_t> startsAt;
    std::vector<ULONG> percents;
};

class ThrashingEpisodeTest : public ::testing::TestWithParam<EpisodeCase> {};

TEST_P(ThrashingEpisodeTest, StartsOncePerEpisode) {
    const EpisodeCase& c = GetParam();
    ThrashingEpisode episode{};
    std::vector<size_t> startsAt;
    std::vector<ULONG> percents;
    for (size_t k = 0; k < c.seconds.size(); ++k) {
        const int percent = c.seconds[k];
        const ULONG told = percent == GAP
                               ? NoteStallSecond(episode, c.thresholds, 0, 0)
                               : NoteStallSecond(episode, c.thresholds,
                                                 uint64_t(percent) * SECOND_US / 100, SECOND_US);
        if (told != 0) {
            startsAt.push_back(k + 1);
            percents.push_back(told);
        }
    }
    EXPECT_EQ(startsAt, c.startsAt);
    EXPECT_EQ(percents, c.percents);
}

const ThrashingThresholds DEFAULTS{};

INSTANTIATE_TEST_SUITE_P(
    Sequences, ThrashingEpisodeTest,
    ::testing::Values(
        EpisodeCase{"QuietMachine", DEFAULTS, Run(120, 0), {}, {}},
        EpisodeCase{"TenSecondsAtTheThreshold", DEFAULTS, Run(10, 20), {10}, {20}},
        EpisodeCase{"NineSecondsAreNotTheWindow", DEFAULTS, Run(9, 90), {}, {}},
        EpisodeCase{"JustUnderTheThreshold", DEFAULTS, Run(60, 19), {}, {}},
        // The share of the window counts, not each second's: the told share is the window's.
        EpisodeCase{
            "UnevenSecondsAboveOnAverage", DEFAULTS, Then(Run(5, 6), Run(5, 40)), {10}, {23}},
        // Whole seconds stalled, yet shorter than the window: the quiet seconds around it
        // leave no window without one.
        EpisodeCase{"SpikeShorterThanTheWindow",
                    DEFAULTS,
                    Then(Then(Run(20, 0), Run(8, 100)), Run(40, 0)),
                    {},
                    {}},
        EpisodeCase{"SpikesWithQuietSecondsBetween",
                    DEFAULTS,
                    Then(Then(Run(6, 100), Run(1, 2)), Run(6, 100)),
                    {},
                    {}},
        // One start, however long it lasts and however it swings above the clearing level.
        EpisodeCase{"LongEpisodeToldOnce",
                    DEFAULTS,
                    Then(Run(10, 50), Then(Run(100, 6), Run(100, 80))),
                    {10},
                    {50}},
        // Quiet for less than the clearing time: the same episode goes on.
        EpisodeCase{"ShortLullKeepsTheEpisode",
                    DEFAULTS,
                    Then(Then(Run(10, 50), Run(29, 0)), Run(20, 50)),
                    {10},
                    {50}},
        EpisodeCase{"ClearedThenANewOne",
                    DEFAULTS,
                    Then(Then(Run(10, 50), Run(30, 4)), Run(10, 30)),
                    {10, 50},
                    {50, 30}},
        // A second at the clearing level is not quiet: the clearing starts again after it.
        EpisodeCase{
            "ASecondAtTheClearingLevelIsNotQuiet",
            DEFAULTS,
            Then(Then(Then(Run(10, 50), Run(29, 0)), Run(1, 5)), Then(Run(29, 0), Run(10, 50))),
            {10},
            {50}},
        // A second not measured breaks the window: the onset needs ten measured in a row.
        EpisodeCase{"AGapBreaksTheWindow",
                    DEFAULTS,
                    Then(Then(Run(5, 90), Run(1, GAP)), Run(9, 90)),
                    {},
                    {}},
        EpisodeCase{
            "AGapBreaksTheClearing",
            DEFAULTS,
            Then(Then(Then(Run(10, 50), Run(20, 0)), Run(1, GAP)), Then(Run(20, 0), Run(10, 50))),
            {10},
            {50}},
        // Thresholds from the text record.
        EpisodeCase{"ShorterWindowAndLowerShare",
                    ThrashingThresholds{10, 3, 2, 5},
                    Then(Then(Run(3, 10), Run(5, 1)), Run(3, 12)),
                    {3, 11},
                    {10, 12}},
        EpisodeCase{"LongestWindow",
                    ThrashingThresholds{20, 60, 5, 30},
                    Then(Run(59, 100), Run(1, 100)),
                    {60},
                    {100}},
        EpisodeCase{
            "ClearingLevelAtTheShare",
            ThrashingThresholds{30, 2, 30, 1},
            Then(Then(Run(1, 29), Run(1, 31)), Then(Run(1, 31), Then(Run(1, 29), Run(2, 30)))),
            {3, 6},
            {31, 30}}),
    [](const auto& info) { return std::string(info.param.name); });

// A source that says a second stalled longer than it lasted is held to the second.
TEST(ThrashingEpisode, AStallLongerThanItsSecondCountsAsTheWholeSecond) {
    ThrashingEpisode episode{};
    ULONG told = 0;
    for (int k = 0; k < 10 && told == 0; ++k) {
        told = NoteStallSecond(episode, DEFAULTS, 5 * SECOND_US, SECOND_US);
    }
    EXPECT_EQ(told, 100u);
}

// The sampler feeds the rule from its own cycles, one a second whatever the interval, and posts
// the start to the window once.
class SamplerThrashingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetSampleExchange(sampler.exchange, sampler.storedScrapes);
        wake = SampleWake(sampler.exchange);
        sampler.setup.thrashing = ThrashingThresholds{};
        ASSERT_TRUE(SamplerStart(sampler, state));
    }
    void TearDown() override { SamplerEnd(state); }

    // seconds cycles of a second each, the stall's counter rising by percent of it.
    void Stall(int seconds, uint64_t percent) {
        fakeDos.onSleep = [percent](ULONG) {
            FakeAdvanceClock(1000000000);
            FakeAddCounter(COUNTER_MEMORY_SOME, percent * SECOND_US / 100);
        };
        for (int k = 0; k < seconds; ++k) {
            SamplerCycle(sampler, state);
        }
    }
    ULONG Wakes() {
        ULONG posts = 0;
        DosResetEventSem(wake, &posts);
        return posts;
    }

    // Large (the stored scrapes): in static storage.
    static SamplerLink sampler;
    SamplerState state{};
    HEV wake = 0;
};

SamplerLink SamplerThrashingTest::sampler;

TEST_F(SamplerThrashingTest, TheStartIsPostedOnceWithTheWindowsShare) {
    Stall(9, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 0);
    Wakes();
    Stall(1, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.exchange(0), 60);
    EXPECT_EQ(Wakes(), 1u);
    Stall(20, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 0);
    EXPECT_EQ(Wakes(), 0u);
}

TEST_F(SamplerThrashingTest, ThresholdsComeFromTheSetup) {
    sampler.setup.thrashing = ThrashingThresholds{50, 2, 5, 30};
    Stall(5, 40);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 0);
    Stall(2, 55);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 55);
}

// Seconds in which the stall's counter is missing are not measured: no onset across them.
TEST_F(SamplerThrashingTest, SecondsWithoutTheStallCounterBreakTheWindow) {
    Stall(6, 90);
    FakeSetCounterMissing(COUNTER_MEMORY_SOME, "gone");
    fakeDos.onSleep = [](ULONG) { FakeAdvanceClock(1000000000); };
    SamplerCycle(sampler, state);
    // Back: the first second after takes its base again.
    Stall(1, 90);
    Stall(9, 90);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 0);
    Stall(1, 90);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 90);
}

}  // namespace

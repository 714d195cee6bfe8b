// SPDX-License-Identifier: MIT
// The thrashing rule over per-second stall values: one start per episode, none for a spike
// shorter than the window or while an episode lasts, a new one once it has cleared; and the
// sampler, on the fake clock and counters, posting the start to the window once.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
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

// Runs of seconds, each {count, percent}, one after the other.
std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> seconds;
    for (const auto& [count, percent] : runs) {
        seconds.insert(seconds.end(), size_t(count), percent);
    }
    return seconds;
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
        EpisodeCase{"QuietMachine", DEFAULTS, Runs({{120, 0}}), {}, {}},
        EpisodeCase{"TenSecondsAtTheThreshold", DEFAULTS, Runs({{10, 20}}), {10}, {20}},
        EpisodeCase{"NineSecondsAreNotTheWindow", DEFAULTS, Runs({{9, 90}}), {}, {}},
        EpisodeCase{"JustUnderTheThreshold", DEFAULTS, Runs({{60, 19}}), {}, {}},
        // The share of the window counts, not each second's: the told share is the window's.
        EpisodeCase{"UnevenSecondsAboveOnAverage", DEFAULTS, Runs({{5, 6}, {5, 40}}), {10}, {23}},
        // Whole seconds stalled, yet shorter than the window: the quiet seconds around it
        // leave no window without one.
        EpisodeCase{
            "SpikeShorterThanTheWindow", DEFAULTS, Runs({{20, 0}, {8, 100}, {40, 0}}), {}, {}},
        EpisodeCase{
            "SpikesWithQuietSecondsBetween", DEFAULTS, Runs({{6, 100}, {1, 2}, {6, 100}}), {}, {}},
        // One start, however long it lasts and however it swings above the clearing level.
        EpisodeCase{
            "LongEpisodeToldOnce", DEFAULTS, Runs({{10, 50}, {100, 6}, {100, 80}}), {10}, {50}},
        // Quiet for less than the clearing time: the same episode goes on.
        EpisodeCase{
            "ShortLullKeepsTheEpisode", DEFAULTS, Runs({{10, 50}, {29, 0}, {20, 50}}), {10}, {50}},
        EpisodeCase{"ClearedThenANewOne",
                    DEFAULTS,
                    Runs({{10, 50}, {30, 4}, {10, 30}}),
                    {10, 50},
                    {50, 30}},
        // A second at the clearing level is not quiet: the clearing starts again after it.
        EpisodeCase{"ASecondAtTheClearingLevelIsNotQuiet",
                    DEFAULTS,
                    Runs({{10, 50}, {29, 0}, {1, 5}, {29, 0}, {10, 50}}),
                    {10},
                    {50}},
        // A second not measured breaks the window: the onset needs ten measured in a row.
        EpisodeCase{"AGapBreaksTheWindow", DEFAULTS, Runs({{5, 90}, {1, GAP}, {9, 90}}), {}, {}},
        EpisodeCase{"AGapBreaksTheClearing",
                    DEFAULTS,
                    Runs({{10, 50}, {20, 0}, {1, GAP}, {20, 0}, {10, 50}}),
                    {10},
                    {50}},
        // Thresholds from the text record.
        EpisodeCase{"ShorterWindowAndLowerShare",
                    ThrashingThresholds{10, 3, 2, 5},
                    Runs({{3, 10}, {5, 1}, {3, 12}}),
                    {3, 11},
                    {10, 12}},
        EpisodeCase{
            "LongestWindow", ThrashingThresholds{20, 60, 5, 30}, Runs({{60, 100}}), {60}, {100}},
        EpisodeCase{"ClearingLevelAtTheShare",
                    ThrashingThresholds{30, 2, 30, 1},
                    Runs({{1, 29}, {2, 31}, {1, 29}, {2, 30}}),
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

// The sampler feeds the rule from its own cycles, one a second whatever the interval, and wakes
// the window once at the start, whenever its next wake is due.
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

TEST_F(SamplerThrashingTest, TheStartWakesTheWindowOnceWithTheWindowsShare) {
    Stall(1, 60);
    Wakes();
    // A window at 60 s per point.
    RequestWakeAt(sampler.exchange, LatestPublication(sampler.exchange).elapsedSeconds + 60);
    Stall(8, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 0);
    Stall(1, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.load(), 60);
    EXPECT_EQ(Wakes(), 1u);
    Stall(20, 60);
    EXPECT_EQ(sampler.exchange.thrashingPercent.exchange(0), 60);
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

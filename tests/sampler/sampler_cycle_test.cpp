// The sampler's start and cycle against the fake information segment, run on the test thread.
#include <gtest/gtest.h>

#include "platform/doscalls.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

inline constexpr USHORT SWAP = INFOSEG_SWAP_COUNTER;
inline constexpr USHORT DISCARD = INFOSEG_DISCARD_COUNTER;
inline constexpr USHORT CLOCK = INFOSEG_MSEC_CLOCK;

class SamplerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetSampleExchange();
        FakeSetInfoSegByte(INFOSEG_MINOR_VERSION, 30);
        FakeSetInfoSegULong(CLOCK, 500000);
    }

    // Every sleep moves the clock and both counters on by these amounts.
    static void AdvanceEachSleep(ULONG milliseconds, ULONG swap, ULONG discard) {
        fakeDos.onSleep = [=](ULONG) {
            FakeAddInfoSegULong(CLOCK, milliseconds);
            FakeAddInfoSegULong(SWAP, swap);
            FakeAddInfoSegULong(DISCARD, discard);
        };
    }

    static SamplerState Started() {
        SamplerState state{};
        EXPECT_TRUE(SamplerStart(state));
        return state;
    }

    static void ExpectPublished(ULONG swap, ULONG discard) {
        EXPECT_EQ(exchange.latestDelta[0].load(), swap);
        EXPECT_EQ(exchange.latestDelta[1].load(), discard);
    }
};

struct CountsCase {
    const char* name;
    ULONG swapStart;
    ULONG swapEnd;
    ULONG discardStart;
    ULONG discardEnd;
    ULONG publishedSwap;
    ULONG publishedDiscard;
    USHORT status;
};

class SamplerCountsTest : public SamplerTest, public ::testing::WithParamInterface<CountsCase> {};

TEST_P(SamplerCountsTest, FirstCyclePublishesEverySecondAsMeasured) {
    const CountsCase& c = GetParam();
    FakeSetInfoSegULong(SWAP, c.swapStart);
    FakeSetInfoSegULong(DISCARD, c.discardStart);
    SamplerState state = Started();
    fakeDos.onSleep = [&](ULONG) {
        FakeAddInfoSegULong(CLOCK, 1000);
        FakeSetInfoSegULong(SWAP, c.swapEnd);
        FakeSetInfoSegULong(DISCARD, c.discardEnd);
    };

    SamplerCycle(state);

    ExpectPublished(c.publishedSwap, c.publishedDiscard);
    EXPECT_EQ(exchange.measurementStatus.load(), c.status);
    // A cycle over the limit is a cycle like any other: the second counts and is published.
    EXPECT_EQ(exchange.elapsedSeconds.load(), 1);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SamplerCountsTest,
    ::testing::Values(
        CountsCase{"NoChange", 100, 100, 7, 7, 0, 0, 0},
        CountsCase{"SwapBelowLimit", 100, 100 + 64999, 7, 7, 64999, 0, 0},
        CountsCase{"SwapAtLimit", 100, 100 + 65000, 7, 9, 65000, 2, 65000},
        CountsCase{"DiscardBelowLimit", 5, 6, 100, 100 + 64999, 1, 64999, 0},
        CountsCase{"DiscardAtLimit", 5, 6, 100, 100 + 65000, 1, 65000, 65000},
        CountsCase{"DiscardAMillion", 5, 6, 100, 100 + 1000000, 1, 1000000, 65000},
        CountsCase{"SwapLargestStepForward", 0, 0x7FFFFFFF, 0, 0, 0x7FFFFFFF, 0, 65000},
        // Four thousand million forward and 294967296 back are the same 32 bits; no kernel
        // counts 2^31 pages in a second, so the sign tells, and a step back counts nothing.
        CountsCase{"SwapFourThousandMillionReadsAsAStepBack", 0, 4000000000u, 0, 0, 0, 0, 0},
        CountsCase{"SwapWrapsPast32Bits", 0xFFFFFFF0u, 0x10, 0, 3, 32, 3, 0},
        CountsCase{"DiscardWrapsPast32Bits", 0, 1, 0xFFFFFFF0u, 0x10, 1, 32, 0},
        CountsCase{"DiscardWrapsByAMillion", 0, 0, 0xFFFFFFFFu - 499999, 500000, 0, 1000000, 65000},
        CountsCase{"SwapBackwards", 1000, 990, 0, 0, 0, 0, 0},
        CountsCase{"DiscardFarBackwards", 0, 0, 200000, 100000, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct SecondsCase {
    ULONG clockDifference;
    USHORT elapsedBefore;
    USHORT elapsedAfter;
};

class SamplerSecondsTest : public SamplerTest, public ::testing::WithParamInterface<SecondsCase> {};

TEST_P(SamplerSecondsTest, RoundsTheClockDifferenceToWholeSeconds) {
    const SecondsCase& c = GetParam();
    exchange.elapsedSeconds = c.elapsedBefore;
    SamplerState state = Started();
    AdvanceEachSleep(c.clockDifference, 1, 1);

    SamplerCycle(state);

    EXPECT_EQ(exchange.elapsedSeconds.load(), c.elapsedAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplerSecondsTest,
                         ::testing::Values(SecondsCase{1000, 0, 1}, SecondsCase{1499, 0, 1},
                                           SecondsCase{1500, 0, 2}, SecondsCase{2600, 0, 3},
                                           SecondsCase{1000, 65535, 0},
                                           SecondsCase{3000, 65534, 1}),
                         [](const auto& info) {
                             return "Clock" + std::to_string(info.param.clockDifference) + "From" +
                                    std::to_string(info.param.elapsedBefore);
                         });

TEST_F(SamplerTest, ClockSurvivesItsOwnWrap) {
    FakeSetInfoSegULong(CLOCK, 0xFFFFFF00u);
    SamplerState state = Started();
    AdvanceEachSleep(1200, 0, 0);

    SamplerCycle(state);

    EXPECT_EQ(exchange.elapsedSeconds.load(), 1);
}

struct VersionCase {
    UCHAR version;
    USHORT swapOffset;
    USHORT discardOffset;
};

class SamplerVersionTest : public SamplerTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(SamplerVersionTest, VersionByteChoosesWhereTheCountersLie) {
    const VersionCase& c = GetParam();
    FakeSetInfoSegByte(INFOSEG_MINOR_VERSION, c.version);
    SamplerState state = Started();
    fakeDos.onSleep = [&](ULONG) {
        FakeAddInfoSegULong(CLOCK, 1000);
        FakeAddInfoSegULong(c.swapOffset, 5);
        FakeAddInfoSegULong(c.discardOffset, 9);
    };

    SamplerCycle(state);

    ExpectPublished(5, 9);
    EXPECT_EQ(exchange.measurementStatus.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SamplerVersionTest,
                         ::testing::Values(VersionCase{20, 74, 78}, VersionCase{0, 72, 76},
                                           VersionCase{19, 72, 76}, VersionCase{21, 72, 76},
                                           VersionCase{30, 72, 76}),
                         [](const auto& info) {
                             return "Version" + std::to_string(info.param.version);
                         });

// Seconds at or over the limit are published like any other; only the first of each run of
// them asks the window to report, whether or not the window has taken the last request yet.
TEST_F(SamplerTest, OneReportRequestPerRunOfSecondsOverTheLimit) {
    SamplerState state = Started();
    struct Second {
        ULONG swap;
        ULONG discard;
        USHORT status;  // what the window finds after the second, taking it back to 0
    };
    const Second seconds[] = {
        {5, 7, 0},      {3, 70000, 65000},  {80000, 2, 0}, {65000, 0, 0},
        {10, 64999, 0}, {0, 750000, 65000}, {70000, 0, 0},
    };
    ULONG elapsed = 0;
    for (const Second& second : seconds) {
        AdvanceEachSleep(1000, second.swap, second.discard);
        SamplerCycle(state);
        ExpectPublished(second.swap, second.discard);
        EXPECT_EQ(exchange.measurementStatus.exchange(0), second.status)
            << "after " << second.swap << " / " << second.discard;
        EXPECT_EQ(exchange.elapsedSeconds.load(), ++elapsed);
    }

    // A request the window has not taken yet is not repeated within the run.
    AdvanceEachSleep(1000, 5, 5);
    SamplerCycle(state);
    AdvanceEachSleep(1000, 90000, 5);
    SamplerCycle(state);
    AdvanceEachSleep(1000, 90000, 5);
    SamplerCycle(state);
    EXPECT_EQ(exchange.measurementStatus.exchange(0), 65000);
    AdvanceEachSleep(1000, 90000, 5);
    SamplerCycle(state);
    EXPECT_EQ(exchange.measurementStatus.load(), 0);
}

// The system moves the counters and the clock while the cycle runs: here every counter read
// bumps the counter just read and lets 300 ms pass, so a baseline or clock base kept from an
// earlier read, rather than read afresh at the end of the cycle, shows up in the next cycle.
TEST_F(SamplerTest, BaselinesAndClockAreReadAfreshAtTheEndOfEachCycle) {
    fakeDos.onReadULong = [](USHORT offset) {
        if (offset != CLOCK) {
            FakeAddInfoSegULong(offset, 1);
            FakeAddInfoSegULong(CLOCK, 300);
        }
    };
    SamplerState state = Started();
    AdvanceEachSleep(1000, 100, 200);

    SamplerCycle(state);
    ExpectPublished(101, 201);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 1);
    SamplerCycle(state);
    ExpectPublished(101, 201);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 2);
}

TEST_F(SamplerTest, ThreadRunsCyclesUntilStopIsFoundSet) {
    AdvanceEachSleep(1000, 4, 6);
    fakeDos.onSleep = [inner = fakeDos.onSleep](ULONG ms) {
        inner(ms);
        if (fakeDos.sleeps == 3) {
            exchange.samplerStop = 1;
        }
    };

    SamplerThread();

    // The stop arrived during the third sleep: that cycle completes, no fourth sleep follows.
    EXPECT_EQ(fakeDos.sleeps.load(), 3);
    std::vector<std::string> sleepsOnly(3, "DosSleep");
    EXPECT_EQ(fakeLog.Ops(), sleepsOnly);
    EXPECT_EQ(fakeLog.calls[0].args, std::vector<LONG>{1000});
    ExpectPublished(4, 6);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 3);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
}

TEST_F(SamplerTest, StopSetBeforeStartRunsNoCycle) {
    exchange.samplerStop = 1;

    SamplerThread();

    EXPECT_EQ(fakeDos.sleeps.load(), 0);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 1);
}

// The counters that cannot be read, at start or at any read of a cycle, are tried again each
// cycle; the first good read only takes baselines, so the gap adds no seconds and no spike.
class SamplerFailedReadTest : public SamplerTest, public ::testing::WithParamInterface<int> {};

TEST_P(SamplerFailedReadTest, LostCountersAreRetriedAndTheGapIsNotMeasured) {
    // Counter reads are numbered from the start: two at start, then two for the cycle's counts
    // and two for the next baselines.
    const int failingRead = GetParam();
    int counterReads = 0;
    fakeDos.onReadULong = [&](USHORT offset) {
        if (offset != CLOCK && ++counterReads == failingRead - 1) {
            fakeDos.counterReadFails = true;
        }
    };
    fakeDos.counterReadFails = failingRead == 1;
    fakeDos.infoSegFails = failingRead == 1;
    SamplerState state{};
    EXPECT_EQ(SamplerStart(state), failingRead > 2);
    AdvanceEachSleep(1000, 7, 9);
    if (failingRead > 2) {
        SamplerCycle(state);
    }
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 1);
    ExpectPublished(0, 0);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 0);

    // Still gone: a second cycle tries again and changes nothing; the window's mark that it
    // has told the user stays.
    exchange.countersUnavailable = COUNTERS_UNAVAILABLE_REPORTED;
    SamplerCycle(state);
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE_REPORTED);

    // Back after a jump of a million: that cycle takes baselines, the next one measures.
    fakeDos.onReadULong = nullptr;
    fakeDos.counterReadFails = false;
    FakeAddInfoSegULong(SWAP, 1000000);
    SamplerCycle(state);
    EXPECT_EQ(exchange.countersUnavailable.load(), COUNTERS_UNAVAILABLE_REPORTED);
    ExpectPublished(0, 0);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 0);
    EXPECT_EQ(exchange.measurementStatus.load(), 0);

    SamplerCycle(state);
    ExpectPublished(7, 9);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 1);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
    EXPECT_EQ(exchange.awaitingFirstSample.load(), 0);
    EXPECT_EQ(exchange.measurementStatus.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Reads, SamplerFailedReadTest, ::testing::Range(1, 7));

TEST_F(SamplerTest, EachOutageIsFlaggedOnceAndTheThreadKeepsRunning) {
    AdvanceEachSleep(1000, 4, 6);
    // Gone for the cycles after sleeps 3 and 4, and again after sleep 8.
    fakeDos.onSleep = [inner = fakeDos.onSleep](ULONG ms) {
        inner(ms);
        const int sleep = fakeDos.sleeps;
        fakeDos.counterReadFails = sleep == 3 || sleep == 4 || sleep == 8;
        if (sleep == 4 || sleep == 8) {
            EXPECT_EQ(exchange.countersUnavailable.exchange(COUNTERS_UNAVAILABLE_REPORTED),
                      sleep == 4 ? COUNTERS_UNAVAILABLE : 0);
        }
        if (sleep == 7) {
            EXPECT_EQ(exchange.countersUnavailable.load(), 0);
        }
        if (sleep == 10) {
            exchange.samplerStop = 1;
        }
    };

    SamplerThread();

    // Measured: the cycles after sleeps 1, 2, 6, 7 and 10 (5 and 9 took baselines).
    EXPECT_EQ(fakeDos.sleeps.load(), 10);
    EXPECT_EQ(exchange.elapsedSeconds.load(), 5);
    EXPECT_EQ(exchange.countersUnavailable.load(), 0);
    ExpectPublished(4, 6);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The information segments on Linux: this machine's clock, time of day, zone and process id.
#include "platform/linux/info_segment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/doscalls.h"

namespace {

TEST(InfoSegTest, TheClockTimeOfDayAndProcessIdCanBeRead) {
    SEL global = 0;
    SEL local = 0;
    ASSERT_EQ(DosGetInfoSeg(&global, &local), 0);
    EXPECT_EQ(DosReadInfoSegUShort(local, INFOSEG_LOCAL_PID), USHORT(getpid()));
    ULONG now = 0;
    DosReadInfoSegULong(global, INFOSEG_TIME_SECONDS, &now);
    EXPECT_NEAR(double(now), double(std::time(nullptr)), 2.0);

    ULONG before = 0;
    ULONG after = 0;
    DosReadInfoSegULong(global, INFOSEG_MSEC_CLOCK, &before);
    DosSleep(20);
    DosReadInfoSegULong(global, INFOSEG_MSEC_CLOCK, &after);
    EXPECT_GE(after - before, 20u);
    EXPECT_LT(after - before, 10000u);
}

// The local offset follows summer time to the second it changes, though it is looked up only
// once per quarter hour. Berlin went to summer time at 2026-03-29 01:00:00 UTC.
TEST(InfoSegZoneTest, OffsetFollowsSummerTimeAtItsChange) {
    const char* before = std::getenv("TZ");
    const std::string saved = before != nullptr ? before : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    ResetInfoSeg();
    constexpr time_t change = 1774746000;
    struct Case {
        time_t utc;
        SHORT minutesWest;
    };
    // In this order: a later moment of a quarter first, then an earlier one of the same
    // quarter, across the change and back.
    const Case cases[] = {
        {change - 1, -60},    {change - 15 * 60, -60}, {change, -120},
        {change + 899, -120}, {change - 1, -60},       {change + 24 * 3600, -120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoSegMinutesWestAt(c.utc), c.minutesWest) << c.utc;
    }
    if (before != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    ResetInfoSeg();
}

}  // namespace

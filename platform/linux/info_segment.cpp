// SPDX-License-Identifier: MIT
#include "platform/linux/info_segment.h"

#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <mutex>

#include "platform/doscalls.h"

namespace {

inline constexpr SEL GLOBAL_SEG = 1;
inline constexpr SEL LOCAL_SEG = 2;
// Zones change their offset only at whole quarter hours of UTC (offsets and the local times
// of their changes are whole quarter hours), so an offset holds for the rest of its quarter.
inline constexpr time_t OFFSET_QUARTER_SECONDS = 15 * 60;

struct InfoSegState {
    std::mutex lock;
    // The local offset and the quarter hour it was found in; -1: none yet. The C library looks
    // at /etc/localtime on every conversion, which an interval should not pay for.
    time_t offsetQuarter = -1;
    SHORT minutesWest = 0;
};

InfoSegState infoSeg;

ULONG MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ULONG(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

}  // namespace

SHORT InfoSegMinutesWestAt(time_t utc) {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    const time_t quarter = utc / OFFSET_QUARTER_SECONDS;
    if (quarter != infoSeg.offsetQuarter) {
        tm local{};
        infoSeg.minutesWest =
            localtime_r(&utc, &local) != nullptr ? SHORT(-local.tm_gmtoff / 60) : SHORT(0);
        infoSeg.offsetQuarter = quarter;
    }
    return infoSeg.minutesWest;
}

void ResetInfoSeg() {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    infoSeg.offsetQuarter = -1;
    infoSeg.minutesWest = 0;
}

USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg) {
    *globalSeg = GLOBAL_SEG;
    *localSeg = LOCAL_SEG;
    return 0;
}

USHORT DosReadInfoSegULong(SEL seg, USHORT offset, ULONG* value) {
    *value = 0;
    if (seg == GLOBAL_SEG && offset == INFOSEG_MSEC_CLOCK) {
        *value = MonotonicMilliseconds();
    } else if (seg == GLOBAL_SEG && offset == INFOSEG_TIME_SECONDS) {
        *value = ULONG(std::time(nullptr));
    }
    return 0;
}

USHORT DosReadInfoSegUShort(SEL seg, USHORT offset) {
    if (seg == GLOBAL_SEG && offset == INFOSEG_TIMEZONE) {
        return USHORT(InfoSegMinutesWestAt(std::time(nullptr)));
    }
    return seg == LOCAL_SEG && offset == INFOSEG_LOCAL_PID ? USHORT(getpid()) : 0;
}

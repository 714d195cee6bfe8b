#include "platform/linux/info_segment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/doscalls.h"
#include "platform/linux/vmstat.h"

namespace {

inline constexpr SEL GLOBAL_SEG = 1;
inline constexpr SEL LOCAL_SEG = 2;
// The counters are served at 72 and 76; the sampler looks for them there for any minor version
// but 20, so the layer reports one that is not 20.
inline constexpr UCHAR MINOR_VERSION = 30;
inline constexpr USHORT UNAVAILABLE = 1;
// The counters are a snapshot, as the old segment was one the kernel refreshed at its clock
// tick: reads within one such tick share a file read, so a sampler cycle costs one.
inline constexpr int64_t SNAPSHOT_NANOSECONDS = 32 * 1000000;
// Stands for errno when the path names something other than a regular file.
inline constexpr int NOT_REGULAR = -1;
// Zones change their offset only at whole quarter hours of UTC (offsets and the local times
// of their changes are whole quarter hours), so an offset holds for the rest of its quarter.
inline constexpr time_t OFFSET_QUARTER_SECONDS = 15 * 60;

struct InfoSegState {
    std::mutex lock;
    std::string path = "/proc/vmstat";
    // Kept open between reads; -1 until the first read and after a failed one, so the next
    // read opens the file again and an outage ends when the file is back.
    int fd = -1;
    // The snapshot: both counters as the last good read found them, and when it was taken.
    bool fresh = false;
    int64_t takenAt = 0;
    ULONG swap = 0;
    ULONG discard = 0;
    InfoSegReadCounts counts{};
    // Why the last read failed; empty after a good one.
    char error[256] = "";
    // The local offset and the quarter hour it was found in; -1: none yet. The C library looks
    // at /etc/localtime on every conversion, which a tick should not pay for.
    time_t offsetQuarter = -1;
    SHORT minutesWest = 0;
    // /proc/vmstat is a few kilobytes on current kernels.
    char buffer[16384];
};

InfoSegState infoSeg;

void RecordError(const char* format, const char* detail) {
    std::snprintf(infoSeg.error, sizeof infoSeg.error, format, infoSeg.path.c_str(), detail);
}

void RecordReadError(int error) {
    char text[128];
    const char* reason = error == EFBIG         ? "it is larger than the read buffer"
                         : error == NOT_REGULAR ? "it is not a regular file"
                                                : strerror_r(error, text, sizeof text);
    RecordError("Cannot read %s: %s", reason);
}

// A FIFO or a device in the file's place could hold open() or read() for good, so the open
// never waits and only a regular file is read.
int OpenRegularFile(const char* path, int* error) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = S_ISREG(status.st_mode) ? errno : NOT_REGULAR;
        close(fd);
        return -1;
    }
    return fd;
}

struct CounterSource {
    bool (*parse)(std::string_view, ULONG*);
    const char* name;  // as the user is told it is missing
};

inline constexpr CounterSource SWAP_SOURCE{ParseSwapCounter, "pswpout"};
inline constexpr CounterSource DISCARD_SOURCE{ParseDiscardCounter, "pgsteal_file"};

bool ParseCounter(std::string_view text, const CounterSource& source, ULONG* value) {
    if (!source.parse(text, value)) {
        RecordError("%s has no %s counter", source.name);
        return false;
    }
    return true;
}

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads the file afresh, opening it first if need be, and takes both counters from the same
// text; false, with the reason recorded and the file closed, if it cannot.
bool ReadCounters() {
    infoSeg.counts.fileReads++;
    int error = 0;
    if (infoSeg.fd < 0) {
        infoSeg.fd = OpenRegularFile(infoSeg.path.c_str(), &error);
    }
    std::string_view text;
    if (infoSeg.fd >= 0) {
        error = ReadVmstat(infoSeg.fd, infoSeg.buffer, sizeof infoSeg.buffer, &text,
                           &infoSeg.counts.preads);
    }
    bool read = error == 0;
    if (!read) {
        RecordReadError(error);
    } else {
        read = ParseCounter(text, SWAP_SOURCE, &infoSeg.swap) &&
               ParseCounter(text, DISCARD_SOURCE, &infoSeg.discard);
    }
    if (!read) {
        if (infoSeg.fd >= 0) {
            close(infoSeg.fd);
        }
        infoSeg.fd = -1;
        infoSeg.fresh = false;
        return false;
    }
    infoSeg.error[0] = '\0';
    infoSeg.fresh = true;
    infoSeg.takenAt = MonotonicNanoseconds();
    return true;
}

// A failed read leaves no snapshot, so every read after it tries the file again.
bool ReadSnapshot() {
    return (infoSeg.fresh && MonotonicNanoseconds() - infoSeg.takenAt < SNAPSHOT_NANOSECONDS) ||
           ReadCounters();
}

ULONG MonotonicMilliseconds() {
    return ULONG(uint64_t(MonotonicNanoseconds()) / 1000000);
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

void ResetInfoSeg(const char* vmstatPath) {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    if (infoSeg.fd >= 0) {
        close(infoSeg.fd);
    }
    infoSeg.path = vmstatPath;
    infoSeg.fd = -1;
    infoSeg.fresh = false;
    infoSeg.swap = 0;
    infoSeg.discard = 0;
    infoSeg.counts = InfoSegReadCounts{};
    infoSeg.error[0] = '\0';
    infoSeg.offsetQuarter = -1;
    infoSeg.minutesWest = 0;
}

void ExpireInfoSegSnapshot() {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    infoSeg.fresh = false;
}

InfoSegReadCounts InfoSegReads() {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    return infoSeg.counts;
}

USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg) {
    *globalSeg = GLOBAL_SEG;
    *localSeg = LOCAL_SEG;
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    return ReadCounters() ? 0 : UNAVAILABLE;
}

USHORT DosReadInfoSegULong(SEL seg, USHORT offset, ULONG* value) {
    *value = 0;
    if (seg != GLOBAL_SEG) {
        return 0;
    }
    if (offset == INFOSEG_MSEC_CLOCK) {
        *value = MonotonicMilliseconds();
        return 0;
    }
    if (offset == INFOSEG_TIME_SECONDS) {
        *value = ULONG(std::time(nullptr));
        return 0;
    }
    if (offset != INFOSEG_SWAP_COUNTER && offset != INFOSEG_DISCARD_COUNTER) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    if (!ReadSnapshot()) {
        return UNAVAILABLE;
    }
    *value = offset == INFOSEG_SWAP_COUNTER ? infoSeg.swap : infoSeg.discard;
    return 0;
}

UCHAR DosReadInfoSegByte(SEL seg, USHORT offset) {
    return seg == GLOBAL_SEG && offset == INFOSEG_MINOR_VERSION ? MINOR_VERSION : 0;
}

USHORT DosReadInfoSegUShort(SEL seg, USHORT offset) {
    if (seg == GLOBAL_SEG && offset == INFOSEG_TIMEZONE) {
        return USHORT(InfoSegMinutesWestAt(std::time(nullptr)));
    }
    return seg == LOCAL_SEG && offset == INFOSEG_LOCAL_PID ? USHORT(getpid()) : 0;
}

void DosQueryInfoSegError(char* text, ULONG size) {
    if (size == 0) {
        return;
    }
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    std::snprintf(text, size, "%s", infoSeg.error);
}

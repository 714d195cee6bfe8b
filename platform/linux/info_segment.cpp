#include "platform/linux/info_segment.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

struct InfoSegState {
    std::mutex lock;
    std::string path = "/proc/vmstat";
    bool opened = false;
    int fd = -1;
    USHORT result = 0;
    // Written once, at the first failure, so a pointer handed out stays valid and unchanged.
    char error[256] = "";
    // /proc/vmstat is a few kilobytes on current kernels.
    char buffer[16384];
};

InfoSegState infoSeg;

void RecordError(const char* format, const char* detail) {
    if (infoSeg.error[0] == '\0') {
        std::snprintf(infoSeg.error, sizeof infoSeg.error, format, infoSeg.path.c_str(), detail);
    }
}

void RecordReadError(int error) {
    char text[128];
    const char* reason =
        error == EFBIG ? "it is larger than the read buffer" : strerror_r(error, text, sizeof text);
    RecordError("Cannot read %s: %s", reason);
}

struct CounterSource {
    bool (*parse)(std::string_view, ULONG*);
    const char* name;  // as the user is told it is missing
};

inline constexpr CounterSource SWAP_SOURCE{ParseSwapCounter, "pswpout"};
inline constexpr CounterSource DISCARD_SOURCE{ParseDiscardCounter, "pgsteal_file"};

// Reads the file afresh and gives one counter; false, with the reason recorded, if it cannot.
bool ReadCounter(const CounterSource& source, ULONG* value) {
    std::string_view text;
    int error = ReadVmstat(infoSeg.fd, infoSeg.buffer, sizeof infoSeg.buffer, &text);
    if (error != 0) {
        RecordReadError(error);
        return false;
    }
    if (!source.parse(text, value)) {
        RecordError("%s has no %s counter", source.name);
        return false;
    }
    return true;
}

// Opens the file once, for the life of the process, and checks that both counters are in it.
USHORT OpenCounters() {
    if (infoSeg.opened) {
        return infoSeg.result;
    }
    infoSeg.opened = true;
    infoSeg.fd = open(infoSeg.path.c_str(), O_RDONLY | O_CLOEXEC);
    ULONG value = 0;
    if (infoSeg.fd < 0) {
        RecordReadError(errno);
        infoSeg.result = UNAVAILABLE;
    } else if (!ReadCounter(SWAP_SOURCE, &value) || !ReadCounter(DISCARD_SOURCE, &value)) {
        infoSeg.result = UNAVAILABLE;
    }
    return infoSeg.result;
}

ULONG MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return ULONG(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

}  // namespace

void ResetInfoSeg(const char* vmstatPath) {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    if (infoSeg.fd >= 0) {
        close(infoSeg.fd);
    }
    infoSeg.path = vmstatPath;
    infoSeg.opened = false;
    infoSeg.fd = -1;
    infoSeg.result = 0;
    infoSeg.error[0] = '\0';
}

USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg) {
    *globalSeg = GLOBAL_SEG;
    *localSeg = LOCAL_SEG;
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    return OpenCounters();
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
    if (offset != INFOSEG_SWAP_COUNTER && offset != INFOSEG_DISCARD_COUNTER) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    if (OpenCounters() != 0) {
        return UNAVAILABLE;
    }
    return ReadCounter(offset == INFOSEG_SWAP_COUNTER ? SWAP_SOURCE : DISCARD_SOURCE, value)
               ? 0
               : UNAVAILABLE;
}

UCHAR DosReadInfoSegByte(SEL seg, USHORT offset) {
    return seg == GLOBAL_SEG && offset == INFOSEG_MINOR_VERSION ? MINOR_VERSION : 0;
}

USHORT DosReadInfoSegUShort(SEL seg, USHORT offset) {
    return seg == LOCAL_SEG && offset == INFOSEG_LOCAL_PID ? USHORT(getpid()) : 0;
}

const char* DosQueryInfoSegError() {
    std::lock_guard<std::mutex> hold(infoSeg.lock);
    return infoSeg.error;
}

// SPDX-License-Identifier: MIT
// This machine's counter source: /proc/vmstat and /proc/pressure/memory, each kept open and read
// in one pass a cycle.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/linux/counter_files.h"
#include "platform/linux/pressure.h"
#include "platform/linux/vmstat.h"

namespace {

inline constexpr size_t MAX_SOURCES = 4;
// Stand-ins of one counter at most.
inline constexpr size_t MAX_STAND_INS = 4;
inline constexpr size_t NAME_SIZE = 32;
inline constexpr size_t REASON_SIZE = 256;
inline constexpr size_t PATH_SIZE = 256;
inline constexpr const char* VMSTAT_PATH = "/proc/vmstat";
inline constexpr const char* PRESSURE_PATH = "/proc/pressure/memory";
// Stands for errno when the path names something other than a regular file.
inline constexpr int NOT_REGULAR = -1;
inline constexpr USHORT SOURCE_REFUSED = 1;
inline constexpr USHORT NOT_READ = 2;
inline constexpr USHORT NO_PAGE_SIZE = 3;

enum class Kind { Vmstat, PressureSome, PressureFull };

// One of the files a source reads: kept open between reads; -1 until the first read and after a
// failed one, so the next read opens the path again and an outage ends when the file is back.
struct CounterFile {
    char path[PATH_SIZE] = "";
    int fd = -1;
    FileReadCounts reads{};
};

struct Source {
    bool open = false;
    // The names and stand-ins as asked, so the caller's strings need not outlive the open.
    char names[MAX_COUNTERS][NAME_SIZE] = {};
    char standIns[MAX_COUNTERS][MAX_STAND_INS][NAME_SIZE] = {};
    const char* standInNames[MAX_COUNTERS][MAX_STAND_INS] = {};
    Kind kinds[MAX_COUNTERS] = {};
    ULONG count = 0;
    // The /proc/vmstat counters, for the walk over its text, and where each goes in the read.
    CounterDescription vmstatDescriptions[MAX_COUNTERS] = {};
    ULONG vmstatIndex[MAX_COUNTERS] = {};
    ULONG vmstatCount = 0;
    bool wantsPressure = false;
    // The kernel has no pressure file (built without it, or booted with psi=0): not looked for
    // again.
    bool pressureAbsent = false;
    CounterFile vmstat;
    CounterFile pressure;
    char error[REASON_SIZE] = "";
    char missing[MAX_COUNTERS][REASON_SIZE] = {};
    // /proc/vmstat is a few kilobytes on current kernels, the pressure file a hundred bytes.
    char buffer[16384];
    char pressureBuffer[512];
    // The /proc/vmstat counters of the last walk over its text, and whether that walk found them
    // all, ending the read.
    COUNTERVALUE values[MAX_COUNTERS];
    bool valuesHeld = false;
};

std::array<Source, MAX_SOURCES> sources;
char vmstatPath[PATH_SIZE] = "";
char pressurePath[PATH_SIZE] = "";

Source* SourceOf(ULONG slot) {
    return slot < MAX_SOURCES && sources[slot].open ? &sources[slot] : nullptr;
}

// Cut to size - 1 characters.
void Copy(char* into, ULONG size, const char* text) {
    if (size == 0) {
        return;
    }
    const size_t length = std::min(std::strlen(text), size_t(size - 1));
    std::memcpy(into, text, length);
    into[length] = '\0';
}

// Lower-case letters, digits and '_', shorter than NAME_SIZE.
bool IsVmstatName(const char* name) {
    const size_t length = name != nullptr ? strnlen(name, NAME_SIZE) : 0;
    if (length == 0 || length >= NAME_SIZE) {
        return false;
    }
    return std::all_of(name, name + length, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Any counter /proc/vmstat may hold is asked for by its own name; one this kernel lacks is
// missing at each read, with its reason. The stall is asked for by its unit.
bool KindOf(const CounterDescription& description, Kind* kind) {
    if (description.unit == CounterUnit::STALL_MICROSECONDS) {
        const bool some =
            description.name != nullptr && std::strcmp(description.name, COUNTER_MEMORY_SOME) == 0;
        const bool full =
            description.name != nullptr && std::strcmp(description.name, COUNTER_MEMORY_FULL) == 0;
        *kind = some ? Kind::PressureSome : Kind::PressureFull;
        return some || full;
    }
    *kind = Kind::Vmstat;
    if (!IsVmstatName(description.name) || description.standInCount > MAX_STAND_INS ||
        (description.standInCount > 0 && description.standIns == nullptr)) {
        return false;
    }
    for (ULONG s = 0; s < description.standInCount; ++s) {
        if (!IsVmstatName(description.standIns[s])) {
            return false;
        }
    }
    return true;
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

void CloseFile(CounterFile& file) {
    if (file.fd >= 0) {
        close(file.fd);
    }
    file.fd = -1;
}

// The file's whole text, opening it first if need be; 0, or an errno value with the file closed.
int ReadFile(CounterFile& file, char* buffer, size_t size, std::string_view* text,
             const ReadEnough& enough) {
    int error = 0;
    if (file.fd < 0) {
        file.fd = OpenRegularFile(file.path, &error);
    }
    if (file.fd >= 0) {
        error = ReadVmstat(file.fd, buffer, size, text, &file.reads, &enough);
    }
    if (error != 0) {
        CloseFile(file);
    }
    return error;
}

void SayCannotRead(char* into, const char* path, int error) {
    char text[128];
    const char* reason = error == EFBIG         ? "it is larger than the read buffer"
                         : error == NOT_REGULAR ? "it is not a regular file"
                                                : strerror_r(error, text, sizeof text);
    char sentence[2 * REASON_SIZE];
    std::snprintf(sentence, sizeof sentence, "Cannot read %s: %s", path, reason);
    Copy(into, REASON_SIZE, sentence);
}

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The counters wanted of /proc/vmstat are all there, each as itself: the rest of the
// text need not be made. Each walk leaves its values in the source's.
bool VmstatHolds(std::string_view lines, void* context) {
    Source& source = *static_cast<Source*>(context);
    ParseVmstatCounters(lines, source.vmstatDescriptions, source.vmstatCount, source.values);
    for (ULONG v = 0; v < source.vmstatCount; ++v) {
        if (source.values[v].state != COUNTER_PRESENT || source.values[v].origin != 0) {
            return false;
        }
    }
    source.valuesHeld = true;
    return true;
}

bool PressureHolds(std::string_view lines, void* context) {
    const Source& source = *static_cast<const Source*>(context);
    uint64_t total = 0;
    for (ULONG i = 0; i < source.count; ++i) {
        const Kind kind = source.kinds[i];
        if (kind != Kind::Vmstat &&
            !FindPressureTotal(lines, kind == Kind::PressureSome ? "some" : "full", &total)) {
            return false;
        }
    }
    return true;
}

// The stall counters, each present or missing with its reason. A file that is not there stays
// missing: the kernel does not gain pressure information while it runs.
void ReadPressure(Source& source, COUNTERREAD* read) {
    std::string_view text;
    char cannot[REASON_SIZE] = "";
    int error = 0;
    if (source.pressureAbsent) {
        error = ENOENT;
    } else {
        error = ReadFile(source.pressure, source.pressureBuffer, sizeof source.pressureBuffer,
                         &text, ReadEnough{PressureHolds, &source});
        source.pressureAbsent = error == ENOENT || error == EOPNOTSUPP;
    }
    if (error != 0) {
        SayCannotRead(cannot, source.pressure.path, error);
    }
    for (ULONG i = 0; i < source.count; ++i) {
        if (source.kinds[i] == Kind::Vmstat) {
            continue;
        }
        const char* line = source.kinds[i] == Kind::PressureSome ? "some" : "full";
        uint64_t total = 0;
        if (error == 0 && FindPressureTotal(text, line, &total)) {
            read->counters[i] = COUNTERVALUE{total, COUNTER_PRESENT, 0};
            source.missing[i][0] = '\0';
            continue;
        }
        read->counters[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        if (error != 0) {
            Copy(source.missing[i], REASON_SIZE, cannot);
        } else {
            char sentence[2 * REASON_SIZE];
            std::snprintf(sentence, sizeof sentence, "%s has no %s line", source.pressure.path,
                          line);
            Copy(source.missing[i], REASON_SIZE, sentence);
        }
    }
}

USHORT ReadLocal(ULONG slot, COUNTERREAD* read) {
    Source* found = SourceOf(slot);
    if (found == nullptr) {
        return SOURCE_REFUSED;
    }
    Source& source = *found;
    std::string_view text;
    source.valuesHeld = false;
    const int error = ReadFile(source.vmstat, source.buffer, sizeof source.buffer, &text,
                               ReadEnough{VmstatHolds, &source});
    if (error != 0) {
        SayCannotRead(source.error, source.vmstat.path, error);
        return NOT_READ;
    }
    read->monotonicNs = MonotonicNanoseconds();
    // Read to its end, the whole text is walked once more: what it lacks is missing, and the
    // stand-ins count where a counter is not there.
    if (!source.valuesHeld) {
        ParseVmstatCounters(text, source.vmstatDescriptions, source.vmstatCount, source.values);
    }
    const COUNTERVALUE* values = source.values;
    bool anyPresent = source.vmstatCount == 0;
    for (ULONG v = 0; v < source.vmstatCount; ++v) {
        const ULONG i = source.vmstatIndex[v];
        read->counters[i] = values[v];
        if (values[v].state == COUNTER_MISSING) {
            char sentence[2 * REASON_SIZE];
            std::snprintf(sentence, sizeof sentence, "%s has no %s counter", source.vmstat.path,
                          source.names[i]);
            Copy(source.missing[i], REASON_SIZE, sentence);
        } else {
            source.missing[i][0] = '\0';
            anyPresent = true;
        }
    }
    // A text with none of the counters is no counter file (a stand-in left empty, a file bound
    // over it and gone): the next read opens the path afresh.
    if (!anyPresent) {
        Copy(source.error, sizeof source.error, source.missing[source.vmstatIndex[0]]);
        CloseFile(source.vmstat);
        return NOT_READ;
    }
    if (source.wantsPressure) {
        ReadPressure(source, read);
    }
    source.error[0] = '\0';
    return 0;
}

USHORT Refuse(char* reason, ULONG size, const char* format, const char* detail) {
    char sentence[2 * REASON_SIZE];
    std::snprintf(sentence, sizeof sentence, format, detail);
    Copy(reason, size, sentence);
    return SOURCE_REFUSED;
}

USHORT OpenLocal(const char*, const CounterDescription* descriptions, ULONG count, ULONG* slot,
                 char* reason, ULONG size) {
    if (count > MAX_COUNTERS) {
        return Refuse(reason, size, "%s", "Too many counters asked of one source");
    }
    Kind kinds[MAX_COUNTERS];
    for (ULONG i = 0; i < count; ++i) {
        if (!KindOf(descriptions[i], &kinds[i])) {
            return Refuse(reason, size, "No counter is called %s",
                          descriptions[i].name != nullptr ? descriptions[i].name : "");
        }
    }
    for (size_t free = 0; free < MAX_SOURCES; ++free) {
        Source& source = sources[free];
        if (source.open) {
            continue;
        }
        source = Source{};
        source.open = true;
        Copy(source.vmstat.path, PATH_SIZE, vmstatPath[0] != '\0' ? vmstatPath : VMSTAT_PATH);
        Copy(source.pressure.path, PATH_SIZE,
             pressurePath[0] != '\0' ? pressurePath : PRESSURE_PATH);
        source.count = count;
        for (ULONG i = 0; i < count; ++i) {
            Copy(source.names[i], NAME_SIZE, descriptions[i].name);
            source.kinds[i] = kinds[i];
            if (kinds[i] != Kind::Vmstat) {
                source.wantsPressure = true;
                continue;
            }
            for (ULONG s = 0; s < descriptions[i].standInCount; ++s) {
                Copy(source.standIns[i][s], NAME_SIZE, descriptions[i].standIns[s]);
                source.standInNames[i][s] = source.standIns[i][s];
            }
            source.vmstatDescriptions[source.vmstatCount] =
                CounterDescription{source.names[i],
                                   "",
                                   "",
                                   CounterUnit::PAGES,
                                   source.standInNames[i],
                                   descriptions[i].standInCount};
            source.vmstatIndex[source.vmstatCount++] = i;
        }
        Copy(reason, size, "");
        *slot = ULONG(free);
        return 0;
    }
    return Refuse(reason, size, "%s", "Too many counter sources are open");
}

void LocalError(ULONG slot, char* text, ULONG size) {
    const Source* source = SourceOf(slot);
    Copy(text, size, source != nullptr ? source->error : "");
}

void LocalMissing(ULONG slot, ULONG index, char* text, ULONG size) {
    const Source* source = SourceOf(slot);
    Copy(text, size, source != nullptr && index < source->count ? source->missing[index] : "");
}

void LocalName(ULONG, char* text, ULONG size) {
    Copy(text, size, "");
}

USHORT LocalPageSize(ULONG slot, ULONG* bytes) {
    *bytes = 0;
    if (SourceOf(slot) == nullptr) {
        return SOURCE_REFUSED;
    }
    const long page = sysconf(_SC_PAGESIZE);
    if (page <= 0) {
        return NO_PAGE_SIZE;
    }
    *bytes = ULONG(page);
    return 0;
}

USHORT LocalClose(ULONG slot) {
    Source* source = SourceOf(slot);
    if (source == nullptr) {
        return SOURCE_REFUSED;
    }
    CloseFile(source->vmstat);
    CloseFile(source->pressure);
    source->open = false;
    return 0;
}

}  // namespace

const CounterSource LocalCounterSource = {
    OpenLocal, ReadLocal, LocalError, LocalMissing, LocalName, LocalPageSize, LocalClose,
};

void SetCounterFiles(const char* vmstat, const char* pressure) {
    Copy(vmstatPath, sizeof vmstatPath, vmstat != nullptr ? vmstat : "");
    Copy(pressurePath, sizeof pressurePath, pressure != nullptr ? pressure : "");
}

FileReadCounts CounterFileReads(CounterHandle handle) {
    const Source* source = handle.source == &LocalCounterSource ? SourceOf(handle.slot) : nullptr;
    return source != nullptr ? source->vmstat.reads : FileReadCounts{};
}

void ResetLocalCounters() {
    for (Source& source : sources) {
        if (source.open) {
            CloseFile(source.vmstat);
            CloseFile(source.pressure);
        }
        source.open = false;
    }
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/counters.h"
#include "platform/linux/counter_files.h"
#include "platform/linux/vmstat.h"

namespace {

inline constexpr size_t MAX_SOURCES = 4;
inline constexpr size_t NAME_SIZE = 32;
inline constexpr size_t REASON_SIZE = 256;
inline constexpr const char* VMSTAT_PATH = "/proc/vmstat";
// Stands for errno when the path names something other than a regular file.
inline constexpr int NOT_REGULAR = -1;
inline constexpr USHORT SOURCE_REFUSED = 1;
inline constexpr USHORT NOT_READ = 2;

struct Source {
    bool open = false;
    char path[256] = "";
    // The names as asked, so the caller's strings need not outlive the open.
    char names[MAX_COUNTERS][NAME_SIZE] = {};
    const char* namePointers[MAX_COUNTERS] = {};
    ULONG count = 0;
    // Kept open between reads; -1 until the first read and after a failed one, so the next read
    // opens the file again and an outage ends when the file is back.
    int fd = -1;
    FileReadCounts reads{};
    char error[REASON_SIZE] = "";
    char missing[MAX_COUNTERS][REASON_SIZE] = {};
    // /proc/vmstat is a few kilobytes on current kernels.
    char buffer[16384];
};

std::array<Source, MAX_SOURCES> sources;
char vmstatPath[256] = "";
// Why the last open was refused; the handle 0 answers it.
char openError[REASON_SIZE] = "";

Source* SourceOf(HCOUNTERS handle) {
    return handle >= 1 && handle <= MAX_SOURCES && sources[handle - 1].open ? &sources[handle - 1]
                                                                            : nullptr;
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

bool KnownCounter(const char* name) {
    for (const char* known : {COUNTER_PSWPOUT, COUNTER_PSWPIN, COUNTER_PGSTEAL_FILE}) {
        if (std::strcmp(name, known) == 0) {
            return true;
        }
    }
    return false;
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

void RecordReadError(Source& source, int error) {
    char text[128];
    const char* reason = error == EFBIG         ? "it is larger than the read buffer"
                         : error == NOT_REGULAR ? "it is not a regular file"
                                                : strerror_r(error, text, sizeof text);
    char sentence[2 * REASON_SIZE];
    std::snprintf(sentence, sizeof sentence, "Cannot read %s: %s", source.path, reason);
    Copy(source.error, sizeof source.error, sentence);
}

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

USHORT ReadLocal(Source& source, COUNTERREAD* read) {
    int error = 0;
    if (source.fd < 0) {
        source.fd = OpenRegularFile(source.path, &error);
    }
    std::string_view text;
    if (source.fd >= 0) {
        error = ReadVmstat(source.fd, source.buffer, sizeof source.buffer, &text, &source.reads);
    }
    if (error != 0) {
        RecordReadError(source, error);
        if (source.fd >= 0) {
            close(source.fd);
        }
        source.fd = -1;
        return NOT_READ;
    }
    read->monotonicNs = MonotonicNanoseconds();
    ParseVmstatCounters(text, source.namePointers, source.count, read->counters);
    bool anyPresent = source.count == 0;
    for (ULONG i = 0; i < source.count; ++i) {
        if (read->counters[i].state == COUNTER_MISSING) {
            char sentence[2 * REASON_SIZE];
            std::snprintf(sentence, sizeof sentence, "%s has no %s counter", source.path,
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
        Copy(source.error, sizeof source.error, source.missing[0]);
        close(source.fd);
        source.fd = -1;
        return NOT_READ;
    }
    source.error[0] = '\0';
    return 0;
}

USHORT Refuse(const char* format, const char* detail) {
    std::snprintf(openError, sizeof openError, format, detail);
    return SOURCE_REFUSED;
}

}  // namespace

USHORT DosOpenCounters(const char* where, const char* const* names, ULONG count,
                       HCOUNTERS* handle) {
    *handle = 0;
    if (where != nullptr && where[0] != '\0') {
        return Refuse("No counter source is known at %s", where);
    }
    if (count > MAX_COUNTERS) {
        return Refuse("%s", "Too many counters asked of one source");
    }
    for (ULONG i = 0; i < count; ++i) {
        if (std::strlen(names[i]) >= NAME_SIZE || !KnownCounter(names[i])) {
            return Refuse("No counter is called %s", names[i]);
        }
    }
    for (size_t slot = 0; slot < MAX_SOURCES; ++slot) {
        Source& source = sources[slot];
        if (source.open) {
            continue;
        }
        source = Source{};
        source.open = true;
        Copy(source.path, sizeof source.path, vmstatPath[0] != '\0' ? vmstatPath : VMSTAT_PATH);
        source.count = count;
        for (ULONG i = 0; i < count; ++i) {
            Copy(source.names[i], NAME_SIZE, names[i]);
            source.namePointers[i] = source.names[i];
        }
        openError[0] = '\0';
        *handle = HCOUNTERS(slot + 1);
        return 0;
    }
    return Refuse("%s", "Too many counter sources are open");
}

USHORT DosReadCounters(HCOUNTERS handle, COUNTERREAD* read) {
    Source* source = SourceOf(handle);
    if (source == nullptr) {
        return SOURCE_REFUSED;
    }
    return ReadLocal(*source, read);
}

void DosQueryCounterError(HCOUNTERS handle, char* text, ULONG size) {
    const Source* source = SourceOf(handle);
    Copy(text, size, handle == 0 ? openError : source != nullptr ? source->error : "");
}

void DosQueryCounterMissing(HCOUNTERS handle, ULONG index, char* text, ULONG size) {
    const Source* source = SourceOf(handle);
    Copy(text, size, source != nullptr && index < source->count ? source->missing[index] : "");
}

USHORT DosCloseCounters(HCOUNTERS handle) {
    Source* source = SourceOf(handle);
    if (source == nullptr) {
        return SOURCE_REFUSED;
    }
    if (source->fd >= 0) {
        close(source->fd);
    }
    source->open = false;
    source->fd = -1;
    return 0;
}

void SetCounterFiles(const char* path) {
    Copy(vmstatPath, sizeof vmstatPath, path != nullptr ? path : "");
}

FileReadCounts CounterFileReads(HCOUNTERS handle) {
    const Source* source = SourceOf(handle);
    return source != nullptr ? source->reads : FileReadCounts{};
}

void ResetCounterSources() {
    for (Source& source : sources) {
        if (source.open && source.fd >= 0) {
            close(source.fd);
        }
        source.open = false;
        source.fd = -1;
    }
    openError[0] = '\0';
}

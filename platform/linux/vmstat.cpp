// SPDX-License-Identifier: MIT
#include "platform/linux/vmstat.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Goes into the last field of a COUNTERVALUE to mark a sum of reclaim lines; a value read from its
// own line has 0 there.
inline constexpr USHORT STAND_IN = 1;

// The low 64 bits of the number after a counter's name: rest is blanks and then only digits.
bool LineValue(std::string_view rest, uint64_t* value) {
    // On false, *value keeps what it held: for blanks alone, or for anything but digits after
    // them.
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    uint64_t number = 0;
    for (const char digit : rest.substr(start)) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        // Unsigned arithmetic keeps exactly the low 64 bits of numbers of any length.
        number = number * 10 + uint64_t(digit - '0');
    }
    *value = number;
    return true;
}

// The names a walk looks for, measured once a walk instead of once a line: the file has some two
// hundred lines, and the walk runs every second.
inline constexpr ULONG MEASURED_STAND_INS = 4;

struct WantedNames {
    std::string_view name[MAX_COUNTERS];
    std::string_view standIn[MAX_COUNTERS][MEASURED_STAND_INS];
    // Bit c: some name or stand-in looked for starts with byte c. Most lines start with one
    // that none does (nr_, numa_, thp_, workingset_ ...) and are passed over at a glance.
    uint64_t firstBytes[4];

    // An empty name is the start of every line.
    void AddFirstByte(std::string_view text) {
        if (text.empty()) {
            std::fill(std::begin(firstBytes), std::end(firstBytes), ~uint64_t(0));
            return;
        }
        const auto c = static_cast<unsigned char>(text[0]);
        firstBytes[c >> 6] |= uint64_t(1) << (c & 63);
    }
    bool MayStart(char first) const {
        const auto c = static_cast<unsigned char>(first);
        return (firstBytes[c >> 6] >> (c & 63) & 1) != 0;
    }
};

bool IsStandInLine(std::string_view name, const CounterDescription& description,
                   const std::string_view* measured) {
    for (ULONG s = 0; s < description.standInCount; ++s) {
        if (s < MEASURED_STAND_INS ? name.starts_with(measured[s])
                                   : name.starts_with(description.standIns[s])) {
            return true;
        }
    }
    return false;
}

}  // namespace

void ParseVmstatCounters(std::string_view text, const CounterDescription* descriptions,
                         size_t count, COUNTERVALUE* values) {
    bool standInFound[MAX_COUNTERS] = {};
    uint64_t standInSum[MAX_COUNTERS] = {};
    count = std::min(count, size_t(MAX_COUNTERS));
    WantedNames wanted{};
    for (size_t i = 0; i < count; ++i) {
        values[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        wanted.name[i] = descriptions[i].name;
        wanted.AddFirstByte(wanted.name[i]);
        for (ULONG s = 0; s < descriptions[i].standInCount && s < MEASURED_STAND_INS; ++s) {
            wanted.standIn[i][s] = descriptions[i].standIns[s];
        }
        for (ULONG s = 0; s < descriptions[i].standInCount; ++s) {
            wanted.AddFirstByte(descriptions[i].standIns[s]);
        }
    }
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || !wanted.MayStart(line[0])) {
            continue;
        }
        const size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) {
            continue;
        }
        const std::string_view name = line.substr(0, space);
        const std::string_view rest = line.substr(space);
        uint64_t value = 0;
        // Only the lines the caller wants have their digits looked at.
        for (size_t i = 0; i < count; ++i) {
            if (name == wanted.name[i]) {
                if (LineValue(rest, &value)) {
                    values[i] = COUNTERVALUE{value, COUNTER_PRESENT, 0};
                }
            } else if (IsStandInLine(name, descriptions[i], wanted.standIn[i]) &&
                       LineValue(rest, &value)) {
                standInSum[i] += value;
                standInFound[i] = true;
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (values[i].state == COUNTER_MISSING && standInFound[i]) {
            values[i] = COUNTERVALUE{standInSum[i], COUNTER_PRESENT, STAND_IN};
        }
    }
}

// pread takes its own offset and leaves the descriptor's position alone, so the same fd can be
// read again from the start. *text is set only when 0 is returned, and it points into buffer, so
// it lasts no longer than the buffer's contents.
int ReadVmstat(int fd, char* buffer, size_t size, std::string_view* text, FileReadCounts* counts,
               const ReadEnough* enough) {
    if (counts != nullptr) {
        ++counts->passes;
    }
    size_t total = 0;
    for (;;) {
        // Once the buffer is full, one more byte tells a file that fits exactly from a longer one.
        char probe = 0;
        // With size 100, a file of 100 bytes fills the buffer and the probe then reads 0, which is
        // success; a file of 101 bytes puts its last byte in the probe and gives EFBIG.
        char* into = total < size ? buffer + total : &probe;
        size_t room = total < size ? size - total : 1;
        ssize_t got = pread(fd, into, room, off_t(total));
        if (counts != nullptr) {
            // Counted before the result is looked at, so interrupted and failed calls are
            // included.
            ++counts->preads;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            if (counts != nullptr) {
                ++counts->endReads;
            }
            break;
        }
        if (total == size) {
            return EFBIG;
        }
        total += size_t(got);
        if (enough != nullptr) {
            const std::string_view lines(buffer, total);
            // A chunk may stop inside a number: "pgsteal_direct 12" could be the start of 1234.
            // Only text up to the last newline is therefore shown to holds.
            const size_t end = lines.rfind('\n');
            if (end != std::string_view::npos &&
                enough->holds(lines.substr(0, end + 1), enough->context)) {
                *text = lines.substr(0, end + 1);
                return 0;
            }
        }
    }
    *text = std::string_view(buffer, total);
    return 0;
}

#include "platform/linux/vmstat.h"

#include <unistd.h>

#include <cerrno>

namespace {

// The low 32 bits of the number after a counter's name: rest is blanks and then only digits.
bool LineValue(std::string_view rest, ULONG* value) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return false;
    }
    ULONG number = 0;
    for (const char digit : rest.substr(start)) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        // Unsigned arithmetic keeps exactly the low 32 bits of numbers of any length.
        number = number * 10 + ULONG(digit - '0');
    }
    *value = number;
    return true;
}

// Calls visit(name, rest) for each line that has a name and a blank after it, rest being the
// line from that blank on, until visit answers true. The sampler reads the file every second:
// only the lines whose name the caller wants have their digits looked at.
template <typename Visit>
void ForEachCounterLine(std::string_view text, Visit visit) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) {
            continue;
        }
        if (visit(line.substr(0, space), line.substr(space))) {
            return;
        }
    }
}

}  // namespace

bool FindVmstatValue(std::string_view text, std::string_view name, ULONG* value) {
    bool found = false;
    ForEachCounterLine(text, [&](std::string_view lineName, std::string_view rest) {
        found = lineName == name && LineValue(rest, value);
        return found;
    });
    return found;
}

bool ParseSwapCounter(std::string_view text, ULONG* value) {
    return FindVmstatValue(text, "pswpout", value);
}

bool ParseDiscardCounter(std::string_view text, ULONG* value) {
    if (FindVmstatValue(text, "pgsteal_file", value)) {
        return true;
    }
    bool found = false;
    ULONG sum = 0;
    ForEachCounterLine(text, [&](std::string_view name, std::string_view rest) {
        ULONG lineValue = 0;
        if ((name.starts_with("pgsteal_kswapd") || name.starts_with("pgsteal_direct")) &&
            LineValue(rest, &lineValue)) {
            sum += lineValue;
            found = true;
        }
        return false;
    });
    if (found) {
        *value = sum;
    }
    return found;
}

int ReadVmstat(int fd, char* buffer, size_t size, std::string_view* text, ULONG* preads) {
    size_t total = 0;
    for (;;) {
        // Once the buffer is full, one more byte tells a file that fits exactly from a longer one.
        char probe = 0;
        char* into = total < size ? buffer + total : &probe;
        size_t room = total < size ? size - total : 1;
        ssize_t got = pread(fd, into, room, off_t(total));
        if (preads != nullptr) {
            ++*preads;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (total == size) {
            return EFBIG;
        }
        total += size_t(got);
    }
    *text = std::string_view(buffer, total);
    return 0;
}

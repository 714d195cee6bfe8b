#include "platform/linux/vmstat.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Calls visit(name, value) for each "name number" line; lines without a number are skipped.
template <typename Visit>
void ForEachCounter(std::string_view text, Visit visit) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) {
            continue;
        }
        size_t valueStart = line.find_first_not_of(' ', space);
        if (valueStart == std::string_view::npos) {
            continue;
        }
        std::string_view digits = line.substr(valueStart);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
            continue;
        }
        std::string_view name = line.substr(0, space);
        // Unsigned arithmetic keeps exactly the low 32 bits of numbers of any length.
        ULONG value = 0;
        for (char digit : digits) {
            value = value * 10 + ULONG(digit - '0');
        }
        visit(name, value);
    }
}

}  // namespace

bool FindVmstatValue(std::string_view text, std::string_view name, ULONG* value) {
    bool found = false;
    ForEachCounter(text, [&](std::string_view lineName, ULONG lineValue) {
        if (!found && lineName == name) {
            *value = lineValue;
            found = true;
        }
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
    ForEachCounter(text, [&](std::string_view name, ULONG lineValue) {
        if (name.starts_with("pgsteal_kswapd") || name.starts_with("pgsteal_direct")) {
            sum += lineValue;
            found = true;
        }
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

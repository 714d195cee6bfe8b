// SPDX-License-Identifier: MIT
#include "platform/linux/swap_user_text.h"

#include <algorithm>
#include <limits>

#include "platform/linux/decimal_text.h"

namespace {

// Picks single values out of kernel text that the caller has already read, working on views of
// that text and copying only the process name. The status and memory.stat parsers hand EachLine a
// callback that gets one key and trimmed value at a time and ends the walk by answering false.
// Flags captured by the callback record which keys were met, so a missing or repeated one fails
// the whole parse. The stat parser has no keys to go by and counts blank-separated fields instead.
constexpr std::string_view BLANKS = " \t";
constexpr uint64_t BYTES_PER_KIB = 1024;
// The fields of /proc/PID/stat before the start time that follow the name: state, ppid, pgrp,
// session, tty_nr, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime, cutime,
// cstime, priority, nice, num_threads, itrealvalue.
constexpr int FIELDS_BEFORE_START = 19;

std::string_view Trimmed(std::string_view text) {
    const size_t start = text.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) {
        return {};
    }
    // Cannot be npos here, since a character that is not a blank was found above.
    const size_t end = text.find_last_not_of(BLANKS);
    return text.substr(start, end - start + 1);
}

// Calls line(key, value) for each "key<separator>value" line, the value trimmed; stops and
// answers false as soon as line does.
template <typename Line>
bool EachLine(std::string_view text, char separator, Line line) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view whole = text.substr(start, end - start);
        // Moved on before the line is looked at, so that the continue below cannot loop on the
        // same line; after a last line without a newline it passes text.size() and ends the loop.
        start = end + 1;
        // Only the first separator splits, so "Name:\ta:b" gives the value "a:b".
        const size_t split = whole.find(separator);
        if (split == std::string_view::npos) {
            continue;
        }
        if (!line(whole.substr(0, split), Trimmed(whole.substr(split + 1)))) {
            return false;
        }
    }
    return true;
}

void PrintableName(std::string_view value, char* name, size_t size) {
    // Without room for the terminator, size - 1 below would wrap round to a huge length.
    if (size == 0) {
        return;
    }
    const size_t length = std::min(value.size(), size - 1);
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        name[i] = c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    name[length] = '\0';
}

// A value counted once: a second line of the same key makes the text doubtful.
bool TakeOnce(std::string_view digits, uint64_t* value, bool* seen) {
    if (*seen || !ParseDecimalCount(digits, value)) {
        return false;
    }
    *seen = true;
    return true;
}

}  // namespace

bool ParseProcessStatus(std::string_view text, char* name, size_t size, uint64_t* swapBytes) {
    bool haveName = false;
    bool haveSwap = false;
    uint64_t kib = 0;
    const bool sound = EachLine(text, ':', [&](std::string_view key, std::string_view value) {
        if (key == "Name") {
            if (haveName) {
                return false;
            }
            PrintableName(value, name, size);
            haveName = true;
        } else if (key == "VmSwap") {
            // For "12 kB" unit is 2: the digits are "12" and the rest trims to "kB".
            const size_t unit = value.find_first_of(BLANKS);
            if (unit == std::string_view::npos || Trimmed(value.substr(unit)) != "kB") {
                return false;
            }
            return TakeOnce(value.substr(0, unit), &kib, &haveSwap);
        }
        return true;
    });
    // The limit is checked before multiplying, as the product would wrap unnoticed. On failure
    // swapBytes is left alone, but name may already be overwritten.
    if (!sound || !haveName || !haveSwap ||
        kib > std::numeric_limits<uint64_t>::max() / BYTES_PER_KIB) {
        return false;
    }
    *swapBytes = kib * BYTES_PER_KIB;
    return true;
}

bool ParseStatStartTime(std::string_view text, uint64_t* ticks) {
    const size_t close = text.rfind(')');
    if (close == std::string_view::npos) {
        return false;
    }
    std::string_view rest = text.substr(close + 1);
    // Field 0 is the state, the third of the file, so field 19 is the 22nd; each earlier round
    // only skips one field.
    for (int field = 0; field <= FIELDS_BEFORE_START; ++field) {
        const size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            return false;
        }
        rest.remove_prefix(start);
        // With no blank or newline left, npos is cut to the length of the rest.
        const size_t end = std::min(rest.find_first_of(" \n"), rest.size());
        if (field == FIELDS_BEFORE_START) {
            return ParseDecimalCount(rest.substr(0, end), ticks);
        }
        rest.remove_prefix(end);
    }
    return false;
}

bool ParseMemoryStatSwaps(std::string_view text, uint64_t* pagesOut, uint64_t* pagesIn) {
    bool haveOut = false;
    bool haveIn = false;
    uint64_t out = 0;
    uint64_t in = 0;
    const bool sound = EachLine(text, ' ', [&](std::string_view key, std::string_view value) {
        if (key == "pswpout") {
            return TakeOnce(value, &out, &haveOut);
        }
        if (key == "pswpin") {
            return TakeOnce(value, &in, &haveIn);
        }
        return true;
    });
    // Both results are stored together or not at all.
    if (!sound || !haveOut || !haveIn) {
        return false;
    }
    *pagesOut = out;
    *pagesIn = in;
    return true;
}

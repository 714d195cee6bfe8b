// SPDX-License-Identifier: MIT
#include "platform/linux/pressure.h"

#include <algorithm>
#include <limits>

#include "platform/linux/decimal_text.h"

namespace {

constexpr std::string_view BLANKS = " \t";
constexpr std::string_view TOTAL_FIELD = "total";

// Splits off the next blank-separated word of rest; empty once the words are used up.
std::string_view NextWord(std::string_view& rest) {
    const size_t start = rest.find_first_not_of(BLANKS);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    const size_t end = std::min(rest.find_first_of(BLANKS), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

// The fields after the kind: each name=value, the total among them exactly once. Fields the
// kernel may add later are passed over; their values are not ours to judge.
bool LineTotal(std::string_view rest, uint64_t* total) {
    bool found = false;
    for (std::string_view field = NextWord(rest); !field.empty(); field = NextWord(rest)) {
        const size_t equals = field.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            return false;
        }
        if (field.substr(0, equals) != TOTAL_FIELD) {
            continue;
        }
        if (found || !ParseDecimalCount(field.substr(equals + 1), total)) {
            return false;
        }
        found = true;
    }
    return found;
}

}  // namespace

bool FindPressureTotal(std::string_view text, std::string_view kind, uint64_t* total) {
    if (kind.empty()) {
        return false;
    }
    bool found = false;
    uint64_t value = 0;
    size_t start = 0;
    while (start < text.size()) {
        const size_t newline = text.find('\n', start);
        const size_t end = newline == std::string_view::npos ? text.size() : newline;
        std::string_view rest = text.substr(start, end - start);
        start = end + 1;
        if (NextWord(rest) != kind) {
            continue;
        }
        if (found || !LineTotal(rest, &value)) {
            return false;
        }
        found = true;
    }
    if (found) {
        *total = value;
    }
    return found;
}

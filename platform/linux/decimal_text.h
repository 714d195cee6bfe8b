// SPDX-License-Identifier: MIT
// A count the kernel writes in decimal, read from text that may be anything: digits only, and
// within 64 bits, since a count cut or wrapped would be a wrong value.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

inline bool ParseDecimalCount(std::string_view digits, uint64_t* value) {
    if (digits.empty()) {
        return false;
    }
    uint64_t number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return false;
        }
        const uint64_t next = uint64_t(digit - '0');
        if (number > (std::numeric_limits<uint64_t>::max() - next) / 10) {
            return false;
        }
        number = number * 10 + next;
    }
    *value = number;
    return true;
}

// SPDX-License-Identifier: MIT
#include "app/decimal.h"

#include <cstdint>

LONG DecimalToLong(const char* text) {
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        text++;
    }
    // The magnitude stops growing one past the largest positive value, which is exactly the
    // magnitude of the most negative one, so every digit string has a defined result.
    constexpr int64_t limit = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit) {
            magnitude = limit;
        }
    }
    if (negative) {
        return LONG(-magnitude);
    }
    return magnitude > INT32_MAX ? INT32_MAX : LONG(magnitude);
}

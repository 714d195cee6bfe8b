// SPDX-License-Identifier: MIT
// Counts and byte rates as the user's locale writes them: its digit grouping, group separator
// and decimal mark, in the layer's UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>

// Room for any text these give in any locale: twenty digits of up to four bytes each, with a
// separator of up to four bytes between any two, the unit and the terminating zero.
inline constexpr size_t LOCALE_NUMBER_SIZE = 176;

// "1,242,950" in en_US, "12,42,950" in en_IN, "1’242’950" in de_CH. Writes at most size - 1
// bytes and the terminating zero, never a character cut in two; returns the bytes written
// before the zero (0, writing nothing, where size is 0).
size_t FormatLocaleCount(uint64_t value, char* out, size_t size);

// Bytes per second with one decimal in the unit of ByteRateInUnits: "99.7 MiB/s" in en_US,
// "99,7 MiB/s" in de_DE. The whole units are not grouped: the unit keeps them below 1024 up to
// a TiB/s, and the readout has always written a rate as one figure ("11444.1 GiB/s"). Bounded
// as FormatLocaleCount is.
size_t FormatLocaleBytesPerSecond(uint64_t bytesPerSecond, char* out, size_t size);

// A byte rate in tenths of its unit, rounded half up: the largest of KiB, MiB and GiB that keeps
// the value at least 1, KiB below that. Every implementation shows the same figure.
struct ByteRateFigure {
    uint64_t tenths;
    const char* unit;
};

constexpr ByteRateFigure ByteRateInUnits(uint64_t bytes) {
    constexpr const char* UNITS[] = {"KiB", "MiB", "GiB"};
    int unit = 0;
    uint64_t scale = 1024;
    while (unit < 2 && bytes / 1024 >= scale) {
        scale *= 1024;
        ++unit;
    }
    // Whole units and the rest apart: ten times the bytes would wrap 64 bits above 1.6 EiB.
    const uint64_t rest = bytes % scale;
    return {bytes / scale * 10 + (rest * 10 + scale / 2) / scale, UNITS[unit]};
}

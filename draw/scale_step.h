// SPDX-License-Identifier: MIT
// The automatic Y maximum and its labels: a round scale (1, 2 or 5 times a power of ten) for the
// largest value in view, a label step that keeps the labels round, and label texts that fit the
// label column, shortened with k, M, G, ... where the digits do not.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pmtypes.h"

// The smallest automatic maximum.
inline constexpr uint64_t AUTO_AXIS_FLOOR = 10;
// The largest: 10^19, the last round value in 64 bits. Points are 32-bit, whose largest value
// needs 5,000,000,000; anything beyond the limit stands at the top of the scale.
inline constexpr uint64_t AUTO_AXIS_LIMIT = 10000000000000000000u;

// The smallest round value not below largest, at least AUTO_AXIS_FLOOR, at most AUTO_AXIS_LIMIT.
uint64_t AutoAxisMax(uint64_t largest);
// The same for the largest of the points in view; an empty view gives AUTO_AXIS_FLOOR. The
// maximum of several graphs' views is the largest of their maxima.
uint64_t AutoAxisMax(std::span<const ULONG> inView);

// The distance between two labels on a scale of axisMax with at most divisions steps: the
// smallest of 1, 2, 2.5 and 5 times a power of ten that divides axisMax and whose labels all fit
// width characters exactly; failing that, the smallest such divisor whose labels fit when
// rounded. A maximum that no round step divides (a fixed maximum of 123) takes the largest
// divisor of axisMax up to divisions, as the horizontal grid does.
uint64_t LabelStep(uint64_t axisMax, USHORT divisions, int width);

// Room for any form of a 64-bit value, "18.446744073709551615E" the longest.
inline constexpr int SCALE_LABEL_SIZE = 24;

struct ScaleLabel {
    char text[SCALE_LABEL_SIZE];
    // Characters in text.
    int length;
    // Whether text gives the value exactly ("65000", "65k", "1.5M"); a rounded text ("1.2M" for
    // 1,234,567) is as precise as the width lets it be.
    bool exact;
};

// The label of value on a scale up to axisMax in at most width characters, not padded. The
// whole column is in digits where axisMax's digits fit; otherwise each value from 1000 on is
// written exactly in the largest unit it reaches, k (10^3), M, G, T, P or E (10^18): "200k",
// "1.5M"; where that does not fit, rounded to the decimals that do. Any value fits 4 characters or
// more; in fewer, a value that cannot fit (100,000 in 3, 500 in 2) keeps its shortest form, longer
// than width, rather than one rounded beyond recognition.
ScaleLabel ScaleLabelText(uint64_t value, uint64_t axisMax, int width);

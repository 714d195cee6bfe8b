// SPDX-License-Identifier: MIT
#include "draw/scale_step.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr char SUFFIXES[] = "kMGTPE";
constexpr int SUFFIX_COUNT = 6;
constexpr uint64_t THOUSAND = 1000;

uint64_t PowerOfTen(int exponent) {
    uint64_t power = 1;
    for (int i = 0; i < exponent; ++i) {
        power *= 10;
    }
    return power;
}

// The unit of suffix index: 10^3 for k, 10^6 for M, ...
uint64_t SuffixUnit(int index) {
    return PowerOfTen(3 * (index + 1));
}

// Calls visit with each round value up to limit, ascending, until it answers true: 1, 2, 5, 10,
// 20, 50, ..., with 25, 250, ... among them where quarters are wanted.
template <typename Visit>
void ForEachRoundValue(uint64_t limit, bool quarters, Visit visit) {
    // The mantissas in tenths: 1, 2, 2.5 and 5.
    constexpr uint64_t TENTHS[] = {10, 20, 25, 50};
    for (uint64_t power = 1;; power *= 10) {
        const uint64_t tenth = power / 10;
        for (const uint64_t tenths : TENTHS) {
            if (tenths == 25 && (!quarters || tenth == 0)) {
                continue;
            }
            if (tenth > limit / tenths) {
                return;
            }
            const uint64_t value = tenth == 0 ? tenths / 10 : tenth * tenths;
            if (value > limit || visit(value)) {
                return;
            }
        }
        if (power > limit / 10) {
            return;
        }
    }
}

// whole[.fraction]suffix, the fraction's trailing zeros dropped.
ScaleLabel Compose(uint64_t whole, uint64_t fraction, int decimals, char suffix, bool exact) {
    while (decimals > 0 && fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    ScaleLabel label{};
    label.exact = exact;
    if (decimals > 0) {
        label.length =
            std::snprintf(label.text, sizeof label.text, "%llu.%0*llu%c", (unsigned long long)whole,
                          decimals, (unsigned long long)fraction, suffix);
    } else {
        label.length = std::snprintf(label.text, sizeof label.text, "%llu%c",
                                     (unsigned long long)whole, suffix);
    }
    return label;
}

// value in units of the suffix, rounded half up to decimals; where rounding carries it to a
// thousand units it is one of the next suffix's.
ScaleLabel Rounded(uint64_t value, int index, int decimals) {
    const uint64_t scale = PowerOfTen(decimals);
    const uint64_t step = SuffixUnit(index) / scale;
    uint64_t scaled = value / step;
    if (value % step >= step - value % step) {
        ++scaled;
    }
    if (scaled / scale >= THOUSAND && index + 1 < SUFFIX_COUNT) {
        return Compose(1, 0, 0, SUFFIXES[index + 1], false);
    }
    return Compose(scaled / scale, scaled % scale, decimals, SUFFIXES[index], false);
}

// Whether every label from step up to axisMax fits width, exactly if asked.
bool LabelsFit(uint64_t axisMax, uint64_t step, int width, bool exact) {
    for (uint64_t value = step;; value += step) {
        const ScaleLabel label = ScaleLabelText(value, axisMax, width);
        if (label.length > width || (exact && !label.exact)) {
            return false;
        }
        // Stops before the sum could pass axisMax, which may lie near the 64-bit limit.
        if (axisMax - value < step) {
            return true;
        }
    }
}

}  // namespace

uint64_t AutoAxisMax(uint64_t largest) {
    if (largest <= AUTO_AXIS_FLOOR) {
        return AUTO_AXIS_FLOOR;
    }
    if (largest >= AUTO_AXIS_LIMIT) {
        return AUTO_AXIS_LIMIT;
    }
    uint64_t found = AUTO_AXIS_LIMIT;
    ForEachRoundValue(AUTO_AXIS_LIMIT, false, [&](uint64_t round) {
        found = round;
        return round >= largest;
    });
    return found;
}

uint64_t AutoAxisMax(std::span<const ULONG> inView) {
    const auto largest = std::max_element(inView.begin(), inView.end());
    return AutoAxisMax(largest == inView.end() ? 0 : *largest);
}

uint64_t LabelStep(uint64_t axisMax, USHORT divisions, int width) {
    if (axisMax == 0) {
        return 1;
    }
    const uint64_t most = std::max<USHORT>(divisions, 1);
    uint64_t smallest = 0;
    uint64_t rounded = 0;
    uint64_t exact = 0;
    ForEachRoundValue(axisMax, true, [&](uint64_t step) {
        if (axisMax % step != 0 || axisMax / step > most) {
            return false;
        }
        if (smallest == 0) {
            smallest = step;
        }
        if (rounded == 0 && LabelsFit(axisMax, step, width, false)) {
            rounded = step;
        }
        if (LabelsFit(axisMax, step, width, true)) {
            exact = step;
        }
        return exact != 0;
    });
    for (const uint64_t step : {exact, rounded, smallest}) {
        if (step != 0) {
            return step;
        }
    }
    for (uint64_t d = std::min(most, axisMax);; --d) {
        if (axisMax % d == 0) {
            return axisMax / d;
        }
    }
}

ScaleLabel ScaleLabelText(uint64_t value, uint64_t axisMax, int width) {
    ScaleLabel digits{};
    digits.exact = true;
    digits.length =
        std::snprintf(digits.text, sizeof digits.text, "%llu", (unsigned long long)value);
    const int columnDigits = std::snprintf(nullptr, 0, "%llu", (unsigned long long)axisMax);
    // Below a thousand a suffix would only round the value towards 0 or 1k.
    if ((digits.length <= width && columnDigits <= width) || value < THOUSAND) {
        return digits;
    }
    int index = 0;
    while (index + 1 < SUFFIX_COUNT && value >= SuffixUnit(index + 1)) {
        ++index;
    }
    const uint64_t unit = SuffixUnit(index);
    const int places = 3 * (index + 1);
    const ScaleLabel exact = Compose(value / unit, value % unit, places, SUFFIXES[index], true);
    if (exact.length <= width) {
        return exact;
    }
    for (int decimals = places - 1; decimals > 0; --decimals) {
        const ScaleLabel rounded = Rounded(value, index, decimals);
        if (rounded.length <= width) {
            return rounded;
        }
    }
    return Rounded(value, index, 0);
}

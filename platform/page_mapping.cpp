// SPDX-License-Identifier: MIT
#include "platform/page_mapping.h"

#include <algorithm>
#include <cmath>

namespace {

// numerator / denominator rounded to the nearest integer, halves up, for any signs. Held within
// the device range.
template <typename Wide>
int64_t RoundedQuotient(Wide numerator, Wide denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Wide twice = 2 * numerator + denominator;
    const Wide divisor = 2 * denominator;
    Wide quotient = twice / divisor;
    if (twice % divisor != 0 && twice < 0) {
        --quotient;
    }
    return int64_t(std::clamp<Wide>(quotient, -DEVICE_LIMIT, DEVICE_LIMIT));
}

// value * multiplier / divisor, rounded. Every point of every curve comes through here twice an
// interval, so the 128-bit division, many times slower, is kept for the products of far-off
// points and tall pages that 64 bits cannot hold.
int64_t ScaledRounded(int64_t value, int64_t multiplier, int64_t divisor) {
    constexpr int64_t SAFE = int64_t(1) << 60;
    int64_t product = 0;
    if (!__builtin_mul_overflow(value, multiplier, &product) && product > -SAFE && product < SAFE &&
        divisor > -SAFE && divisor < SAFE) {
        return RoundedQuotient<int64_t>(product, divisor);
    }
    return RoundedQuotient<__int128>(__int128(value) * multiplier, divisor);
}

}  // namespace

LONG PageToDevice(int64_t page, LONG pageExtent, LONG low, LONG high) {
    if (pageExtent == 0) {
        return low;
    }
    return LONG(std::clamp<int64_t>(low + ScaledRounded(page, int64_t(high) - low, pageExtent),
                                    -DEVICE_LIMIT, DEVICE_LIMIT));
}

LONG DeviceToPage(LONG device, LONG pageExtent, LONG low, LONG high) {
    if (high == low) {
        return 0;
    }
    return LONG(ScaledRounded(int64_t(device) - low, pageExtent, int64_t(high) - low));
}

LONG PixelsToPageUnits(double pixels, LONG pageExtent, LONG low, LONG high) {
    const double extent = double(high) - double(low);
    if (extent <= 0) {
        return 0;
    }
    return LONG(std::lround(pixels * pageExtent / extent));
}

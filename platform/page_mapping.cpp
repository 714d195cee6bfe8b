#include "platform/page_mapping.h"

#include <algorithm>
#include <cmath>

namespace {

// numerator / denominator rounded to the nearest integer, halves up, for any signs; the 128-bit
// products of far-off points and tall pages cannot overflow. Held within the device range.
int64_t RoundedQuotient(__int128 numerator, __int128 denominator) {
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const __int128 twice = 2 * numerator + denominator;
    const __int128 divisor = 2 * denominator;
    __int128 quotient = twice / divisor;
    if (twice % divisor != 0 && twice < 0) {
        --quotient;
    }
    return int64_t(std::clamp<__int128>(quotient, -DEVICE_LIMIT, DEVICE_LIMIT));
}

}  // namespace

LONG PageToDevice(int64_t page, LONG pageExtent, LONG low, LONG high) {
    if (pageExtent == 0) {
        return low;
    }
    return LONG(std::clamp<int64_t>(
        low + RoundedQuotient(__int128(page) * (int64_t(high) - low), pageExtent), -DEVICE_LIMIT,
        DEVICE_LIMIT));
}

LONG DeviceToPage(LONG device, LONG pageExtent, LONG low, LONG high) {
    if (high == low) {
        return 0;
    }
    return LONG(RoundedQuotient(__int128(int64_t(device) - low) * pageExtent, int64_t(high) - low));
}

LONG PixelsToPageUnits(double pixels, LONG pageExtent, LONG low, LONG high) {
    const double extent = double(high) - double(low);
    if (extent <= 0) {
        return 0;
    }
    return LONG(std::lround(pixels * pageExtent / extent));
}

// SPDX-License-Identifier: MIT
#include "settings/thrashing_settings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/doscalls.h"

namespace {

// Outside every range below: a value that is there but was not taken.
constexpr ULONG NOT_TAKEN = 0;

// The key's number in low..high, or fallback; a value outside is told.
ULONG Threshold(const TextSettings& text, const char* key, ULONG low, ULONG high, ULONG fallback) {
    const char* value = FindTextSetting(text, key);
    // A key the text lacks takes the fallback silently; only a key that is present can lead to the
    // message below.
    if (value == nullptr) {
        return fallback;
    }
    // Zero can mark a refused value only because no range passed in contains it; with a low of 0,
    // a valid 0 would be reported as out of range.
    const ULONG number = TextSettingNumber(text, key, low, high, NOT_TAKEN);
    if (number != NOT_TAKEN) {
        return number;
    }
    // Sized from the longest key and value an entry can hold, plus 96 bytes for the fixed words
    // and the three numbers.
    char line[TEXT_SETTING_KEY_SIZE + TEXT_SETTING_VALUE_SIZE + 96];
    std::snprintf(line, sizeof line,
                  "corvane: settings: %s=%s is out of range (%lu to %lu), using %lu\n", key, value,
                  static_cast<unsigned long>(low), static_cast<unsigned long>(high),
                  static_cast<unsigned long>(fallback));
    DosPutMessage(STDERR_HANDLE, USHORT(std::strlen(line)), line);
    return fallback;
}

}  // namespace

bool ThrashingNotificationsOn(const TextSettings& text) {
    return TextSettingFlag(text, THRASHING_NOTIFICATIONS_KEY, true);
}

ThrashingThresholds ReadThrashingThresholds(const TextSettings& text) {
    const ThrashingThresholds defaults;
    ThrashingThresholds thresholds;
    thresholds.stallPercent = Threshold(text, THRASHING_STALL_PERCENT_KEY, THRASHING_MIN_PERCENT,
                                        THRASHING_MAX_PERCENT, defaults.stallPercent);
    thresholds.stallSeconds = Threshold(text, THRASHING_STALL_SECONDS_KEY, 1,
                                        THRASHING_MAX_STALL_SECONDS, defaults.stallSeconds);
    // The stall share must be read first, because its accepted value is the upper limit here. With
    // a stall share of 20, a clearing share of 25 is refused and the default is capped at 20, so
    // clearPercent never ends above stallPercent.
    thresholds.clearPercent =
        Threshold(text, THRASHING_CLEAR_PERCENT_KEY, THRASHING_MIN_PERCENT, thresholds.stallPercent,
                  std::min(defaults.clearPercent, thresholds.stallPercent));
    thresholds.clearSeconds = Threshold(text, THRASHING_CLEAR_SECONDS_KEY, 1,
                                        THRASHING_MAX_CLEAR_SECONDS, defaults.clearSeconds);
    return thresholds;
}

// SPDX-License-Identifier: MIT
// The thrashing notification's entries in the keyed text: whether it is sent, and the thresholds
// of the episode rule, each falling back to its default where the text gives none or a bad one.
#pragma once

#include "sampler/thrashing_episode.h"
#include "settings/text_settings.h"

inline constexpr const char* THRASHING_NOTIFICATIONS_KEY = "thrashing.notifications";
inline constexpr const char* THRASHING_STALL_PERCENT_KEY = "thrashing.stall_percent";
inline constexpr const char* THRASHING_STALL_SECONDS_KEY = "thrashing.stall_seconds";
inline constexpr const char* THRASHING_CLEAR_PERCENT_KEY = "thrashing.clear_percent";
inline constexpr const char* THRASHING_CLEAR_SECONDS_KEY = "thrashing.clear_seconds";

// On unless the text says "0": a first start sends them.
bool ThrashingNotificationsOn(const TextSettings& text);
// The thresholds the text gives. A value out of its range (or not a number) takes its default,
// with one line on standard error naming the key, the value, the range and the default; the
// clearing share may stand no higher than the onset's.
ThrashingThresholds ReadThrashingThresholds(const TextSettings& text);

// SPDX-License-Identifier: MIT
#include "settings/options.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/counters.h"
#include "platform/profile.h"
#include "platform/zswap.h"
#include "settings/thrashing_settings.h"

namespace {

constexpr const char* COLORS_CORRUPTED = "Stored colors corrupted, using defaults";
constexpr const char* SETTINGS_OUT_OF_RANGE = "Stored settings out of range, using defaults";
constexpr const char* NOT_SAVED_PREFIX = "Settings not saved: ";
constexpr const char* NOT_READ_PREFIX =
    "Settings not read, using defaults; the file is left as it is: ";

constexpr USHORT MIN_SECONDS_PER_POINT = 1;
constexpr USHORT MAX_SECONDS_PER_POINT = 60;
constexpr USHORT MIN_Y_AXIS_MAX = 1;
constexpr USHORT MAX_Y_AXIS_MAX = 65000;
constexpr UCHAR MAX_COLOR_INDEX = COLOR_COUNT - 1;

// The bits of displayFlags that hold the five flags and the smoothing mode. The defaults clear
// them and leave the others as they were read, the automatic maximum's among them.
constexpr USHORT DF_KNOWN_BITS = 0x01FF;

void Tell(OptionsOutcome& outcome, OptionsStatus status, const char* prefix, const char* reason) {
    outcome.status = status;
    std::snprintf(outcome.message, sizeof outcome.message, "%s%s", prefix, reason);
}

// The display flags of the series a first start shows.
constexpr USHORT DEFAULT_SERIES_FLAGS = [] {
    USHORT flags = 0;
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.firstStart == FirstStartShown::ALWAYS) {
            flags = USHORT(flags | row.displayFlag);
        }
    }
    return flags;
}();

void ApplyDefaults(SettingsState& settings, OptionsRecord& options) {
    settings.defaultsApplied = 1;
    options.yAxisMax = 100;
    options.secondsPerPoint = 5;
    options.displayFlags = USHORT((options.displayFlags & ~DF_KNOWN_BITS) | DEFAULT_SERIES_FLAGS);
    ResetColors(options);
    options.windowPos.x = 4;
    options.windowPos.y = 4;
    options.windowPos.cx = 350;
    options.windowPos.cy = 200;
    options.windowPos.fs = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;
}

// The rest of the system divides by the interval and the Y maximum and indexes the averaging
// table and the smoothing menu by the mode, so a stored value outside these ranges is unusable.
bool InRange(const OptionsRecord& options) {
    return options.secondsPerPoint >= MIN_SECONDS_PER_POINT &&
           options.secondsPerPoint <= MAX_SECONDS_PER_POINT && options.yAxisMax >= MIN_Y_AXIS_MAX &&
           options.yAxisMax <= MAX_Y_AXIS_MAX && SmoothingModeOf(options) <= SMOOTH_EXPONENTIAL;
}

// A shortened key: its start, '~' and sixteen hex digits.
constexpr size_t HASH_TAIL = 17;

bool KeptInKey(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr(".-_:[]", c) != nullptr;
}

// FNV-1a, 64 bits: stable from one run and one build to the next, as a stored key must be.
uint64_t NameHash(const char* name) {
    uint64_t hash = 0xcbf29ce484222325;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3;
    }
    return hash;
}

// A key of the store for node: the local key, or the node's name after the local key and '@'.
void FormatKey(const char* localKey, const char* node, char* key, size_t size) {
    if (node == nullptr || node[0] == '\0') {
        std::snprintf(key, size, "%s", localKey);
        return;
    }
    const size_t limit = PROFILE_KEY_SIZE - 1;
    char whole[COUNTER_SOURCE_NAME_SIZE * 3 + 32];
    size_t used = size_t(std::snprintf(whole, sizeof whole, "%s@", localKey));
    for (const char* c = node; *c != '\0' && used + 4 < sizeof whole; ++c) {
        const char lower = *c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : *c;
        if (KeptInKey(lower)) {
            whole[used++] = lower;
        } else {
            used += size_t(std::snprintf(whole + used, sizeof whole - used, "%%%02X",
                                         unsigned(static_cast<unsigned char>(lower))));
        }
    }
    whole[used] = '\0';
    if (used > limit) {
        std::snprintf(whole + limit - HASH_TAIL, HASH_TAIL + 1, "~%016llx",
                      static_cast<unsigned long long>(NameHash(node)));
    }
    std::snprintf(key, size, "%s", whole);
}

bool WriteOptions(const SettingsState& settings, HAB hab, const char* node) {
    char key[PROFILE_KEY_SIZE];
    FormatProfileKey(node, key, PROFILE_KEY_SIZE);
    return WinWriteProfileData(hab, PROFILE_APP, key, &settings.options, sizeof(OptionsRecord)) !=
           FALSE;
}

// The series no display flag holds, which the user switches.
bool ShownByText(const SeriesRow& row) {
    return row.displayFlag == 0 && row.switchText != nullptr;
}

// Where the text has no entry for a series: its first-start rule, with this machine's zswap
// counting for this machine alone.
bool ShownAtFirstStart(const SeriesRow& row, bool localZswap) {
    return row.firstStart == FirstStartShown::ALWAYS ||
           (row.firstStart == FirstStartShown::WHERE_ZSWAP_IS_ON && localZswap);
}

USHORT SeriesShownByText(const TextSettings& text, const char* node) {
    const bool local = node == nullptr || node[0] == '\0';
    const bool localZswap = local && ZswapEnabled();
    USHORT shown = 0;
    for (int s = 0; s < SERIES_COUNT; ++s) {
        const SeriesRow& row = SeriesCatalogue[s];
        if (ShownByText(row) && SeriesShown(text, row.id, ShownAtFirstStart(row, localZswap))) {
            shown = USHORT(shown | (1u << s));
        }
    }
    return shown;
}

// The text's key of a curve's colour beyond the record's slots: "<id>.color".
std::array<char, TEXT_SETTING_KEY_SIZE + 1> ColorKey(int g) {
    std::array<char, TEXT_SETTING_KEY_SIZE + 1> key{};
    std::snprintf(key.data(), key.size(), "%s.color", SeriesCatalogue[g].id);
    return key;
}

}  // namespace

void ToggleSeriesShown(SettingsState& state, int s) {
    const SeriesRow& row = SeriesCatalogue[s];
    if (row.displayFlag != 0) {
        state.options.displayFlags ^= row.displayFlag;
    } else if (row.switchText != nullptr) {
        state.seriesShown = USHORT(state.seriesShown ^ (1u << s));
        // A text at its bounds takes no new entry: the series is switched for this run alone.
        if (SetSeriesShown(state.text, row.id, (state.seriesShown & (1u << s)) != 0)) {
            state.textChanged = 1;
        }
    }
}

void ToggleThrashingNotifications(SettingsState& state) {
    state.thrashingNotifications ^= 1;
    // A text at its bounds takes no new entry: the switch holds for this run alone.
    if (SetTextSettingFlag(state.text, THRASHING_NOTIFICATIONS_KEY,
                           state.thrashingNotifications != 0)) {
        state.textChanged = 1;
    }
}

void ResetSettingsState(SettingsState& settings) {
    settings = SettingsState{};
    for (int i = MAX_GRAPHS; i < GRAPH_COUNT; ++i) {
        CurveColor(settings, i) = SeriesCatalogue[i].defaultColor;
    }
}

void FormatProfileKey(const char* node, char* key, size_t size) {
    FormatKey(PROFILE_KEY, node, key, size);
}

void FormatTextSettingsKey(const char* node, char* key, size_t size) {
    FormatKey(TEXT_SETTINGS_KEY, node, key, size);
}

void ResetColors(OptionsRecord& options) {
    options.backgroundColor = 4;
    for (int i = 0; i < RECORD_GRAPHS; ++i) {
        options.graphColor[i] = SeriesCatalogue[i].defaultColor;
    }
    options.titleColor = 3;
}

void ComputeColorValues(SettingsState& settings) {
    settings.backgroundColorValue = ColorTable[settings.options.backgroundColor];
    settings.titleColorValue = ColorTable[settings.options.titleColor];
    for (int i = 0; i < GRAPH_COUNT; ++i) {
        settings.graphColorValue[i] = ColorTable[CurveColor(settings, i)];
    }
}

OptionsOutcome LoadOptions(SettingsState& settings, HAB hab, const char* node) {
    OptionsOutcome outcome;
    OptionsRecord& options = settings.options;
    ULONG count = sizeof(OptionsRecord);
    char key[PROFILE_KEY_SIZE];
    FormatProfileKey(node, key, PROFILE_KEY_SIZE);
    if (!WinQueryProfileData(hab, PROFILE_APP, key, &options, &count) ||
        count != sizeof(OptionsRecord)) {
        outcome.status = OPTIONS_FIRST_START;
        // A file that is there but cannot be read may hold settings the user still wants: the
        // defaults must not replace it unasked.
        const char* readError = WinQueryProfileReadError();
        if (readError[0] != '\0') {
            settings.keepStoredValue = 1;
            Tell(outcome, OPTIONS_NOT_READ, NOT_READ_PREFIX, readError);
        }
        ApplyDefaults(settings, options);
        // A first start shows the level of whatever the machine does; a record stored earlier
        // keeps the maximum it chose.
        options.displayFlags |= DF_AUTO_YMAX;
    }
    std::memcpy(&settings.optionsSnapshot, &options, sizeof(OptionsRecord));

    // Out-of-range values take the colours with them, so the colour tests below find nothing
    // and the user still hears of at most one problem per start.
    if (!InRange(options)) {
        Tell(outcome, OPTIONS_OUT_OF_RANGE, SETTINGS_OUT_OF_RANGE, "");
        ApplyDefaults(settings, options);
    }

    bool colorsCorrupted =
        options.backgroundColor > MAX_COLOR_INDEX || options.titleColor > MAX_COLOR_INDEX;
    for (int i = 0; i < RECORD_GRAPHS; ++i) {
        colorsCorrupted = colorsCorrupted || options.graphColor[i] > MAX_COLOR_INDEX;
    }
    if (colorsCorrupted) {
        Tell(outcome, OPTIONS_COLORS_RESET, COLORS_CORRUPTED, "");
        ResetColors(options);
    }

    ComputeColorValues(settings);
    return outcome;
}

OptionsOutcome SaveOptions(SettingsState& settings, HAB hab, const char* node) {
    OptionsOutcome outcome;
    if (WriteOptions(settings, hab, node)) {
        outcome.status = OPTIONS_SAVED;
        settings.keepStoredValue = 0;
        // Saved as it stands, by the user's own choice: the exit save stores it too.
        settings.placeForThisRun = 0;
    } else {
        Tell(outcome, OPTIONS_SAVE_FAILED, NOT_SAVED_PREFIX, WinQueryProfileWriteError());
    }
    return outcome;
}

OptionsOutcome SaveOptionsOnExit(SettingsState& settings, HAB hab, const char* node) {
    OptionsOutcome outcome;
    outcome.status = OPTIONS_NOT_WRITTEN;
    if (settings.placeForThisRun) {
        settings.options.windowPos = settings.optionsSnapshot.windowPos;
    }
    if (settings.saveOnExit && !settings.keepStoredValue &&
        std::memcmp(&settings.options, &settings.optionsSnapshot, sizeof(OptionsRecord)) != 0) {
        if (WriteOptions(settings, hab, node)) {
            outcome.status = OPTIONS_SAVED;
        } else {
            Tell(outcome, OPTIONS_SAVE_FAILED, NOT_SAVED_PREFIX, WinQueryProfileWriteError());
        }
    }
    return outcome;
}

TextLoadOutcome LoadSettingsText(SettingsState& settings, HAB hab, const char* node) {
    char key[PROFILE_KEY_SIZE];
    FormatTextSettingsKey(node, key, PROFILE_KEY_SIZE);
    const TextLoadOutcome outcome = LoadTextSettings(hab, key, settings.text);
    settings.textKeepStoredValue = outcome.keepStoredValue ? 1 : 0;
    settings.textChanged = 0;
    settings.seriesShown = SeriesShownByText(settings.text, node);
    settings.thrashingNotifications = ThrashingNotificationsOn(settings.text) ? 1 : 0;
    settings.thrashing = ReadThrashingThresholds(settings.text);
    for (int g = MAX_GRAPHS; g < GRAPH_COUNT; ++g) {
        CurveColor(settings, g) =
            UCHAR(TextSettingNumber(settings.text, ColorKey(g).data(), 0, MAX_COLOR_INDEX,
                                    SeriesCatalogue[g].defaultColor));
    }
    ComputeColorValues(settings);
    return outcome;
}

void SetCurveColor(SettingsState& settings, int g, UCHAR index) {
    CurveColor(settings, g) = index;
    settings.graphColorValue[g] = ColorTable[index];
    // A text at its bounds takes no new entry: the colour holds for this run alone.
    if (g >= MAX_GRAPHS && SetTextSettingNumber(settings.text, ColorKey(g).data(), index)) {
        settings.textChanged = 1;
    }
}

TextSaveOutcome SaveSettingsText(SettingsState& settings, HAB hab, const char* node) {
    char key[PROFILE_KEY_SIZE];
    FormatTextSettingsKey(node, key, PROFILE_KEY_SIZE);
    const TextSaveOutcome outcome = SaveTextSettings(hab, key, settings.text);
    if (outcome.status == TEXT_SAVED) {
        settings.textKeepStoredValue = 0;
        settings.textChanged = 0;
    }
    return outcome;
}

TextSaveOutcome SaveSettingsTextOnExit(SettingsState& settings, HAB hab, const char* node) {
    if (!settings.saveOnExit || !settings.textChanged) {
        TextSaveOutcome outcome;
        outcome.status = TEXT_LEFT_AS_IS;
        return outcome;
    }
    char key[PROFILE_KEY_SIZE];
    FormatTextSettingsKey(node, key, PROFILE_KEY_SIZE);
    return SaveTextSettingsOnExit(hab, key, settings.text, settings.textKeepStoredValue != 0);
}

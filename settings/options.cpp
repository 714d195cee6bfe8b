// SPDX-License-Identifier: MIT
#include "settings/options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/doscalls.h"
#include "platform/profile.h"
#include "platform/zswap.h"
#include "shell/message.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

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

// The message for a failed read or write; a very long path in the reason is cut to fit.
constexpr size_t PROBLEM_TEXT_SIZE = 512;

void ShowProblem(const WindowState& window, SampleExchange& exchange, const char* prefix,
                 const char* reason) {
    char problemText[PROBLEM_TEXT_SIZE];
    std::snprintf(problemText, sizeof problemText, "%s%s", prefix, reason);
    ShowMessage(window, exchange, problemText);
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

constexpr const char* NODE_KEY_PREFIX = "Options@";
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

void CurrentProfileKey(const WatchedSource& watchedSource, char* key) {
    FormatProfileKey(watchedSource.name, key, PROFILE_KEY_SIZE);
}

bool WriteOptions(const SettingsState& settings, const WindowState& window,
                  const WatchedSource& watchedSource) {
    char key[PROFILE_KEY_SIZE];
    CurrentProfileKey(watchedSource, key);
    return WinWriteProfileData(window.hab, PROFILE_APP, key, &settings.options,
                               sizeof(OptionsRecord)) != FALSE;
}

// The series a first start shows that no display flag holds: the zswap curves where this
// machine's kernel uses zswap.
USHORT FirstStartSeries() {
    const bool zswap = ZswapEnabled();
    USHORT shown = 0;
    for (int s = 0; s < SERIES_COUNT; ++s) {
        const SeriesRow& row = SeriesCatalogue[s];
        const bool on = row.firstStart == FirstStartShown::ALWAYS ||
                        (row.firstStart == FirstStartShown::WHERE_ZSWAP_IS_ON && zswap);
        if (row.displayFlag == 0 && row.switchText != nullptr && on) {
            shown = USHORT(shown | (1u << s));
        }
    }
    return shown;
}

}  // namespace

void ToggleSeriesShown(SettingsState& state, int s) {
    const SeriesRow& row = SeriesCatalogue[s];
    if (row.displayFlag != 0) {
        state.options.displayFlags ^= row.displayFlag;
    } else if (row.switchText != nullptr) {
        state.seriesShown = USHORT(state.seriesShown ^ (1u << s));
    }
}

void ResetSettingsState(SettingsState& settings) {
    settings = SettingsState{};
    for (int i = MAX_GRAPHS; i < GRAPH_COUNT; ++i) {
        CurveColor(settings, i) = SeriesCatalogue[i].defaultColor;
    }
}

void FormatProfileKey(const char* node, char* key, size_t size) {
    if (node == nullptr || node[0] == '\0') {
        std::snprintf(key, size, "%s", PROFILE_KEY);
        return;
    }
    const size_t limit = PROFILE_KEY_SIZE - 1;
    char whole[COUNTER_SOURCE_NAME_SIZE * 3 + 16];
    size_t used = size_t(std::snprintf(whole, sizeof whole, "%s", NODE_KEY_PREFIX));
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

void LoadOptions(SettingsState& settings, const WindowState& window, SampleExchange& exchange,
                 const WatchedSource& watchedSource) {
    OptionsRecord& options = settings.options;
    ULONG count = sizeof(OptionsRecord);
    char key[PROFILE_KEY_SIZE];
    CurrentProfileKey(watchedSource, key);
    if (!WinQueryProfileData(window.hab, PROFILE_APP, key, &options, &count) ||
        count != sizeof(OptionsRecord)) {
        // A file that is there but cannot be read may hold settings the user still wants: the
        // defaults must not replace it unasked.
        const char* readError = WinQueryProfileReadError();
        if (readError[0] != '\0') {
            settings.keepStoredValue = 1;
            ShowProblem(window, exchange, NOT_READ_PREFIX, readError);
        }
        ApplyDefaults(settings, options);
        // A first start shows the level of whatever the machine does; a record stored earlier
        // keeps the maximum it chose.
        options.displayFlags |= DF_AUTO_YMAX;
        settings.seriesShown = FirstStartSeries();
    }
    std::memcpy(&settings.optionsSnapshot, &options, sizeof(OptionsRecord));

    // Out-of-range values take the colours with them, so the colour tests below find nothing
    // and the user still sees at most one message per start.
    if (!InRange(options)) {
        ShowMessage(window, exchange, SETTINGS_OUT_OF_RANGE);
        ApplyDefaults(settings, options);
    }

    if (options.backgroundColor > MAX_COLOR_INDEX || options.titleColor > MAX_COLOR_INDEX) {
        ShowMessage(window, exchange, COLORS_CORRUPTED);
        ResetColors(options);
    }
    for (int i = 0; i < RECORD_GRAPHS; ++i) {
        if (options.graphColor[i] > MAX_COLOR_INDEX) {
            ShowMessage(window, exchange, COLORS_CORRUPTED);
            ResetColors(options);
            break;
        }
    }

    ComputeColorValues(settings);
}

void SaveOptions(SettingsState& settings, const WindowState& window, SampleExchange& exchange,
                 const WatchedSource& watchedSource) {
    if (WriteOptions(settings, window, watchedSource)) {
        settings.keepStoredValue = 0;
        // Saved as it stands, by the user's own choice: the exit save stores it too.
        settings.placeForThisRun = 0;
    } else {
        ShowProblem(window, exchange, NOT_SAVED_PREFIX, WinQueryProfileWriteError());
    }
}

void SaveOptionsOnExit(SettingsState& settings, const WindowState& window,
                       const WatchedSource& watchedSource) {
    if (settings.placeForThisRun) {
        settings.options.windowPos = settings.optionsSnapshot.windowPos;
    }
    if (settings.saveOnExit && !settings.keepStoredValue &&
        std::memcmp(&settings.options, &settings.optionsSnapshot, sizeof(OptionsRecord)) != 0 &&
        !WriteOptions(settings, window, watchedSource)) {
        // On the way out, at a logout perhaps, no box may wait for a click: the failure goes
        // where the session's messages are kept.
        char problemText[PROBLEM_TEXT_SIZE];
        std::snprintf(problemText, sizeof problemText, "corvane: %s%s", NOT_SAVED_PREFIX,
                      WinQueryProfileWriteError());
        DosLogError(problemText);
    }
}

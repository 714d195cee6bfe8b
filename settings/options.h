// SPDX-License-Identifier: MIT
// The one settings record kept from run to run, its defaults, the colour table and the
// cached colour values, with loading and saving through the profile store.
#pragma once

#include <cstddef>

#include "platform/pmtypes.h"
#include "sampler/thrashing_episode.h"
#include "series/series_catalogue.h"
#include "settings/text_settings.h"

// The record has colour slots for this many graphs; the colours of any further curves are kept
// beside it.
inline constexpr int MAX_GRAPHS = 5;
inline constexpr int MAX_CURVES = int(MAX_COUNTERS);
static_assert(GRAPH_COUNT <= MAX_CURVES, "every curve needs a colour");
// The curves whose colour the record holds.
inline constexpr int RECORD_GRAPHS = GRAPH_COUNT < MAX_GRAPHS ? GRAPH_COUNT : MAX_GRAPHS;

inline constexpr USHORT DF_HIDE_FRAME = 0x0001;
inline constexpr USHORT DF_HIDE_LABELS = 0x0002;
inline constexpr USHORT DF_HORZ_GRID = 0x0004;
inline constexpr USHORT DF_VERT_GRID = 0x0008;
inline constexpr USHORT DF_MINIMIZED = 0x0010;
inline constexpr USHORT DF_SMOOTHING = 0x01E0;
inline constexpr int DF_SMOOTHING_SHIFT = 5;
// The Y maximum follows the points in view: set in the defaults of a first start; records written
// before it existed have the bit clear, so they keep their fixed maximum.
inline constexpr USHORT DF_AUTO_YMAX = 0x0200;
// DF_SWAPIN_GRAPH (0x0400) and DF_STALL_STRIP (0x0800), which show the swap-in graph and the
// memory stall strip, stand with the rows of the series they show.

enum SmoothingMode : USHORT {
    SMOOTH_NONE = 0,
    SMOOTH_AVG15 = 1,
    SMOOTH_AVG30 = 2,
    SMOOTH_AVG60 = 3,
    SMOOTH_EXPONENTIAL = 4,
};

#pragma pack(push, 1)
struct OptionsRecord {
    SWP windowPos;
    USHORT secondsPerPoint;
    USHORT yAxisMax;
    USHORT displayFlags;
    UCHAR backgroundColor;
    UCHAR graphColor[MAX_GRAPHS];
    UCHAR titleColor;
    UCHAR spare;
};
#pragma pack(pop)
static_assert(sizeof(OptionsRecord) == 32);
static_assert(offsetof(OptionsRecord, windowPos) == 0);
static_assert(offsetof(OptionsRecord, windowPos.hwndInsertBehind) == 10);
static_assert(offsetof(OptionsRecord, windowPos.hwnd) == 14);
static_assert(offsetof(OptionsRecord, secondsPerPoint) == 18);
static_assert(offsetof(OptionsRecord, yAxisMax) == 20);
static_assert(offsetof(OptionsRecord, displayFlags) == 22);
static_assert(offsetof(OptionsRecord, backgroundColor) == 24);
static_assert(offsetof(OptionsRecord, graphColor) == 25);
static_assert(offsetof(OptionsRecord, titleColor) == 30);
static_assert(offsetof(OptionsRecord, spare) == 31);

inline constexpr int COLOR_COUNT = 6;
inline constexpr LONG ColorTable[COLOR_COUNT] = {CLR_YELLOW, CLR_GREEN, CLR_RED,
                                                 CLR_BLUE,   CLR_BLACK, CLR_WHITE};

inline constexpr const char* PROFILE_APP = "Corvane";
inline constexpr const char* PROFILE_KEY = "Options";
// A key is one file name, which the store's temporary file lengthens by 8 characters.
inline constexpr size_t PROFILE_KEY_SIZE = 248;

struct SettingsState {
    OptionsRecord options;
    OptionsRecord optionsSnapshot;
    LONG backgroundColorValue;
    LONG titleColorValue;
    LONG graphColorValue[MAX_CURVES];
    // The colour-table indexes of the curves beyond the record's slots, curve MAX_GRAPHS first.
    UCHAR colorBeyondRecord[MAX_CURVES - MAX_GRAPHS];
    USHORT saveOnExit = 1;
    // Set when the stored value exists but could not be read: the exit save leaves that file as
    // it is; a Save Config that succeeds replaces it and clears the flag.
    USHORT keepStoredValue = 0;
    // Set when the load fell back to the defaults: the default place then counts from the
    // lower-left corner of the desktop's work area, which the window's creation knows.
    USHORT defaultsApplied = 0;
    // Set when the command line placed the window for this run alone: the exit save keeps the
    // stored place and size; Save Config stores the window as it stands.
    USHORT placeForThisRun = 0;
    // Bit s: series s, switched by the user but held by no display flag, is shown. The record's
    // 32 bytes have no bit to spare for it: it follows the keyed text's "<id>.shown" entries.
    USHORT seriesShown = 0;
    // The keyed text beside the record, with unknown keys kept as they were read.
    TextSettings text;
    // As keepStoredValue, for the text: set when the stored text was not read whole.
    USHORT textKeepStoredValue = 0;
    // Set when the text changed since it was loaded or last saved: only then does the exit save
    // write it.
    USHORT textChanged = 0;
    // Whether a thrashing episode's start is sent as a desktop notification, and the rule's
    // thresholds; both kept in the keyed text.
    USHORT thrashingNotifications = 1;
    ThrashingThresholds thrashing;
};

// The colour-table index of curve g, in the record or beside it.
inline UCHAR& CurveColor(SettingsState& state, int g) {
    return g < MAX_GRAPHS ? state.options.graphColor[g] : state.colorBeyondRecord[g - MAX_GRAPHS];
}
inline UCHAR CurveColor(const SettingsState& state, int g) {
    return g < MAX_GRAPHS ? state.options.graphColor[g] : state.colorBeyondRecord[g - MAX_GRAPHS];
}

// Puts the settings back to their state at program start.
void ResetSettingsState(SettingsState& settings);

// Whether series s is shown: while the display flag its row names is set, while its bit of
// seriesShown is set for a series the user switches otherwise, and always for the rest.
inline bool SeriesShown(const SettingsState& state, int s) {
    const SeriesRow& row = SeriesCatalogue[s];
    if (row.displayFlag != 0) {
        return (state.options.displayFlags & row.displayFlag) != 0;
    }
    return row.switchText == nullptr || (state.seriesShown & (1u << s)) != 0;
}

// Shows series s if it is hidden and hides it if it is shown, in the keyed text too for a series
// without a display flag; a series always shown stays so.
void ToggleSeriesShown(SettingsState& state, int s);

// Thrashing notifications on if off and off if on, in the keyed text too.
void ToggleThrashingNotifications(SettingsState& state);

inline USHORT SmoothingModeOf(const OptionsRecord& options) {
    return USHORT((options.displayFlags & DF_SMOOTHING) >> DF_SMOOTHING_SHIFT);
}

// The key of the record kept for the source named node: PROFILE_KEY for this machine (an empty
// name), "Options@host:port" for a node. The node's letters are taken in lower case (host names
// are), characters outside letters, digits and ".-_:[]" as %XX, and a key that would be too long
// keeps its start and ends in '~' and a hash of the whole name, so that every node has a key of
// its own that the store takes. size is at least PROFILE_KEY_SIZE.
void FormatProfileKey(const char* node, char* key, size_t size);
// The key of the keyed text of that source, by the same rule: TEXT_SETTINGS_KEY for this machine,
// "Settings@host:port" for a node.
void FormatTextSettingsKey(const char* node, char* key, size_t size);

// The message of a failed read or write; a very long path in the reason is cut to fit.
inline constexpr size_t OPTIONS_MESSAGE_SIZE = 512;

enum OptionsStatus {
    OPTIONS_LOADED,
    // Nothing stored: the defaults of a first start.
    OPTIONS_FIRST_START,
    // A stored value that could not be read: the defaults, and the value kept as it is.
    OPTIONS_NOT_READ,
    OPTIONS_OUT_OF_RANGE,
    OPTIONS_COLORS_RESET,
    OPTIONS_SAVED,
    OPTIONS_SAVE_FAILED,
    // The exit save had nothing to write, or was told to leave the stored value.
    OPTIONS_NOT_WRITTEN,
};

struct OptionsOutcome {
    OptionsStatus status = OPTIONS_LOADED;
    // The sentence for the user; empty when there is nothing to tell.
    char message[OPTIONS_MESSAGE_SIZE] = {};
};

// Read from and written to the key of the source named node (empty for this machine) in the
// profile store of hab. None of them shows a message: the window shows the outcome's, at most
// one per call.
OptionsOutcome LoadOptions(SettingsState& settings, HAB hab, const char* node);
OptionsOutcome SaveOptions(SettingsState& settings, HAB hab, const char* node);
OptionsOutcome SaveOptionsOnExit(SettingsState& settings, HAB hab, const char* node);

// The keyed text beside the record, loaded at the same moment and saved beside it; seriesShown
// follows its entries, and a series without one is shown by its first-start rule, the zswap
// curves where this machine uses zswap: on this machine alone, as its zswap says nothing of a
// node's. The thrashing notification's switch and thresholds follow it too.
TextLoadOutcome LoadSettingsText(SettingsState& settings, HAB hab, const char* node);
TextSaveOutcome SaveSettingsText(SettingsState& settings, HAB hab, const char* node);
// Writes only a text changed since, and nothing after a Quit without saving.
TextSaveOutcome SaveSettingsTextOnExit(SettingsState& settings, HAB hab, const char* node);
void ResetColors(OptionsRecord& options);
void ComputeColorValues(SettingsState& settings);
// Curve g takes colour index of the table; a curve beyond the record's slots keeps it in the
// settings text.
void SetCurveColor(SettingsState& settings, int g, UCHAR index);

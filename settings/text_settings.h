// SPDX-License-Identifier: MIT
// The second settings record, beside the 32-byte one: keyed text, one key=value line each, for
// what that record has no room for. Read, written and stored whole through the profile store.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pmtypes.h"

inline constexpr size_t TEXT_SETTINGS_MAX_ENTRIES = 64;
// Bytes of a key, of [a-z0-9_.-], and of a value, printable UTF-8.
inline constexpr size_t TEXT_SETTING_KEY_SIZE = 48;
inline constexpr size_t TEXT_SETTING_VALUE_SIZE = 256;
// The stored text may take no more; no record the functions below make formats to more.
inline constexpr size_t TEXT_SETTINGS_MAX_BYTES = 16384;
// The skipped lines a parse names one by one; the rest it only counts.
inline constexpr size_t TEXT_SETTINGS_NAMED_PROBLEMS = 8;
inline constexpr size_t TEXT_SETTINGS_SENTENCE_SIZE = 1024;
inline constexpr size_t TEXT_SETTINGS_MESSAGE_SIZE = 1536;

// The key under PROFILE_APP this machine's text is stored as; a node's is FormatTextSettingsKey's.
inline constexpr const char* TEXT_SETTINGS_KEY = "Settings";

struct TextSetting {
    char key[TEXT_SETTING_KEY_SIZE + 1];
    char value[TEXT_SETTING_VALUE_SIZE + 1];
};

// Entries in the order of their keys, each key once. Change it through the functions below,
// which keep that order and the bounds.
struct TextSettings {
    TextSetting entries[TEXT_SETTINGS_MAX_ENTRIES];
    size_t count = 0;
};

struct TextLineProblem {
    ULONG line;
    const char* reason;
};

struct TextParseOutcome {
    // The text was refused as a whole and the record left empty.
    bool refused = false;
    // Lines skipped, the first TEXT_SETTINGS_NAMED_PROBLEMS of them named in problems.
    ULONG skippedLines = 0;
    TextLineProblem problems[TEXT_SETTINGS_NAMED_PROBLEMS] = {};
    // Why it was refused or which lines were skipped, in sentences; empty when all was read.
    char sentence[TEXT_SETTINGS_SENTENCE_SIZE] = {};
};

enum TextLoadStatus {
    TEXT_LOADED,
    TEXT_NONE_STORED,
    TEXT_UNREADABLE,
    TEXT_REFUSED,
};

struct TextLoadOutcome {
    TextLoadStatus status = TEXT_NONE_STORED;
    // Set when the stored value exists but was not read whole (unreadable, refused, or lines
    // skipped, which a newer version may have written): the exit save must leave it as it is.
    bool keepStoredValue = false;
    TextParseOutcome parse;
    // What the window may show; empty when there is nothing to tell.
    char message[TEXT_SETTINGS_MESSAGE_SIZE] = {};
};

enum TextSaveStatus {
    TEXT_SAVED,
    TEXT_SAVE_FAILED,
    // The exit save found keepStoredValue set and wrote nothing.
    TEXT_LEFT_AS_IS,
};

struct TextSaveOutcome {
    TextSaveStatus status = TEXT_SAVED;
    // The store's reason, for the window or the session's log; empty unless the save failed.
    char message[TEXT_SETTINGS_MESSAGE_SIZE] = {};
};

// Safe for any bytes. Refuses as a whole text over TEXT_SETTINGS_MAX_BYTES, with a NUL byte or
// not UTF-8; skips lines without '=', with a bad key or value, or beyond the bounds; blank lines
// and lines starting with '#' are comments; spaces and tabs around key and value are dropped;
// of a key given twice the last line counts.
TextParseOutcome ParseTextSettings(std::string_view text, TextSettings& record);
// A comment naming the program, then key=value lines in the order of their keys.
std::string FormatTextSettings(const TextSettings& record);
bool SameTextSettings(const TextSettings& a, const TextSettings& b);

// nullptr when the key is not there.
const char* FindTextSetting(const TextSettings& record, const char* key);
// False, the record as it was, for a bad key or value (empty, too long, control characters,
// not UTF-8, spaces at either end), a new key beyond TEXT_SETTINGS_MAX_ENTRIES, or a record that
// would format to more than TEXT_SETTINGS_MAX_BYTES.
bool SetTextSetting(TextSettings& record, const char* key, const char* value);
void RemoveTextSetting(TextSettings& record, const char* key);

// "1" or "0"; anything else is the fallback.
bool TextSettingFlag(const TextSettings& record, const char* key, bool fallback);
bool SetTextSettingFlag(TextSettings& record, const char* key, bool on);
// Decimal digits from low to high; anything else is the fallback.
ULONG TextSettingNumber(const TextSettings& record, const char* key, ULONG low, ULONG high,
                        ULONG fallback);
bool SetTextSettingNumber(TextSettings& record, const char* key, ULONG value);

// Whether the optional series of that id is drawn, kept as "<id>.shown".
bool SeriesShown(const TextSettings& record, const char* seriesId, bool fallback);
bool SetSeriesShown(TextSettings& record, const char* seriesId, bool shown);

// Read from and written to key under PROFILE_APP. None of them shows a message; the caller shows
// the outcome's. A record that could not be loaded is left empty.
TextLoadOutcome LoadTextSettings(HAB hab, const char* key, TextSettings& record);
// The user's own save: after TEXT_SAVED the caller clears its keepStoredValue.
TextSaveOutcome SaveTextSettings(HAB hab, const char* key, const TextSettings& record);
// Writes nothing while keepStoredValue is set.
TextSaveOutcome SaveTextSettingsOnExit(HAB hab, const char* key, const TextSettings& record,
                                       bool keepStoredValue);

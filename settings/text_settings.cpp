// SPDX-License-Identifier: MIT
#include "settings/text_settings.h"

#include <cstdio>
#include <cstring>

#include "platform/profile.h"
#include "settings/options.h"

namespace {

// Keeps settings as sorted key=value entries in a bounded record and moves them to and from text
// in the profile store. Loading refuses the whole text when it is too long, holds a NUL or is not
// UTF-8; otherwise it parses line by line, skipping bad lines with a reason. Parsing and the
// setters share the same checks and insertion step, so the entries stay ordered and the formatted
// text stays within its byte bound. A load that could not take everything sets keepStoredValue,
// which the caller hands to the exit save so that the stored text survives.
constexpr std::string_view HEADER = "# corvane settings, one key=value a line\n";
// A carriage return is not among the blanks, so ParseLine has to take it off the line's end before
// trimming.
constexpr std::string_view BLANKS = " \t";
constexpr const char* SHOWN_SUFFIX = ".shown";
// 4294967295
constexpr size_t MAX_NUMBER_DIGITS = 10;

// The reasons are string literals because Skip stores the bare pointer in the outcome, where it
// outlives the parse.
constexpr const char* NO_EQUALS = "no '=' in it";
constexpr const char* KEY_EMPTY = "no key before the '='";
constexpr const char* KEY_TOO_LONG = "the key is longer than 48 bytes";
constexpr const char* KEY_CHARACTERS =
    "the key has characters other than a to z, 0 to 9, '.', '-' and '_'";
constexpr const char* VALUE_TOO_LONG = "the value is longer than 256 bytes";
constexpr const char* VALUE_CONTROL = "the value holds a control character";
constexpr const char* VALUE_NOT_UTF8 = "the value is not UTF-8";
constexpr const char* VALUE_SPACES = "the value starts or ends with a space";
constexpr const char* TOO_MANY = "more than 64 settings";
constexpr const char* TOO_LONG_IN_ALL = "the settings would take more than 16384 bytes";

constexpr const char* NOT_READ_PREFIX = "Settings not read; the file is left as it is: ";
constexpr const char* REFUSED_PREFIX = "Settings not used; the file is left as it is: ";
constexpr const char* PARTLY_READ_PREFIX = "Settings partly read; the file is left as it is: ";
constexpr const char* NOT_SAVED_PREFIX = "Settings not saved: ";

bool KeyCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

// Returns nullptr for a good key, otherwise the reason. Capitals are refused rather than folded,
// and neither '=' nor '#' can occur in a key, so a written line splits again at the same place and
// is not taken for a comment.
const char* KeyProblem(std::string_view key) {
    if (key.empty()) {
        return KEY_EMPTY;
    }
    if (key.size() > TEXT_SETTING_KEY_SIZE) {
        return KEY_TOO_LONG;
    }
    for (char c : key) {
        if (!KeyCharacter(c)) {
            return KEY_CHARACTERS;
        }
    }
    return nullptr;
}

// The length of the UTF-8 character at text[at], or 0 where none starts there: no overlong
// forms, no surrogates, nothing past U+10FFFF.
size_t CharacterLength(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) {
        // Past the end this gives 0, which lies in no continuation range, so a character cut off
        // by the end of the text is refused without reading beyond it.
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto follows = [&](size_t i, unsigned low, unsigned high) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) {
        return 1;
    }
    // Leads 0x80 to 0xC1 fall through to 0: they are continuation bytes, or C0 and C1, which could
    // only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return follows(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte's range narrows for two leads: E0 80 80 would be an overlong form and ED
        // A0 80 the surrogate U+D800, while E2 82 AC passes with length 3.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 needs at least 0x90 next, as less would fit in three bytes; F4 allows at most 0x8F,
        // since F4 8F BF BF is U+10FFFF, the last code point.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The offset of the first byte that starts no character, or the text's size.
size_t FirstNonUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t length = CharacterLength(text, at);
        if (length == 0) {
            return at;
        }
        at += length;
    }
    return at;
}

// Returns nullptr for a good value, an empty one included. The UTF-8 check comes before the
// control check, which can then rely on C2 being followed by a byte from 80 to BF. A tab inside a
// value counts as a control character.
const char* ValueProblem(std::string_view value) {
    if (value.size() > TEXT_SETTING_VALUE_SIZE) {
        return VALUE_TOO_LONG;
    }
    if (FirstNonUtf8(value) != value.size()) {
        return VALUE_NOT_UTF8;
    }
    for (size_t i = 0; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        // U+0080 to U+009F, the second set of control characters, are C2 80 to C2 9F.
        const bool c1 =
            c == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            return VALUE_CONTROL;
        }
    }
    // The parse trims blanks around a value, so one stored with a space at either end would come
    // back changed. Parsed values are trimmed already; this catches those handed to
    // SetTextSetting.
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
        return VALUE_SPACES;
    }
    return nullptr;
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// The 2 stands for the '=' and the newline: "a=1" takes 1 + 1 + 2 = 4 bytes.
size_t LineSize(const TextSetting& entry) {
    return std::strlen(entry.key) + std::strlen(entry.value) + 2;
}

size_t FormattedSize(const TextSettings& record) {
    size_t size = HEADER.size();
    for (size_t i = 0; i < record.count; ++i) {
        size += LineSize(record.entries[i]);
    }
    return size;
}

// Where the key is, or where it would go to keep the order.
size_t Position(const TextSettings& record, std::string_view key, bool& found) {
    for (size_t i = 0; i < record.count; ++i) {
        const int order = key.compare(record.entries[i].key);
        if (order <= 0) {
            found = order == 0;
            return i;
        }
    }
    found = false;
    return record.count;
}

// An empty view may have no data at all, which memcpy may not be handed.
void Copy(char* out, std::string_view text) {
    if (!text.empty()) {
        std::memcpy(out, text.data(), text.size());
    }
    out[text.size()] = '\0';
}

// Puts a checked key and value in; formatted is the record's formatted size, kept up to date so
// that a parse need not add it up for every line. The reason when it does not fit.
const char* Put(TextSettings& record, std::string_view key, std::string_view value,
                size_t& formatted) {
    bool found = false;
    const size_t at = Position(record, key, found);
    // A key already present is replaced, so a later duplicate line wins, and it is accepted even
    // when the table is full. Both bounds are checked before anything is changed, so a refusal
    // leaves the record as it was.
    const size_t oldLine = found ? LineSize(record.entries[at]) : 0;
    const size_t newLine = key.size() + value.size() + 2;
    if (!found && record.count == TEXT_SETTINGS_MAX_ENTRIES) {
        return TOO_MANY;
    }
    // The old line is part of formatted, so the subtraction cannot wrap. Turning "a=1" into "a=10"
    // in a 45-byte text gives 45 - 4 + 5 = 46. Holding this bound means that saved text is never
    // too long to load again.
    if (formatted - oldLine + newLine > TEXT_SETTINGS_MAX_BYTES) {
        return TOO_LONG_IN_ALL;
    }
    if (!found) {
        // Moves from the end downwards, so each entry is copied on before its slot is overwritten.
        for (size_t i = record.count; i > at; --i) {
            record.entries[i] = record.entries[i - 1];
        }
        ++record.count;
        Copy(record.entries[at].key, key);
    }
    Copy(record.entries[at].value, value);
    formatted = formatted - oldLine + newLine;
    return nullptr;
}

// Appends to a sentence buffer, cutting what does not fit.
void Append(char* sentence, const char* format, auto... arguments) {
    const size_t used = std::strlen(sentence);
    std::snprintf(sentence + used, TEXT_SETTINGS_SENTENCE_SIZE - used, format, arguments...);
}

// Gives up the whole text, unlike Skip, which gives up one line: the record is left empty and the
// sentence is replaced, not added to.
void Refuse(TextParseOutcome& outcome, TextSettings& record, const char* format,
            auto... arguments) {
    record = TextSettings{};
    outcome.refused = true;
    std::snprintf(outcome.sentence, sizeof outcome.sentence, format, arguments...);
}

// Only the first TEXT_SETTINGS_NAMED_PROBLEMS lines are stored and named, which keeps the index
// inside problems; the count goes on, and ParseTextSettings reports the rest as a number.
void Skip(TextParseOutcome& outcome, ULONG line, const char* reason) {
    if (outcome.skippedLines < TEXT_SETTINGS_NAMED_PROBLEMS) {
        outcome.problems[outcome.skippedLines] = {line, reason};
        Append(outcome.sentence, "%sLine %lu skipped: %s.", outcome.skippedLines == 0 ? "" : " ",
               static_cast<unsigned long>(line), reason);
    }
    ++outcome.skippedLines;
}

void ParseLine(std::string_view line, ULONG number, TextSettings& record, size_t& formatted,
               TextParseOutcome& outcome) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const std::string_view content = Trimmed(line);
    // Comment and blank lines leave nothing in the record, so a later save does not write them
    // back. A '#' further along is ordinary text: "a=1 # x" has the value "1 # x".
    if (content.empty() || content.front() == '#') {
        return;
    }
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) {
        Skip(outcome, number, NO_EQUALS);
        return;
    }
    const std::string_view key = Trimmed(content.substr(0, equals));
    const std::string_view value = Trimmed(content.substr(equals + 1));
    const char* problem = KeyProblem(key);
    if (problem == nullptr) {
        problem = ValueProblem(value);
    }
    if (problem == nullptr) {
        problem = Put(record, key, value, formatted);
    }
    if (problem != nullptr) {
        Skip(outcome, number, problem);
    }
}

// Taking the array by reference keeps its size known, so that sizeof is the whole buffer and not a
// pointer.
void FormatMessage(char (&message)[TEXT_SETTINGS_MESSAGE_SIZE], const char* prefix,
                   const char* reason) {
    std::snprintf(message, sizeof message, "%s%s", prefix, reason);
}

}  // namespace

TextParseOutcome ParseTextSettings(std::string_view text, TextSettings& record) {
    record = TextSettings{};
    TextParseOutcome outcome;
    if (text.size() > TEXT_SETTINGS_MAX_BYTES) {
        Refuse(outcome, record, "The settings take more than the %zu bytes they may.",
               TEXT_SETTINGS_MAX_BYTES);
        return outcome;
    }
    // A NUL is valid UTF-8 and would pass the next check, so it is looked for on its own.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        Refuse(outcome, record, "The settings hold a NUL byte, at byte %zu, so they are not text.",
               nul);
        return outcome;
    }
    if (const size_t bad = FirstNonUtf8(text); bad != text.size()) {
        Refuse(outcome, record, "The settings are not UTF-8 text: byte %zu starts no character.",
               bad);
        return outcome;
    }
    // Counts the header from the start, since a save writes it whether or not the text read had
    // one. A text without it that is close to the bound can therefore have its last lines skipped.
    size_t formatted = HEADER.size();
    ULONG number = 1;
    // Every line counts towards the number, comments and blanks too, so it matches what an editor
    // shows. For "a=1\nb=2" start goes 0, 4, 8 and stops past size 7; a final newline adds no
    // extra line.
    for (size_t start = 0; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ParseLine(text.substr(start, end - start), number, record, formatted, outcome);
        start = end + 1;
    }
    if (outcome.skippedLines > TEXT_SETTINGS_NAMED_PROBLEMS) {
        const unsigned long more = outcome.skippedLines - TEXT_SETTINGS_NAMED_PROBLEMS;
        Append(outcome.sentence, " %lu more %s skipped.", more, more == 1 ? "line" : "lines");
    }
    return outcome;
}

// Entries are written in key order, so equal records give identical text, whatever order their
// settings were made in.
std::string FormatTextSettings(const TextSettings& record) {
    std::string text(HEADER);
    text.reserve(FormattedSize(record));
    for (size_t i = 0; i < record.count && i < TEXT_SETTINGS_MAX_ENTRIES; ++i) {
        text += record.entries[i].key;
        text += '=';
        text += record.entries[i].value;
        text += '\n';
    }
    return text;
}

// Comparing entry by entry is enough because both records are kept in key order.
bool SameTextSettings(const TextSettings& a, const TextSettings& b) {
    if (a.count != b.count) {
        return false;
    }
    for (size_t i = 0; i < a.count && i < TEXT_SETTINGS_MAX_ENTRIES; ++i) {
        if (std::strcmp(a.entries[i].key, b.entries[i].key) != 0 ||
            std::strcmp(a.entries[i].value, b.entries[i].value) != 0) {
            return false;
        }
    }
    return true;
}

// Returns nullptr for a missing key but an empty string for a key stored without a value. The
// pointer leads into the record, so use it before the record is changed: an insertion or removal
// shifts the entries.
const char* FindTextSetting(const TextSettings& record, const char* key) {
    bool found = false;
    const size_t at = Position(record, key, found);
    return found ? record.entries[at].value : nullptr;
}

// Applies the parse's own checks, so what is set here can be read back. On false the record is
// unchanged.
bool SetTextSetting(TextSettings& record, const char* key, const char* value) {
    if (KeyProblem(key) != nullptr || ValueProblem(value) != nullptr) {
        return false;
    }
    size_t formatted = FormattedSize(record);
    return Put(record, key, value, formatted) == nullptr;
}

void RemoveTextSetting(TextSettings& record, const char* key) {
    bool found = false;
    const size_t at = Position(record, key, found);
    if (!found) {
        return;
    }
    // Closes the gap upwards from the removed entry, which keeps the order. The last slot keeps
    // its old copy, now beyond count.
    for (size_t i = at; i + 1 < record.count; ++i) {
        record.entries[i] = record.entries[i + 1];
    }
    --record.count;
}

bool TextSettingFlag(const TextSettings& record, const char* key, bool fallback) {
    const char* value = FindTextSetting(record, key);
    if (value == nullptr) {
        return fallback;
    }
    const std::string_view text = value;
    // Only the exact texts "1" and "0" decide; "true", "01" or an empty value give the fallback,
    // and the stored entry stays as it is.
    return text == "1" ? true : text == "0" ? false : fallback;
}

bool SetTextSettingFlag(TextSettings& record, const char* key, bool on) {
    return SetTextSetting(record, key, on ? "1" : "0");
}

ULONG TextSettingNumber(const TextSettings& record, const char* key, ULONG low, ULONG high,
                        ULONG fallback) {
    const char* value = FindTextSetting(record, key);
    if (value == nullptr) {
        return fallback;
    }
    const std::string_view text = value;
    // Ten digits at most keep the sum below 10,000,000,000, far within 64 bits. Leading zeros
    // count as digits, so an eleven-character "00000000007" gives the fallback.
    if (text.empty() || text.size() > MAX_NUMBER_DIGITS) {
        return fallback;
    }
    // Ten digits overflow 32 bits, so the sum is taken in 64.
    unsigned long long number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return fallback;
        }
        number = number * 10 + unsigned(c - '0');
    }
    // A number out of range is not clamped: with bounds 1 and 100, "250" gives the fallback, not
    // 100.
    return number >= low && number <= high ? ULONG(number) : fallback;
}

bool SetTextSettingNumber(TextSettings& record, const char* key, ULONG value) {
    char text[MAX_NUMBER_DIGITS + 1];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return SetTextSetting(record, key, text);
}

bool SeriesShown(const TextSettings& record, const char* seriesId, bool fallback) {
    char key[TEXT_SETTING_KEY_SIZE + 1];
    // snprintf returns the length it wanted, so a result of sizeof key or more means the key was
    // cut and might name something else. The cast turns a negative error result into a huge value,
    // which is refused too. The id may have TEXT_SETTING_KEY_SIZE - 6 characters, as ".shown"
    // takes six.
    if (size_t(std::snprintf(key, sizeof key, "%s%s", seriesId, SHOWN_SUFFIX)) >= sizeof key) {
        return fallback;
    }
    return TextSettingFlag(record, key, fallback);
}

bool SetSeriesShown(TextSettings& record, const char* seriesId, bool shown) {
    char key[TEXT_SETTING_KEY_SIZE + 1];
    if (size_t(std::snprintf(key, sizeof key, "%s%s", seriesId, SHOWN_SUFFIX)) >= sizeof key) {
        return false;
    }
    return SetTextSettingFlag(record, key, shown);
}

TextLoadOutcome LoadTextSettings(HAB hab, const char* key, TextSettings& record) {
    record = TextSettings{};
    TextLoadOutcome outcome;
    // One byte beyond the bound, so that a value over it reaches the parse, which refuses it.
    std::string buffer(TEXT_SETTINGS_MAX_BYTES + 1, '\0');
    ULONG count = ULONG(buffer.size());
    const BOOL read = WinQueryProfileData(hab, PROFILE_APP, key, buffer.data(), &count);
    const char* readError = WinQueryProfileReadError();
    // Both conditions are needed: a failed read without an error text is not an unreadable file,
    // and may just mean that nothing is stored.
    if (!read && readError[0] != '\0') {
        // A file that is there but cannot be read may hold settings the user still wants.
        outcome.status = TEXT_UNREADABLE;
        outcome.keepStoredValue = true;
        FormatMessage(outcome.message, NOT_READ_PREFIX, readError);
        return outcome;
    }
    if (!read && count == 0) {
        outcome.status = TEXT_NONE_STORED;
        return outcome;
    }
    // A read that succeeds with no bytes also comes here and counts as loaded, with no entries.
    // The parse compares the size with the bound before it looks at the bytes.
    outcome.parse = ParseTextSettings(std::string_view(buffer.data(), count), record);
    if (outcome.parse.refused) {
        outcome.status = TEXT_REFUSED;
        outcome.keepStoredValue = true;
        FormatMessage(outcome.message, REFUSED_PREFIX, outcome.parse.sentence);
        return outcome;
    }
    outcome.status = TEXT_LOADED;
    // The lines skipped may be a newer version's, with bounds wider than this one's.
    if (outcome.parse.skippedLines > 0) {
        outcome.keepStoredValue = true;
        FormatMessage(outcome.message, PARTLY_READ_PREFIX, outcome.parse.sentence);
    }
    return outcome;
}

// Writes whatever the record holds, without asking about keepStoredValue, so an explicit save
// replaces even a text that was refused or partly read.
TextSaveOutcome SaveTextSettings(HAB hab, const char* key, const TextSettings& record) {
    TextSaveOutcome outcome;
    const std::string text = FormatTextSettings(record);
    if (WinWriteProfileData(hab, PROFILE_APP, key, text.data(), ULONG(text.size()))) {
        outcome.status = TEXT_SAVED;
    } else {
        outcome.status = TEXT_SAVE_FAILED;
        FormatMessage(outcome.message, NOT_SAVED_PREFIX, WinQueryProfileWriteError());
    }
    return outcome;
}

TextSaveOutcome SaveTextSettingsOnExit(HAB hab, const char* key, const TextSettings& record,
                                       bool keepStoredValue) {
    // Writing now would replace stored lines that the record does not hold. Whether the text
    // changed at all is not looked at here; that is left to the caller.
    if (keepStoredValue) {
        TextSaveOutcome outcome;
        outcome.status = TEXT_LEFT_AS_IS;
        return outcome;
    }
    return SaveTextSettings(hab, key, record);
}

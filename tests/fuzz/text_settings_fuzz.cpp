// SPDX-License-Identifier: MIT
// The stored settings text, any bytes: the parse keeps only entries within the bounds, in key
// order, and what it keeps formats to a text that parses back to the same record, line for line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/text_settings.h"

namespace {

void Require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TextSettings record;
    static TextSettings again;
    const TextParseOutcome outcome =
        ParseTextSettings(std::string_view(reinterpret_cast<const char*>(data), size), record);
    Require(record.count <= TEXT_SETTINGS_MAX_ENTRIES);
    Require(!outcome.refused || record.count == 0);
    Require(std::strlen(outcome.sentence) < TEXT_SETTINGS_SENTENCE_SIZE);
    for (size_t i = 0; i < record.count; ++i) {
        const TextSetting& entry = record.entries[i];
        Require(std::strlen(entry.key) <= TEXT_SETTING_KEY_SIZE);
        Require(std::strlen(entry.value) <= TEXT_SETTING_VALUE_SIZE);
        Require(i == 0 || std::strcmp(record.entries[i - 1].key, entry.key) < 0);
        Require(FindTextSetting(record, entry.key) == entry.value);
    }

    const std::string text = FormatTextSettings(record);
    Require(text.size() <= TEXT_SETTINGS_MAX_BYTES);
    const TextParseOutcome back = ParseTextSettings(text, again);
    Require(!back.refused && back.skippedLines == 0 && back.sentence[0] == '\0');
    Require(SameTextSettings(record, again));
    Require(FormatTextSettings(again) == text);

    // Every entry the parse kept is one the setter takes as it is.
    for (size_t i = 0; i < record.count; ++i) {
        const std::string value = record.entries[i].value;
        Require(SetTextSetting(again, record.entries[i].key, value.c_str()));
    }
    Require(SameTextSettings(record, again));
    return 0;
}

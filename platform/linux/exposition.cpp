// SPDX-License-Identifier: MIT
#include "platform/linux/exposition.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

// Checks a text line by line and collects the unlabelled samples the caller asked for.
// ScanExposition cuts the text into lines and hands each non-blank one to ReadCommentLine or
// ReadSampleLine, which move a LineCursor from left to right. These readers return nullptr for a
// line they accept, otherwise a constant phrase saying what is wrong. An accepted sample without
// labels goes on to MatchSample, which adds it to the caller's array. Names and tokens are views
// into the caller's text, so nothing is copied.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
constexpr bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsMetricNameStart(char c) {
    return IsLetter(c) || c == '_' || c == ':';
}
constexpr bool IsMetricNameChar(char c) {
    return IsMetricNameStart(c) || IsDigit(c);
}
// Unlike a metric name, a label name takes no colon: in {a:b="c"} the name ends after a, and
// ReadLabelSet then misses its '='.
constexpr bool IsLabelNameStart(char c) {
    return IsLetter(c) || c == '_';
}
constexpr bool IsLabelNameChar(char c) {
    return IsLabelNameStart(c) || IsDigit(c);
}

// Folds only the ASCII capitals of text, whatever the locale; lower must already be in lower case
// or it can never match.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// One line, without its line ending, read from left to right.
struct LineCursor {
    std::string_view line;
    size_t at = 0;
};

bool AtEnd(const LineCursor& cursor) {
    return cursor.at >= cursor.line.size();
}

// The '\0' at the line's end lets a caller compare with an expected character without testing for
// the end first. A NUL byte in the line looks the same, so the loops that consume characters test
// AtEnd instead.
char Peek(const LineCursor& cursor) {
    return AtEnd(cursor) ? '\0' : cursor.line[cursor.at];
}

void SkipBlanks(LineCursor* cursor) {
    while (!AtEnd(*cursor) && IsBlank(cursor->line[cursor->at])) {
        ++cursor->at;
    }
}

// Up to the next blank or the line's end.
std::string_view ReadToken(LineCursor* cursor) {
    const size_t start = cursor->at;
    while (!AtEnd(*cursor) && !IsBlank(cursor->line[cursor->at])) {
        ++cursor->at;
    }
    return cursor->line.substr(start, cursor->at - start);
}

// Does not check the first character by the stricter start rule: callers test it with Peek
// beforehand, otherwise a name such as 9a would pass.
std::string_view ReadName(LineCursor* cursor, bool (*isChar)(char)) {
    const size_t start = cursor->at;
    while (!AtEnd(*cursor) && isChar(cursor->line[cursor->at])) {
        ++cursor->at;
    }
    return cursor->line.substr(start, cursor->at - start);
}

// A float as Go's ParseFloat reads it in the exporters' own parser: a decimal with an optional
// sign and exponent, or NaN and the infinities in any case. A number beyond a double's range
// is refused, as that parser refuses it.
bool ParseSampleValue(std::string_view token, double* value) {
    bool negative = false;
    // The sign is taken off here because from_chars accepts no leading plus.
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) {
        return false;
    }
    // Words are settled here and never reach from_chars, which has spellings of its own for them,
    // such as nan followed by parentheses.
    if (IsLetter(token[0])) {
        if (EqualsIgnoringCase(token, "nan")) {
            *value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (EqualsIgnoringCase(token, "inf") || EqualsIgnoringCase(token, "infinity")) {
            *value = negative ? -std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::infinity();
            return true;
        }
        return false;
    }
    // from_chars would still take a minus sign, so without this test "+-5" would pass as a number.
    if (!IsDigit(token[0]) && token[0] != '.') {
        return false;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number,
                                              std::chars_format::general);
    // The whole token must be used up: "12abc" stops at the a, and "0x10" stops at the x after
    // reading 0, so both are refused.
    if (error != std::errc() || end != token.data() + token.size()) {
        return false;
    }
    *value = negative ? -number : number;
    return true;
}

// Milliseconds since 1970, signed 64 bits.
bool IsTimestamp(std::string_view token) {
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        token.remove_prefix(1);
    }
    if (token.empty() || !IsDigit(token[0])) {
        return false;
    }
    // The number is parsed only to prove that it is one and fits; the timestamp itself is then
    // dropped.
    int64_t number = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number);
    return error == std::errc() && end == token.data() + token.size();
}

// From the opening brace to past the closing one. *labelled tells a set with a label from {}.
const char* ReadLabelSet(LineCursor* cursor, bool* labelled) {
    // The caller has already seen the opening brace, so it is stepped over unchecked.
    ++cursor->at;
    for (;;) {
        SkipBlanks(cursor);
        if (AtEnd(*cursor)) {
            return "a label set is not closed";
        }
        // Tested at the start of each round, so {} and a comma before the brace, as in {a="b",},
        // are both accepted, while {,} fails at the label name.
        if (Peek(*cursor) == '}') {
            ++cursor->at;
            return nullptr;
        }
        if (!IsLabelNameStart(Peek(*cursor))) {
            return "a label name must begin with a letter or '_'";
        }
        ReadName(cursor, IsLabelNameChar);
        SkipBlanks(cursor);
        if (Peek(*cursor) != '=') {
            return "a label name is not followed by '='";
        }
        ++cursor->at;
        SkipBlanks(cursor);
        if (Peek(*cursor) != '"') {
            return "a label value is not quoted";
        }
        ++cursor->at;
        for (;;) {
            if (AtEnd(*cursor)) {
                return "a label value is not closed";
            }
            const char c = cursor->line[cursor->at++];
            if (c == '"') {
                break;
            }
            if (c == '\\') {
                // At the line's end Peek gives '\0', so a lone backslash there is refused as an
                // unknown escape.
                const char escaped = Peek(*cursor);
                if (escaped != '\\' && escaped != '"' && escaped != 'n') {
                    return "a label value holds an unknown escape";
                }
                // Steps over the escaped character so that \" does not end the value, while in \\"
                // the quote after the pair does.
                ++cursor->at;
            }
        }
        *labelled = true;
        SkipBlanks(cursor);
        if (Peek(*cursor) == ',') {
            ++cursor->at;
        } else if (Peek(*cursor) != '}') {
            // A closing brace is left for the next round to consume. A line that ends right after
            // a value also gets this reason.
            return "labels are not separated by ','";
        }
    }
}

// A line that starts with '#': HELP and TYPE lines are checked, any other is a comment.
const char* ReadCommentLine(LineCursor* cursor) {
    ++cursor->at;
    SkipBlanks(cursor);
    const std::string_view keyword = ReadToken(cursor);
    if (keyword != "HELP" && keyword != "TYPE") {
        return nullptr;
    }
    SkipBlanks(cursor);
    if (!IsMetricNameStart(Peek(*cursor))) {
        return "a HELP or TYPE line names no metric";
    }
    ReadName(cursor, IsMetricNameChar);
    // ReadName stops at the first character a name cannot hold, so foo-bar is caught here at its
    // '-' instead of passing as foo.
    if (!AtEnd(*cursor) && !IsBlank(Peek(*cursor))) {
        return "a HELP or TYPE line names no metric";
    }
    SkipBlanks(cursor);
    if (keyword == "HELP") {
        while (!AtEnd(*cursor)) {
            if (cursor->line[cursor->at++] == '\\') {
                const char escaped = Peek(*cursor);
                // Help text is not quoted, so \" is no escape here, unlike in a label value.
                if (escaped != '\\' && escaped != 'n') {
                    return "a HELP text holds an unknown escape";
                }
                ++cursor->at;
            }
        }
        return nullptr;
    }
    const std::string_view type = ReadToken(cursor);
    if (type != "counter" && type != "gauge" && type != "histogram" && type != "summary" &&
        type != "untyped") {
        return "a TYPE line names no known type";
    }
    SkipBlanks(cursor);
    return AtEnd(*cursor) ? nullptr : "something follows the type";
}

// name, an optional label set, the value, an optional timestamp.
const char* ReadSampleLine(LineCursor* cursor, std::string_view* name, bool* labelled,
                           double* value) {
    if (!IsMetricNameStart(Peek(*cursor))) {
        return "a metric name must begin with a letter, '_' or ':'";
    }
    *name = ReadName(cursor, IsMetricNameChar);
    *labelled = false;
    SkipBlanks(cursor);
    // Blanks are allowed before the brace and after it, and a line without a brace goes straight
    // on to its value.
    if (Peek(*cursor) == '{') {
        if (const char* reason = ReadLabelSet(cursor, labelled)) {
            return reason;
        }
        SkipBlanks(cursor);
    }
    const std::string_view valueToken = ReadToken(cursor);
    if (valueToken.empty()) {
        return "a sample has no value";
    }
    if (!ParseSampleValue(valueToken, value)) {
        return "a value is not a number";
    }
    SkipBlanks(cursor);
    if (AtEnd(*cursor)) {
        return nullptr;
    }
    if (!IsTimestamp(ReadToken(cursor))) {
        return "a timestamp is not a whole number of milliseconds";
    }
    SkipBlanks(cursor);
    return AtEnd(*cursor) ? nullptr : "something follows the timestamp";
}

// Goes through all the wants, since one name may satisfy several, for example an exact name and a
// prefix of it. With prefix ab, the samples ab_x 3 and ab_y 4 leave value 7 and samples 2. The
// entries of found must be zeroed before the first call, as a count above zero marks an exact name
// as already seen.
const char* MatchSample(std::string_view name, double value, const ExpositionWant* wants,
                        ULONG count, ExpositionFound* found) {
    for (ULONG i = 0; i < count; ++i) {
        if (wants[i].prefix) {
            if (name.starts_with(wants[i].name)) {
                found[i].value += value;
                ++found[i].samples;
            }
        } else if (name == wants[i].name) {
            if (found[i].samples > 0) {
                return "a metric is served twice without labels";
            }
            found[i].value = value;
            found[i].samples = 1;
        }
    }
    return nullptr;
}

}  // namespace

bool ScanExposition(std::string_view text, const ExpositionWant* wants, ULONG count,
                    ExpositionFound* found, ExpositionScan* scan) {
    // Done before any line is read, so leftovers from an earlier scan cannot be summed or taken
    // for duplicates. An empty text then returns true with no samples, which the caller has to
    // tell apart.
    for (ULONG i = 0; i < count; ++i) {
        found[i] = ExpositionFound{0, 0};
    }
    *scan = ExpositionScan{0, 0, nullptr};
    ULONG lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            scan->badLine = lineNumber;
            scan->reason = "the text ends in the middle of a line";
            return false;
        }
        LineCursor cursor{text.substr(start, newline - start)};
        // Moved on before any continue below, or a blank line would be read forever.
        start = newline + 1;
        // Lines ending in CR LF are accepted too; a CR left in place would become part of the last
        // token and spoil a value such as 5.
        if (cursor.line.ends_with('\r')) {
            cursor.line.remove_suffix(1);
        }
        SkipBlanks(&cursor);
        const char* reason = nullptr;
        if (AtEnd(cursor)) {
            continue;
        }
        if (Peek(cursor) == '#') {
            reason = ReadCommentLine(&cursor);
        } else {
            std::string_view name;
            bool labelled = false;
            double value = 0;
            reason = ReadSampleLine(&cursor, &name, &labelled, &value);
            if (reason == nullptr) {
                // Counted before matching, so labelled samples count as well, and so does the one
                // refused as a duplicate.
                ++scan->samples;
                if (!labelled) {
                    reason = MatchSample(name, value, wants, count, found);
                }
            }
        }
        if (reason != nullptr) {
            // Results of the lines before this one stay in found, so they are partial when the
            // scan returns false.
            scan->badLine = lineNumber;
            scan->reason = reason;
            return false;
        }
    }
    return true;
}

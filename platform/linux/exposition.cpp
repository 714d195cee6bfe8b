// SPDX-License-Identifier: MIT
#include "platform/linux/exposition.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>

namespace {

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
constexpr bool IsLabelNameStart(char c) {
    return IsLetter(c) || c == '_';
}

// The name loops run over most of a body's bytes: one look-up a byte instead of five compares.
struct NameChars {
    bool metric[256];
    bool label[256];
};
constexpr NameChars NAME_CHARS = [] {
    NameChars chars{};
    for (int c = 0; c < 256; ++c) {
        chars.label[c] = IsLabelNameStart(char(c)) || IsDigit(char(c));
        chars.metric[c] = chars.label[c] || c == ':';
    }
    return chars;
}();

constexpr bool IsMetricNameChar(char c) {
    return NAME_CHARS.metric[static_cast<unsigned char>(c)];
}
constexpr bool IsLabelNameChar(char c) {
    return NAME_CHARS.label[static_cast<unsigned char>(c)];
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

// A decimal as from_chars reads one: digits with at most one '.', at least one of them, and an
// optional exponent. *magnitude is where its first significant digit stands, e with
// 10^e <= |x| < 10^(e+1), and *zero tells that it has none. The exponent stops growing past any
// length a token in memory can have, so its digits cannot overflow and the sign stays right.
bool ReadDecimal(std::string_view token, int64_t* magnitude, bool* zero) {
    constexpr int64_t EXPONENT_BOUND = 1'000'000'000'000'000;
    size_t at = 0;
    size_t digits = 0;
    int64_t lead = 0;
    bool significant = false;
    for (; at < token.size() && IsDigit(token[at]); ++at, ++digits) {
        if (significant) {
            ++lead;
        } else {
            significant = token[at] != '0';
        }
    }
    if (at < token.size() && token[at] == '.') {
        for (++at; at < token.size() && IsDigit(token[at]); ++at, ++digits) {
            if (!significant) {
                --lead;
                significant = token[at] != '0';
            }
        }
    }
    if (digits == 0) {
        return false;
    }
    int64_t exponent = 0;
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        const bool negative = at < token.size() && token[at] == '-';
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
            ++at;
        }
        if (at == token.size()) {
            return false;
        }
        for (; at < token.size() && IsDigit(token[at]); ++at) {
            if (exponent < EXPONENT_BOUND) {
                exponent = exponent * 10 + (token[at] - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    *magnitude = lead + exponent;
    *zero = !significant;
    return at == token.size();
}

// A float as Go's ParseFloat reads it in the exporters' own parser: a decimal with an optional
// sign and exponent, or NaN and the infinities in any case. A number beyond a double's range
// is refused, as that parser refuses it; one too small for a double reads as zero of its sign,
// as that parser and the client library read it. With value nullptr the token is only checked,
// which a decimal below 10^308 needs no conversion for.
bool ParseSampleValue(std::string_view token, double* value) {
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        token.remove_prefix(1);
    }
    if (token.empty()) {
        return false;
    }
    double number = 0;
    if (IsLetter(token[0])) {
        if (EqualsIgnoringCase(token, "nan")) {
            number = std::numeric_limits<double>::quiet_NaN();
        } else if (EqualsIgnoringCase(token, "inf") || EqualsIgnoringCase(token, "infinity")) {
            number = std::numeric_limits<double>::infinity();
        } else {
            return false;
        }
    } else {
        int64_t magnitude = 0;
        bool zero = false;
        if (!ReadDecimal(token, &magnitude, &zero) || (!zero && magnitude > 308)) {
            return false;
        }
        if (value == nullptr && (zero || magnitude < 308)) {
            return true;
        }
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), number,
                                                  std::chars_format::general);
        if (end != token.data() + token.size()) {
            return false;
        }
        if (error == std::errc::result_out_of_range) {
            // from_chars tells only that the result is beyond a double, too large or too small,
            // and leaves number alone; a number below 1 cannot be too large.
            if (magnitude >= 0) {
                return false;
            }
            number = 0;
        } else if (error != std::errc()) {
            return false;
        }
    }
    if (value != nullptr) {
        *value = negative ? -number : number;
    }
    return true;
}

// Milliseconds since 1970, signed 64 bits, as Go's ParseInt reads them: from_chars takes the
// '-' itself, so the smallest one is read whole, but not a '+'.
bool IsTimestamp(std::string_view token) {
    if (token.starts_with('+')) {
        token.remove_prefix(1);
        if (token.empty() || !IsDigit(token[0])) {
            return false;
        }
    }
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

// A line that starts with '#': HELP and TYPE lines are checked, any other is a comment. *name is
// the metric a HELP or TYPE line names, once it is read.
const char* ReadCommentLine(LineCursor* cursor, std::string_view* name) {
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
    *name = ReadName(cursor, IsMetricNameChar);
    if (!AtEnd(*cursor) && !IsBlank(Peek(*cursor))) {
        return "a HELP or TYPE line names no metric";
    }
    SkipBlanks(cursor);
    if (keyword == "HELP") {
        const std::string_view help = cursor->line.substr(cursor->at);
        for (size_t at = help.find('\\'); at != std::string_view::npos;
             at = help.find('\\', at + 2)) {
            const char escaped = at + 1 < help.size() ? help[at + 1] : '\0';
            if (escaped != '\\' && escaped != 'n') {
                return "a HELP text holds an unknown escape";
            }
        }
        return nullptr;
    }
    // The exporters' parser takes a type in any case.
    const std::string_view type = ReadToken(cursor);
    if (!EqualsIgnoringCase(type, "counter") && !EqualsIgnoringCase(type, "gauge") &&
        !EqualsIgnoringCase(type, "histogram") && !EqualsIgnoringCase(type, "summary") &&
        !EqualsIgnoringCase(type, "untyped")) {
        return "a TYPE line names no known type";
    }
    SkipBlanks(cursor);
    return AtEnd(*cursor) ? nullptr : "something follows the type";
}

bool IsWanted(std::string_view name, const ExpositionWant* wants, ULONG count) {
    for (ULONG i = 0; i < count; ++i) {
        if (wants[i].prefix ? name.starts_with(wants[i].name) : name == wants[i].name) {
            return true;
        }
    }
    return false;
}

void MatchSample(std::string_view name, double value, const ExpositionWant* wants, ULONG count,
                 ExpositionFound* found) {
    for (ULONG i = 0; i < count; ++i) {
        if (wants[i].prefix) {
            if (name.starts_with(wants[i].name)) {
                found[i].value += value;
                ++found[i].samples;
            }
        } else if (name == wants[i].name) {
            if (found[i].samples == 0) {
                found[i].value = value;
            }
            ++found[i].samples;
        }
    }
}

// *name, an optional label set, the value, an optional timestamp. The value of an unlabelled
// sample of a wanted metric goes into found; any other is only checked.
const char* ReadSampleLine(LineCursor* cursor, const ExpositionWant* wants, ULONG count,
                           ExpositionFound* found, std::string_view* name) {
    if (!IsMetricNameStart(Peek(*cursor))) {
        return "a metric name must begin with a letter, '_' or ':'";
    }
    *name = ReadName(cursor, IsMetricNameChar);
    bool labelled = false;
    SkipBlanks(cursor);
    if (Peek(*cursor) == '{') {
        if (const char* reason = ReadLabelSet(cursor, &labelled)) {
            return reason;
        }
        SkipBlanks(cursor);
    }
    const std::string_view valueToken = ReadToken(cursor);
    if (valueToken.empty()) {
        return "a sample has no value";
    }
    const bool wanted = !labelled && IsWanted(*name, wants, count);
    double value = 0;
    if (!ParseSampleValue(valueToken, wanted ? &value : nullptr)) {
        return "a value is not a number";
    }
    SkipBlanks(cursor);
    if (!AtEnd(*cursor)) {
        if (!IsTimestamp(ReadToken(cursor))) {
            return "a timestamp is not a whole number of milliseconds";
        }
        SkipBlanks(cursor);
        if (!AtEnd(*cursor)) {
            return "something follows the timestamp";
        }
    }
    if (wanted) {
        MatchSample(*name, value, wants, count, found);
    }
    return nullptr;
}

// Whether a line (past its leading blanks) may be a wanted metric's, as cheaply as it can be
// told: most of an exporter's lines are passed over at their first byte, the others once their
// metric's name is read. A line this passes is read as the format; one it does not is no wanted
// metric's, whatever it holds.
bool MayBeWanted(LineCursor cursor, const bool* firstBytes, const ExpositionWant* wants,
                 ULONG count) {
    if (Peek(cursor) == '#') {
        ++cursor.at;
        SkipBlanks(&cursor);
        const std::string_view keyword = ReadToken(&cursor);
        if (keyword != "HELP" && keyword != "TYPE") {
            return false;
        }
        SkipBlanks(&cursor);
    }
    if (!firstBytes[static_cast<unsigned char>(Peek(cursor))]) {
        return false;
    }
    return IsWanted(ReadName(&cursor, IsMetricNameChar), wants, count);
}

bool Refuse(ExpositionScan* scan, ULONG line, const char* reason) {
    scan->badLine = line;
    scan->reason = reason;
    return false;
}

}  // namespace

bool ScanExposition(std::string_view text, const ExpositionWant* wants, ULONG count,
                    ExpositionFound* found, ExpositionScan* scan, ExpositionLines lines) {
    bool firstBytes[256] = {};
    for (ULONG i = 0; i < count; ++i) {
        found[i] = ExpositionFound{0, 0};
        // An empty name or prefix may begin any line.
        if (wants[i].name.empty()) {
            std::fill(std::begin(firstBytes), std::end(firstBytes), true);
        } else {
            firstBytes[static_cast<unsigned char>(wants[i].name[0])] = true;
        }
    }
    *scan = ExpositionScan{0, 0, nullptr};
    ULONG lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        ++lineNumber;
        const size_t newline = text.find('\n', start);
        const bool ended = newline != std::string_view::npos;
        LineCursor cursor{text.substr(start, (ended ? newline : text.size()) - start)};
        start = ended ? newline + 1 : text.size();
        if (cursor.line.ends_with('\r')) {
            cursor.line.remove_suffix(1);
        }
        SkipBlanks(&cursor);
        if (AtEnd(cursor)) {
            continue;
        }
        if (!ended) {
            return Refuse(scan, lineNumber, "the text ends in the middle of a line");
        }
        if (lines == ExpositionLines::WANTED && !MayBeWanted(cursor, firstBytes, wants, count)) {
            continue;
        }
        // Whether a line is wanted matters only once it is found not to be the format.
        std::string_view name;
        const bool sample = Peek(cursor) != '#';
        const char* reason = sample ? ReadSampleLine(&cursor, wants, count, found, &name)
                                    : ReadCommentLine(&cursor, &name);
        if (reason == nullptr) {
            scan->samples += sample ? 1 : 0;
        } else if (!name.empty() && IsWanted(name, wants, count)) {
            return Refuse(scan, lineNumber, reason);
        } else if (scan->badLine == 0) {
            scan->badLine = lineNumber;
            scan->reason = reason;
        }
    }
    return true;
}

// SPDX-License-Identifier: MIT
#include "settings/text_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/options.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"
#include "tests/fakepm/fake_win.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The expected texts are written out here rather than taken from the code under test, so a change
// of wording there fails these tests until it is made here too. The header takes 41 bytes with its
// newline, and those bytes count toward the 16384 that a saved text may have.
constexpr const char* HEADER = "# corvane settings, one key=value a line\n";
constexpr const char* NO_EQUALS = "no '=' in it";
constexpr const char* KEY_EMPTY = "no key before the '='";
constexpr const char* KEY_TOO_LONG = "the key is longer than 48 bytes";
constexpr const char* KEY_CHARACTERS =
    "the key has characters other than a to z, 0 to 9, '.', '-' and '_'";
constexpr const char* VALUE_TOO_LONG = "the value is longer than 256 bytes";
constexpr const char* VALUE_CONTROL = "the value holds a control character";
constexpr const char* TOO_MANY = "more than 64 settings";
constexpr const char* TOO_LONG_IN_ALL = "the settings would take more than 16384 bytes";

// Copies the keys and values into strings, so that a comparison is by content. The record's own
// order is kept, and each check against an Entries list is therefore a check of the key order as
// well.
Entries EntriesOf(const TextSettings& record) {
    Entries entries;
    for (size_t i = 0; i < record.count; ++i) {
        entries.emplace_back(record.entries[i].key, record.entries[i].value);
    }
    return entries;
}

std::vector<std::pair<ULONG, std::string>> ProblemsOf(const TextParseOutcome& outcome) {
    std::vector<std::pair<ULONG, std::string>> problems;
    // skippedLines goes on counting after the named problems are used up, so both bounds are
    // needed. With 3000 skipped lines the loop stops after the 8 that have an entry.
    for (ULONG i = 0; i < outcome.skippedLines && i < TEXT_SETTINGS_NAMED_PROBLEMS; ++i) {
        problems.emplace_back(outcome.problems[i].line, outcome.problems[i].reason);
    }
    return problems;
}

std::string Repeated(const std::string& text, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

// k00, k01, ...
std::string NumberedKey(size_t i) {
    // Two digits at least keep the names in number order when they are sorted as text, up to k99;
    // k100 would sort before k11. Up to there a key takes 3 bytes, which the byte sums in the
    // tests below count on.
    char key[16];
    std::snprintf(key, sizeof key, "k%02zu", i);
    return key;
}

// n lines of distinct keys, each with the value.
std::string DistinctKeys(size_t n, const std::string& value = "v") {
    // A line takes 3 + 1 + the value's length + 1 bytes, so the default value gives lines of 6
    // bytes.
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text.append(NumberedKey(i)).append("=").append(value).append("\n");
    }
    return text;
}

// One text and all that should come of it. The entries stand in key order, not in the order of the
// text. Line numbers in skipped count from 1, with comments and blank lines included. A case may
// list no more skipped lines than the outcome names, since the list is compared with both the
// named problems and the full count.
struct ParseCase {
    const char* name;
    std::string text;
    Entries entries;
    std::vector<std::pair<ULONG, std::string>> skipped;
    // Set for a text refused as a whole: the sentence that says why.
    std::string refusal;
};

// Covers the two ways a parse can go wrong. A bad line is skipped alone and the lines around it
// are kept, while a text that is too large, holds a NUL or is not UTF-8 is refused whole and
// leaves the record empty, even where good lines come before the bad byte.
TEST(TextSettingsParse, ReadsWhatItCanOfOddAndHostileTexts) {
    const std::string key48(48, 'k');
    const std::string value256(256, 'v');
    Entries sixtyFour;
    for (size_t i = 0; i < 64; ++i) {
        sixtyFour.emplace_back(NumberedKey(i), "v");
    }
    Entries sixtyFourThenChanged = sixtyFour;
    sixtyFourThenChanged[3].second = "changed";

    // Byte positions in the refusals count from 0: in "a=1\nb=\xff\n" the bad byte is number 6.
    // For a bad sequence the position is that of its first byte. The NUL case gives its length of
    // 8, as the string would otherwise end at the NUL. The UTF-8 literals are split before the "e"
    // because a hex escape takes in every hex digit that follows it. A carriage return is dropped
    // at a line's end but counts as a control character inside a value.
    const ParseCase cases[] = {
        {"empty", "", {}, {}, ""},
        {"plain lines, put in key order", "b=2\na=1\n", {{"a", "1"}, {"b", "2"}}, {}, ""},
        {"CRLF line ends", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}, {}, ""},
        {"no final newline", "a=1\nb=2", {{"a", "1"}, {"b", "2"}}, {}, ""},
        {"spaces and tabs around key, '=' and value",
         "  a = 1 \n\tb\t=\t2\t\r\n",
         {{"a", "1"}, {"b", "2"}},
         {},
         ""},
        {"'=' in the value",
         "url=http://h:9100/?a=b=c\n",
         {{"url", "http://h:9100/?a=b=c"}},
         {},
         ""},
        {"'#' within a value", "a=#not a comment\n", {{"a", "#not a comment"}}, {}, ""},
        {"empty value", "a=\nb=   \n", {{"a", ""}, {"b", ""}}, {}, ""},
        {"comments and blank lines",
         "# comment\n\n   \n\t# indented comment\n#x=1\na=1\n\n",
         {{"a", "1"}},
         {},
         ""},
        {"a key in capitals", "Zswpout.shown=1\nb=2\n", {{"b", "2"}}, {{1, KEY_CHARACTERS}}, ""},
        {"a key with a space in it", "a b=1\n", {}, {{1, KEY_CHARACTERS}}, ""},
        {"duplicate keys: the last wins", "a=1\nb=2\na=3\n", {{"a", "3"}, {"b", "2"}}, {}, ""},
        {"no '='", "junk\na=1\n", {{"a", "1"}}, {{1, NO_EQUALS}}, ""},
        {"no key", "=1\n  =2\n", {}, {{1, KEY_EMPTY}, {2, KEY_EMPTY}}, ""},
        {"a key of 48 bytes and one of 49",
         key48 + "=1\n" + key48 + "x=2\n",
         {{key48, "1"}},
         {{2, KEY_TOO_LONG}},
         ""},
        {"a value of 256 bytes and one of 257",
         "a=" + value256 + "\nb=" + value256 + "v\n",
         {{"a", value256}},
         {{2, VALUE_TOO_LONG}},
         ""},
        {"a very long line",
         "a=1\nb=" + std::string(12000, 'x') + "\nc=3\n",
         {{"a", "1"}, {"c", "3"}},
         {{2, VALUE_TOO_LONG}},
         ""},
        {"control characters in values",
         "a=x\ty\nb=x\x1by\nc=x\x7fy\nd=x\ry\ne=\xc2\x85\nf=ok\n",
         {{"f", "ok"}},
         {{1, VALUE_CONTROL},
          {2, VALUE_CONTROL},
          {3, VALUE_CONTROL},
          {4, VALUE_CONTROL},
          {5, VALUE_CONTROL}},
         ""},
        {"UTF-8 text in a value",
         "name=Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x9c\x93 \xf0\x9f\x90\xa7\n",
         {{"name",
           "Gr\xc3\xbc\xc3\x9f"
           "e \xe2\x9c\x93 \xf0\x9f\x90\xa7"}},
         {},
         ""},
        {"64 keys, then a 65th refused, then a known key changed",
         DistinctKeys(64) + "zz=1\nk03=changed\n",
         sixtyFourThenChanged,
         {{65, TOO_MANY}},
         ""},
        {"a NUL byte",
         std::string("a=1\0b=2\n", 8),
         {},
         {},
         "The settings hold a NUL byte, at byte 3, so they are not text."},
        {"a byte that is never UTF-8",
         "a=1\nb=\xff\n",
         {},
         {},
         "The settings are not UTF-8 text: byte 6 starts no character."},
        {"an overlong '/'",
         "a=\xc0\xaf\n",
         {},
         {},
         "The settings are not UTF-8 text: byte 2 starts no character."},
        {"a surrogate",
         "a=\xed\xa0\x80\n",
         {},
         {},
         "The settings are not UTF-8 text: byte 2 starts no character."},
        {"beyond U+10FFFF",
         "a=\xf4\x90\x80\x80\n",
         {},
         {},
         "The settings are not UTF-8 text: byte 2 starts no character."},
        {"a character cut at the end",
         "a=\xe2\x9c",
         {},
         {},
         "The settings are not UTF-8 text: byte 2 starts no character."},
        {"16384 bytes", std::string(16383, '#') + "\n", {}, {}, ""},
        {"16385 bytes",
         std::string(16384, '#') + "\n",
         {},
         {},
         "The settings take more than the 16384 bytes they may."},
        {"100000 lines",
         Repeated("a=1\n", 100000),
         {},
         {},
         "The settings take more than the 16384 bytes they may."},
        {"16384 blank lines", std::string(16384, '\n'), {}, {}, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextSettings record;
        // An entry from before the parse must be gone afterwards, also when the text is empty or
        // refused: parsing replaces the record and does not add to it.
        SetTextSetting(record, "left.over", "from before");
        const TextParseOutcome outcome = ParseTextSettings(c.text, record);
        EXPECT_EQ(EntriesOf(record), c.entries);
        EXPECT_EQ(ProblemsOf(outcome), c.skipped);
        // Checked apart from the list, because ProblemsOf stops at the named problems and would
        // not show a count that is too high.
        EXPECT_EQ(outcome.skippedLines, c.skipped.size());
        EXPECT_EQ(outcome.refused, !c.refusal.empty());
        // A refusal has its whole sentence compared, and a text read in full must give none. The
        // sentence for skipped lines is left to the next test.
        if (!c.refusal.empty()) {
            EXPECT_EQ(std::string(outcome.sentence), c.refusal);
        } else if (c.skipped.empty()) {
            EXPECT_EQ(std::string(outcome.sentence), "");
        }
    }
}

TEST(TextSettingsParse, NamesTheFirstSkippedLinesAndCountsTheRest) {
    // The record is gone once the lambda returns, so the outcome's sentence must not point into
    // it.
    const TextParseOutcome one = [] {
        TextSettings record;
        return ParseTextSettings("a=1\njunk\nB=2\n", record);
    }();
    EXPECT_EQ(std::string(one.sentence), std::string("Line 2 skipped: ") + NO_EQUALS +
                                             ". Line 3 skipped: " + KEY_CHARACTERS + ".");

    struct Case {
        size_t badLines;
        const char* tail;
    };
    // Up to 8 lines are named and the rest only counted, so 8 bad lines have no tail, 9 have one
    // in the singular, and 3000 leave 3000 - 8 = 2992. Even 3000 lines of 2 bytes stay far below
    // the size limit, so the text is not refused whole.
    const Case cases[] = {{8, "Line 8 skipped: no '=' in it."},
                          {9, "Line 8 skipped: no '=' in it. 1 more line skipped."},
                          {3000, "Line 8 skipped: no '=' in it. 2992 more lines skipped."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badLines);
        TextSettings record;
        const TextParseOutcome outcome =
            ParseTextSettings(Repeated("x\n", c.badLines) + "a=1", record);
        EXPECT_EQ(outcome.skippedLines, c.badLines);
        EXPECT_EQ(ProblemsOf(outcome).size(), TEXT_SETTINGS_NAMED_PROBLEMS);
        EXPECT_EQ(ProblemsOf(outcome).back(), (std::pair<ULONG, std::string>{8, NO_EQUALS}));
        const std::string sentence = outcome.sentence;
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // sentence, and the next line its end.
        EXPECT_EQ(sentence.rfind("Line 1 skipped: no '=' in it. Line 2 skipped", 0), 0u);
        EXPECT_EQ(sentence.substr(sentence.size() - std::string(c.tail).size()), c.tail);
        EXPECT_EQ(EntriesOf(record), (Entries{{"a", "1"}}));
    }
}

// A text of 16384 bytes without a header would format to more than it may be; the lines that
// would carry the record past it are refused, so that what is saved is always read back.
TEST(TextSettingsParse, KeepsNoMoreThanFormatsWithinTheBound) {
    // Each line takes 3 + 1 + 251 + 1 = 256 bytes, and 64 of them make exactly 16384, the largest
    // text that is not refused for its size.
    const std::string text = DistinctKeys(64, std::string(251, 'v'));
    ASSERT_EQ(text.size(), 16384u);
    TextSettings record;
    const TextParseOutcome outcome = ParseTextSettings(text, record);
    EXPECT_FALSE(outcome.refused);
    // 63 lines take 16128 bytes and with the header 16169. The 64th would make it 16425, so it is
    // skipped for the total size, although 64 settings are allowed.
    EXPECT_EQ(record.count, 63u);
    EXPECT_EQ(ProblemsOf(outcome),
              (std::vector<std::pair<ULONG, std::string>>{{64, TOO_LONG_IN_ALL}}));
    const std::string formatted = FormatTextSettings(record);
    EXPECT_LE(formatted.size(), TEXT_SETTINGS_MAX_BYTES);
    TextSettings again;
    // Reading the saved text again must lose nothing, or each load and save could drop another
    // setting.
    EXPECT_EQ(ParseTextSettings(formatted, again).skippedLines, 0u);
    EXPECT_TRUE(SameTextSettings(record, again));
}

TEST(TextSettingsFormat, WritesAHeaderAndTheKeysInOrderAndReadsBackTheSame) {
    TextSettings record;
    // The keys are set out of order on purpose of the check below, which expects them sorted.
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
    ASSERT_TRUE(SetSeriesShown(record, "pgmajfault", false));
    ASSERT_TRUE(SetTextSettingNumber(record, "notify.stall_percent", 40));
    // Spaces, '=', '#' and UTF-8 letters may all stand inside a value without escapes: only the
    // first '=' divides a line, and '#' starts a comment only as the first character after any
    // blanks.
    ASSERT_TRUE(SetTextSetting(record, "node.label", "build host = \xc3\xa9t\xc3\xa9 #2"));
    ASSERT_TRUE(SetTextSetting(record, "empty", ""));
    const std::string text = FormatTextSettings(record);
    EXPECT_EQ(text, std::string(HEADER) +
                        "empty=\n"
                        "node.label=build host = \xc3\xa9t\xc3\xa9 #2\n"
                        "notify.stall_percent=40\n"
                        "pgmajfault.shown=0\n"
                        "zswpout.shown=1\n");
    TextSettings back;
    const TextParseOutcome outcome = ParseTextSettings(text, back);
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.skippedLines, 0u);
    EXPECT_TRUE(SameTextSettings(record, back));
    // Formatting what was read gives the same bytes, so loading and saving without a change leaves
    // the stored text as it was.
    EXPECT_EQ(FormatTextSettings(back), text);
    // A record with no entries still formats to the header line.
    EXPECT_EQ(FormatTextSettings(TextSettings{}), HEADER);
}

// A newer version's keys, which this one does not know, survive this one's save as they were.
TEST(TextSettingsFormat, KeepsUnknownKeysAsTheyWere) {
    TextSettings record;
    // Only the entries go into the record. The comment line of this text is therefore lost, and
    // the usual header takes its place in the saved text.
    ParseTextSettings(
        "# written by a newer corvane\nzswpout.shown=1\nnotify.sound=/usr/share/a b.oga\n"
        "future-thing.v2=x=y\n",
        record);
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", false));
    EXPECT_EQ(FormatTextSettings(record), std::string(HEADER) +
                                              "future-thing.v2=x=y\n"
                                              "notify.sound=/usr/share/a b.oga\n"
                                              "zswpout.shown=0\n");
}

// A flag reads only "0" and "1", and a number only decimal digits within the range asked for.
// Anything else gives the caller's fallback. A number out of range is not moved to the nearest
// limit: 65001 gives 7, not 65000. Both limits belong to the range, and leading zeros are allowed,
// so "0012" reads as 12.
TEST(TextSettingsValues, FlagsAndNumbersReadOnlyWhatTheyWrite) {
    struct Case {
        const char* value;
        bool flag;
        ULONG number;
    };
    // Flags fall back to true, numbers from 10 to 65000 to 7.
    const Case cases[] = {
        {"1", true, 7},           {"0", false, 7},   {"10", true, 10},   {"65000", true, 65000},
        {"65001", true, 7},       {"9", true, 7},    {"-1", true, 7},    {"+12", true, 7},
        {"1e3", true, 7},         {"", true, 7},     {"0012", true, 12}, {"4294967296", true, 7},
        {"99999999999", true, 7}, {"true", true, 7}, {"12 ", true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TextSettings record;
        // The set is refused for "12 ", as its value ends with a space, so that case looks up an
        // absent key and gets the same fallbacks.
        SetTextSetting(record, "x", c.value);
        EXPECT_EQ(TextSettingFlag(record, "x", true), c.flag);
        EXPECT_EQ(TextSettingNumber(record, "x", 10, 65000, 7), c.number);
    }
    TextSettings record;
    EXPECT_FALSE(TextSettingFlag(record, "absent", false));
    EXPECT_EQ(TextSettingNumber(record, "absent", 0, 9, 3), 3u);
    // The largest 32-bit number must survive being written as text and read back, here also as the
    // upper limit of the range.
    ASSERT_TRUE(SetTextSettingNumber(record, "big", 4294967295u));
    EXPECT_EQ(std::string(FindTextSetting(record, "big")), "4294967295");
    EXPECT_EQ(TextSettingNumber(record, "big", 0, 4294967295u, 1), 4294967295u);
    // With false as the fallback, a true can only come from the stored value. In the table above
    // the fallback is true and would hide a "1" that was not read.
    ASSERT_TRUE(SetTextSettingFlag(record, "on", true));
    EXPECT_TRUE(TextSettingFlag(record, "on", false));
}

TEST(TextSettingsValues, SetRefusesWhatCouldNotBeReadBackAndLeavesTheRecord) {
    struct Case {
        const char* name;
        std::string key;
        std::string value;
    };
    // Each of these would break or change on the way through the text. Key "a=b" with value "1"
    // would be read back as key "a" with value "b=1", a newline would end the line early, and the
    // parser strips spaces around a value, so " x" would return as "x".
    const Case cases[] = {
        {"empty key", "", "1"},
        {"key in capitals", "Shown", "1"},
        {"key with '='", "a=b", "1"},
        {"key of 49 bytes", std::string(49, 'k'), "1"},
        {"value of 257 bytes", "a", std::string(257, 'v')},
        {"value with a newline", "a", "1\n"},
        {"value with a tab", "a", "x\ty"},
        {"value with a C1 control", "a", "\xc2\x9b"},
        {"value not UTF-8", "a", "\xfe"},
        {"value starting with a space", "a", " x"},
        {"value ending with a space", "a", "x "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextSettings record;
        // Many of the cases set this same key, so the check after the refusal also shows that the
        // old value is neither cleared nor partly overwritten.
        ASSERT_TRUE(SetTextSetting(record, "a", "before"));
        EXPECT_FALSE(SetTextSetting(record, c.key.c_str(), c.value.c_str()));
        EXPECT_EQ(EntriesOf(record), (Entries{{"a", "before"}}));
    }

    TextSettings full;
    ASSERT_EQ(ParseTextSettings(DistinctKeys(64), full).skippedLines, 0u);
    // A full record refuses a new key but still lets an existing one change, and the count stays
    // at 64.
    EXPECT_FALSE(SetTextSetting(full, "zz", "1"));
    EXPECT_TRUE(SetTextSetting(full, "k00", "changed"));
    EXPECT_EQ(full.count, 64u);

    TextSettings long62;
    // 62 lines of 3 + 1 + 256 + 1 = 261 bytes take 16182, and 16223 with the header. A "zz" line
    // with 256 bytes of value needs 260 more and would pass 16384, while "zz=short" needs only 9.
    // Here the total size is the limit, not the number of settings.
    ASSERT_EQ(ParseTextSettings(DistinctKeys(62, std::string(256, 'v')), long62).skippedLines, 0u);
    EXPECT_FALSE(SetTextSetting(long62, "zz", std::string(256, 'v').c_str()));
    EXPECT_TRUE(SetTextSetting(long62, "zz", "short"));
    EXPECT_LE(FormatTextSettings(long62).size(), TEXT_SETTINGS_MAX_BYTES);
}

TEST(TextSettingsValues, RemoveAndSeriesKeys) {
    TextSettings record;
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
    ASSERT_TRUE(SetTextSetting(record, "a", "1"));
    EXPECT_EQ(std::string(FindTextSetting(record, "zswpout.shown")), "1");
    EXPECT_TRUE(SeriesShown(record, "zswpout", false));
    // Asked with both fallbacks, as an absent series has no state of its own and gives back
    // whatever the caller passes.
    EXPECT_FALSE(SeriesShown(record, "pswpin", false));
    EXPECT_TRUE(SeriesShown(record, "pswpin", true));
    // An id that makes no key: too long with its suffix, or in capitals.
    EXPECT_FALSE(SetSeriesShown(record, std::string(43, 's').c_str(), true));
    // The suffix ".shown" takes 6 bytes, so an id of 42 makes a key of exactly 48, and one of 43 a
    // key that is a byte too long.
    EXPECT_TRUE(SetSeriesShown(record, std::string(42, 's').c_str(), true));
    EXPECT_FALSE(SetSeriesShown(record, "Zswpout", true));
    EXPECT_TRUE(SeriesShown(record, std::string(43, 's').c_str(), true));

    RemoveTextSetting(record, "zswpout.shown");
    // Removing an absent key changes nothing, so callers need not look for it first.
    RemoveTextSetting(record, "never.there");
    EXPECT_EQ(FindTextSetting(record, "zswpout.shown"), nullptr);
    EXPECT_EQ(EntriesOf(record), (Entries{{"a", "1"}, {std::string(42, 's') + ".shown", "1"}}));
}

// The tests share one global fake profile and window state, so it is reset before each test.
// Stored and Store go to the fake's map directly, which lets a test check loading without relying
// on saving, and the other way round.
class TextSettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetFake(); }

    static std::string Stored() {
        // Uses find because operator[] would add an empty value for an absent key, and a later
        // load would then find something stored.
        const auto it = fakeProfile.values.find({PROFILE_APP, TEXT_SETTINGS_KEY});
        return it == fakeProfile.values.end() ? "(none)" : it->second;
    }
    static void Store(const std::string& text) {
        fakeProfile.values[{PROFILE_APP, TEXT_SETTINGS_KEY}] = text;
    }
};

TEST_F(TextSettingsStoreTest, LoadTellsWhatItFoundAndShowsNothing) {
    struct Case {
        const char* name;
        // nullopt leaves the key absent, which has a different status from a value stored with no
        // bytes in it.
        std::optional<std::string> stored;
        std::string readError;
        TextLoadStatus status;
        bool keep;
        Entries entries;
        std::string message;
    };
    // keep is true wherever the stored value holds something that did not reach the record, be it
    // one skipped line, a failed read or a refused text. Saving the record over it would lose that
    // part. The message begins differently for each of the three, and then gives the parser's
    // sentence or the read error.
    const Case cases[] = {
        {"nothing stored", std::nullopt, "", TEXT_NONE_STORED, false, {}, ""},
        {"an empty value", std::string(), "", TEXT_LOADED, false, {}, ""},
        {"settings",
         std::string(HEADER) + "zswpout.shown=1\n",
         "",
         TEXT_LOADED,
         false,
         {{"zswpout.shown", "1"}},
         ""},
        {"a line skipped",
         "zswpout.shown=1\nX=1\n",
         "",
         TEXT_LOADED,
         true,
         {{"zswpout.shown", "1"}},
         std::string("Settings partly read; the file is left as it is: Line 2 skipped: ") +
             KEY_CHARACTERS + "."},
        {"unreadable",
         std::string("a=1\n"),
         "/c/Corvane/Settings: Permission denied",
         TEXT_UNREADABLE,
         true,
         {},
         "Settings not read; the file is left as it is: /c/Corvane/Settings: Permission denied"},
        {"not text",
         std::string("a=1\0", 4),
         "",
         TEXT_REFUSED,
         true,
         {},
         "Settings not used; the file is left as it is: The settings hold a NUL byte, at byte "
         "3, so they are not text."},
        {"too large for the read",
         std::string(40000, '#'),
         "",
         TEXT_REFUSED,
         true,
         {},
         "Settings not used; the file is left as it is: The settings take more than the 16384 "
         "bytes they may."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test and not for each case, so the values and read error
        // of the case before must be cleared here.
        ResetFake();
        if (c.stored) {
            Store(*c.stored);
        }
        fakeProfile.readError = c.readError;
        TextSettings record;
        // The record must also be emptied when nothing is stored or the read fails, so that old
        // entries are not taken for loaded ones.
        SetTextSetting(record, "left.over", "1");
        const TextLoadOutcome outcome = LoadTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, record);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.keepStoredValue, c.keep);
        EXPECT_EQ(EntriesOf(record), c.entries);
        EXPECT_EQ(std::string(outcome.message), c.message);
        // Loading only hands back the message; showing it is left to the caller.
        EXPECT_TRUE(fakeWin.messageBoxes.empty());
    }
}

TEST_F(TextSettingsStoreTest, SaveStoresTheFormattedTextBesideTheRecord) {
    // The options are a record of their own in the same profile. These 32 bytes must come through
    // a save of the text settings unchanged.
    FakeStoreOptions(std::string(32, 'o'));
    TextSettings record;
    ASSERT_TRUE(SetSeriesShown(record, "zswpout", true));
    const TextSaveOutcome saved = SaveTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, record);
    EXPECT_EQ(saved.status, TEXT_SAVED);
    EXPECT_EQ(std::string(saved.message), "");
    EXPECT_EQ(Stored(), std::string(HEADER) + "zswpout.shown=1\n");
    EXPECT_EQ(FakeStoredOptions(), std::string(32, 'o'));

    TextSettings loaded;
    EXPECT_EQ(LoadTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, loaded).status, TEXT_LOADED);
    EXPECT_TRUE(SameTextSettings(record, loaded));
}

TEST_F(TextSettingsStoreTest, FailedSaveSaysWhyAndLeavesTheStoredText) {
    Store("old=1\n");
    fakeProfile.writeFails = true;
    fakeProfile.writeError = "/c/Corvane/Settings: No space left on device";
    TextSettings record;
    ASSERT_TRUE(SetTextSetting(record, "new", "2"));
    // Both saves run before the first pass of the loop, one asked for directly and one on exit.
    // The exit save gets false for the keep flag, so it does try to write and fails in the same
    // way.
    for (const TextSaveOutcome& outcome :
         {SaveTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, record),
          SaveTextSettingsOnExit(FAKE_HAB, TEXT_SETTINGS_KEY, record, false)}) {
        EXPECT_EQ(outcome.status, TEXT_SAVE_FAILED);
        EXPECT_EQ(std::string(outcome.message),
                  "Settings not saved: /c/Corvane/Settings: No space left on device");
    }
    EXPECT_EQ(Stored(), "old=1\n");
    EXPECT_TRUE(fakeWin.messageBoxes.empty());
}

TEST_F(TextSettingsStoreTest, ExitSaveLeavesAValueItCouldNotReadAndTheUsersSaveReplacesIt) {
    // The key in capitals is skipped on load, so the record holds less than the stored text and
    // keepStoredValue is set.
    Store("a=1\nNEWER.KEY=x\n");
    TextSettings record;
    const TextLoadOutcome loaded = LoadTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, record);
    ASSERT_TRUE(loaded.keepStoredValue);
    ASSERT_TRUE(SetTextSetting(record, "b", "2"));

    // The flag has to be carried from the load to the exit save. Without it, this save would write
    // a text that lacks the NEWER.KEY line.
    const TextSaveOutcome onExit =
        SaveTextSettingsOnExit(FAKE_HAB, TEXT_SETTINGS_KEY, record, loaded.keepStoredValue);
    EXPECT_EQ(onExit.status, TEXT_LEFT_AS_IS);
    EXPECT_EQ(Stored(), "a=1\nNEWER.KEY=x\n");

    // A direct save takes no such flag and replaces the whole value, so the skipped line is gone
    // from the text afterwards.
    EXPECT_EQ(SaveTextSettings(FAKE_HAB, TEXT_SETTINGS_KEY, record).status, TEXT_SAVED);
    EXPECT_EQ(Stored(), std::string(HEADER) + "a=1\nb=2\n");
    // Without the flag the exit save writes like the direct one.
    EXPECT_EQ(SaveTextSettingsOnExit(FAKE_HAB, TEXT_SETTINGS_KEY, record, false).status,
              TEXT_SAVED);
}

}  // namespace

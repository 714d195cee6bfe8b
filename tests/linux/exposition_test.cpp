// SPDX-License-Identifier: MIT
// The text exposition format: a table of hand-made lines, each accepted with the samples it
// holds or refused at its line, and lines of a megabyte.
#include "platform/linux/exposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Every case looks for "m" by name and for every metric beginning with "zone_".
const ExpositionWant WANTS[] = {{"m", false}, {"zone_", true}};

struct ExpositionCase {
    const char* name;
    std::string text;
    // Accepted: what was found of m and of zone_*, and how many samples the text holds.
    // Refused: the line and a word of the reason.
    bool accepted;
    double value;
    ULONG samples;
    double zoneSum;
    ULONG zoneSamples;
    ULONG allSamples;
    ULONG badLine;
    const char* reason;
};

ExpositionCase Accepted(const char* name, std::string text, double value, ULONG samples,
                        ULONG allSamples, double zoneSum = 0, ULONG zoneSamples = 0) {
    return {name, std::move(text), true, value, samples, zoneSum, zoneSamples, allSamples, 0, ""};
}

ExpositionCase Refused(const char* name, std::string text, ULONG line, const char* reason) {
    return {name, std::move(text), false, 0, 0, 0, 0, 0, line, reason};
}

bool SameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

class ExpositionTest : public ::testing::TestWithParam<ExpositionCase> {};

TEST_P(ExpositionTest, AcceptsTheFormatAndFindsUnlabelledSamples) {
    const ExpositionCase& c = GetParam();
    ExpositionFound found[2];
    ExpositionScan scan{};
    ASSERT_EQ(ScanExposition(c.text, WANTS, 2, found, &scan), c.accepted)
        << "line " << scan.badLine << ": " << (scan.reason ? scan.reason : "");
    if (!c.accepted) {
        EXPECT_EQ(scan.badLine, c.badLine);
        ASSERT_NE(scan.reason, nullptr);
        EXPECT_NE(std::string(scan.reason).find(c.reason), std::string::npos) << scan.reason;
        return;
    }
    EXPECT_EQ(scan.badLine, 0u);
    EXPECT_EQ(found[0].samples, c.samples);
    if (c.samples > 0) {
        EXPECT_TRUE(SameValue(found[0].value, c.value)) << found[0].value;
    }
    EXPECT_EQ(found[1].samples, c.zoneSamples);
    EXPECT_EQ(found[1].value, c.zoneSum);
    EXPECT_EQ(scan.samples, c.allSamples);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExpositionTest,
    ::testing::Values(
        Accepted("Plain", "m 12\n", 12, 1, 1),
        Accepted("ExponentAsTheExporterWritesIt", "m 1.127422e+06\n", 1127422, 1, 1),
        Accepted("ExponentUpperCase", "m 3.3150986E+07\n", 33150986, 1, 1),
        Accepted("NegativeExponent", "m 25e-1\n", 2.5, 1, 1),
        Accepted("LeadingDot", "m .5\n", 0.5, 1, 1), Accepted("NegativeZero", "m -0\n", -0.0, 1, 1),
        Accepted("AboveDoublePrecision", "m 18446744073709551615\n", 18446744073709551615.0, 1, 1),
        Accepted("NaN", "m NaN\n", NaN, 1, 1), Accepted("PlusInf", "m +Inf\n", INF, 1, 1),
        Accepted("MinusInf", "m -Inf\n", -INF, 1, 1),
        Accepted("InfinityInAnyCase", "m -infinity\n", -INF, 1, 1),
        Accepted("Timestamp", "m 7 1700000000123\n", 7, 1, 1),
        Accepted("NegativeTimestamp", "m 7 -5\n", 7, 1, 1),
        Accepted("BlanksAndTabs", "  m\t 8 \t\n", 8, 1, 1),
        Accepted("EmptyLabelSetIsUnlabelled", "m{} 9\n", 9, 1, 1),
        Accepted("LabelledIsAnotherSeries", "m{instance=\"a:1\"} 5\nm 6\n", 6, 1, 2),
        Accepted("OnlyLabelled", "m{a=\"b\"} 5\n", 0, 0, 1),
        Accepted("EscapedQuotes", "m{a=\"say \\\"hi\\\"\"} 1\nm 2\n", 2, 1, 2),
        Accepted("EscapedBackslashBeforeTheQuote", "m{a=\"C:\\\\\"} 1\nm 2\n", 2, 1, 2),
        Accepted("EscapedNewline", "m{a=\"a\\nb\"} 1\nm 2\n", 2, 1, 2),
        Accepted("BracesAndHashInAValue", "m{a=\"}{#\",b=\"x\"} 1\nm 2\n", 2, 1, 2),
        Accepted("TrailingComma", "m{a=\"1\",} 3\n", 0, 0, 1),
        Accepted("BlanksInTheLabelSet", "m{ a = \"1\" , b=\"2\" } 3\n", 0, 0, 1),
        Accepted("NoBlankAfterTheLabelSet", "m{a=\"1\"}3\nm{}4\n", 4, 1, 2),
        Accepted("NameWithColons", "job:m:rate 1\nm 2\n", 2, 1, 2),
        Accepted("LongerNamesAreOtherMetrics", "m_total 5\nmm 6\n", 0, 0, 2),
        Accepted("HelpAndType",
                 "# HELP m Pages, with \\\\ and \\n escaped.\n# TYPE m counter\nm 4\n", 4, 1, 1),
        Accepted("HelpWithoutText", "# HELP m\nm 1\n", 1, 1, 1),
        Accepted("CommentsHoldAnything", "# anything { \" \\t at all\n#\nm 1\n", 1, 1, 1),
        Accepted("BlankLines", "\n\n  \nm 1\n\n", 1, 1, 1),
        Accepted("CarriageReturnLineFeed", "# TYPE m untyped\r\nm 5\r\n", 5, 1, 1),
        Accepted("Empty", "", 0, 0, 0),
        Accepted("PrefixSummed",
                 "zone_dma 1\nzone_normal 2\nzone_movable{a=\"b\"} 100\nzonex 50\nm 1\n", 1, 1, 5,
                 3, 2),
        Refused("MissingValue", "a 1\nm\n", 2, "no value"),
        Refused("MissingValueAfterLabels", "m{a=\"b\"}\n", 1, "no value"),
        Refused("MissingValueWithBlanks", "m  \t\n", 1, "no value"),
        Refused("NotANumber", "m 12a\n", 1, "not a number"),
        Refused("HexFloat", "m 0x10\n", 1, "not a number"),
        Refused("Underscores", "m 1_000\n", 1, "not a number"),
        Refused("TwoSigns", "m +-1\n", 1, "not a number"),
        Refused("BeyondADouble", "m 1e400\n", 1, "not a number"),
        Refused("CarriageReturnInsideALine", "m 1\r2\n", 1, "not a number"),
        Refused("FractionalTimestamp", "m 1 12.5\n", 1, "timestamp"),
        Refused("AfterTheTimestamp", "m 1 2 3\n", 1, "follows the timestamp"),
        Refused("NameBeginsWithADigit", "1m 1\n", 1, "metric name"),
        Refused("Html", "<!DOCTYPE html>\n<html></html>\n", 1, "metric name"),
        Refused("LabelSetNotClosed", "m{a=\"b\" 1\n", 1, "separated"),
        Refused("LabelSetCutAtTheLineEnd", "m{a=\"b\",\n", 1, "not closed"),
        Refused("LabelValueNotClosed", "m{a=\"b} 1\n", 1, "not closed"),
        Refused("LabelValueNotQuoted", "m{a=b} 1\n", 1, "not quoted"),
        Refused("UnknownEscape", "m{a=\"\\t\"} 1\n", 1, "escape"),
        Refused("LabelNameBeginsWithADigit", "m{1a=\"b\"} 1\n", 1, "label name"),
        Refused("LabelWithoutEquals", "m{a \"b\"} 1\n", 1, "'='"),
        Refused("HelpUnknownEscape", "m 1\n# HELP m a \\t tab\n", 2, "escape"),
        Refused("HelpNamesNoMetric", "# HELP\n", 1, "names no metric"),
        Refused("TypeNamesABadMetric", "# TYPE 1m counter\n", 1, "names no metric"),
        Refused("TypeUnknown", "# TYPE m number\n", 1, "known type"),
        Refused("TypeWithMore", "# TYPE m counter extra\n", 1, "follows the type"),
        Refused("CutInTheMiddleOfALine", "m 1\nzone_a 4", 2, "middle of a line"),
        Refused("CutInsideALabelSet", "m 1\nzone_a{a=\"", 2, "middle of a line"),
        Refused("CutAfterTheCarriageReturn", "m 1\r", 1, "middle of a line"),
        Refused("ServedTwice", "m 1\nm{} 2\n", 2, "twice")),
    [](const auto& info) { return std::string(info.param.name); });

// A megabyte of label value, of HELP text and of comment: read through, and the samples around
// them found.
TEST(ExpositionLongLines, MegabyteLinesAreReadWhole) {
    const std::string megabyte(1024 * 1024, 'x');
    const std::string text = "# HELP m " + megabyte + "\n# " + megabyte + "\nm{a=\"" + megabyte +
                             "\"} 5\nm 3\nzone_a{a=\"" + megabyte + "\\\"\"} 7\nzone_b 2e0\n";
    ExpositionFound found[2];
    ExpositionScan scan{};
    ASSERT_TRUE(ScanExposition(text, WANTS, 2, found, &scan)) << scan.reason;
    EXPECT_EQ(found[0].samples, 1u);
    EXPECT_EQ(found[0].value, 3);
    EXPECT_EQ(found[1].samples, 1u);
    EXPECT_EQ(found[1].value, 2);
    EXPECT_EQ(scan.samples, 4u);
}

TEST(ExpositionLongLines, MegabyteLineCutIsRefused) {
    const std::string text = "m 3\nzone_a{a=\"" + std::string(1024 * 1024, 'x');
    ExpositionFound found[2];
    ExpositionScan scan{};
    EXPECT_FALSE(ScanExposition(text, WANTS, 2, found, &scan));
    EXPECT_EQ(scan.badLine, 2u);
}

}  // namespace

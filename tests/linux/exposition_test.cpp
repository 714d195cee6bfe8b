// SPDX-License-Identifier: MIT
// The text exposition format: a table of hand-made lines, each accepted with the samples it
// holds (and the first line passed over as no wanted metric's) or refused at its line, and
// lines and numbers of a megabyte.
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
    // Accepted: what was found of m and of zone_*, how many samples the text holds, and the
    // first line passed over with a word of its reason (0 and "" for none).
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

ExpositionCase PassedOver(const char* name, std::string text, double value, ULONG samples,
                          ULONG allSamples, ULONG line, const char* reason) {
    return {name, std::move(text), true, value, samples, 0, 0, allSamples, line, reason};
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
    EXPECT_EQ(scan.badLine, c.badLine);
    if (c.badLine != 0) {
        ASSERT_NE(scan.reason, nullptr);
        EXPECT_NE(std::string(scan.reason).find(c.reason), std::string::npos) << scan.reason;
    } else {
        EXPECT_EQ(scan.reason, nullptr);
    }
    if (!c.accepted) {
        return;
    }
    EXPECT_EQ(found[0].samples, c.samples);
    if (c.samples > 0) {
        EXPECT_TRUE(SameValue(found[0].value, c.value)) << found[0].value;
    }
    EXPECT_EQ(found[1].samples, c.zoneSamples);
    EXPECT_EQ(found[1].value, c.zoneSum);
    EXPECT_EQ(scan.samples, c.allSamples);
}

// Reading only the lines that may be wanted finds the same and refuses the same line; of the
// lines it passes over it counts no sample and remembers none.
TEST_P(ExpositionTest, ReadingTheWantedLinesOnlyFindsTheSame) {
    const ExpositionCase& c = GetParam();
    ExpositionFound found[2];
    ExpositionScan scan{};
    ASSERT_EQ(ScanExposition(c.text, WANTS, 2, found, &scan, ExpositionLines::WANTED), c.accepted)
        << "line " << scan.badLine << ": " << (scan.reason ? scan.reason : "");
    if (!c.accepted) {
        EXPECT_EQ(scan.badLine, c.badLine);
        ASSERT_NE(scan.reason, nullptr);
        EXPECT_NE(std::string(scan.reason).find(c.reason), std::string::npos) << scan.reason;
        return;
    }
    EXPECT_EQ(scan.badLine, 0u) << scan.reason;
    // The wanted metrics' labelled samples are read too.
    EXPECT_GE(scan.samples, c.samples + c.zoneSamples);
    EXPECT_LE(scan.samples, c.allSamples);
    EXPECT_EQ(found[0].samples, c.samples);
    if (c.samples > 0) {
        EXPECT_TRUE(SameValue(found[0].value, c.value)) << found[0].value;
    }
    EXPECT_EQ(found[1].samples, c.zoneSamples);
    EXPECT_EQ(found[1].value, c.zoneSum);
}

// Where the exporters' text parser (Go) and the client library's (python3-prometheus-client)
// read a case differently from each other, the comment above its rows says which one the
// monitor follows.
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
        Accepted("Empty", "", 0, 0, 0), Accepted("BlanksOnly", " \n\t\n  ", 0, 0, 0),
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
        Refused("LabelSetNotClosed", "m{a=\"b\" 1\n", 1, "separated"),
        Refused("LabelSetCutAtTheLineEnd", "m{a=\"b\",\n", 1, "not closed"),
        Refused("LabelValueNotClosed", "m{a=\"b} 1\n", 1, "not closed"),
        Refused("LabelValueNotQuoted", "m{a=b} 1\n", 1, "not quoted"),
        Refused("UnknownEscape", "m{a=\"\\t\"} 1\n", 1, "escape"),
        Refused("LabelNameBeginsWithADigit", "m{1a=\"b\"} 1\n", 1, "label name"),
        Refused("LabelWithoutEquals", "m{a \"b\"} 1\n", 1, "'='"),
        Refused("HelpUnknownEscape", "m 1\n# HELP m a \\t tab\n", 2, "escape"),
        Refused("TypeUnknown", "# TYPE m number\n", 1, "known type"),
        Refused("TypeWithMore", "# TYPE m counter extra\n", 1, "follows the type"),
        Refused("CutInTheMiddleOfALine", "m 1\nzone_a 4", 2, "middle of a line"),
        Refused("CutInsideALabelSet", "m 1\nzone_a{a=\"", 2, "middle of a line"),
        Refused("CutAfterTheCarriageReturn", "m 1\r", 1, "middle of a line"),
        // A line is wanted by the name it begins with: its labels do not make it another's, and
        // a prefix wants every name that begins with it.
        Refused("WantedLabelledLineMustBeRead", "m{a=\"b\"} x\n", 1, "not a number"),
        Refused("PrefixLineMustBeRead", "m 1\nzone_a 1x\n", 2, "not a number"),
        Refused("PrefixHelpMustBeRead", "# HELP zone_a \\t\n", 1, "escape"),
        Refused("WantedAfterOneSkipped", "a 1x\nm 1y\n", 2, "not a number"),
        // Lines the caller does not want are passed over whatever they hold; the first is kept
        // for the message. Both reference parsers refuse such a body whole (Go refuses HELP
        // without a name too, the client library an unknown escape in HELP too), which would
        // let one metric the monitor does not read blind it to a whole node.
        PassedOver("HelpNamesNoMetric", "# HELP\n", 0, 0, 0, 1, "names no metric"),
        PassedOver("TypeNamesABadMetric", "# TYPE 1m counter\n", 0, 0, 0, 1, "names no metric"),
        PassedOver("NameBeginsWithADigit", "1m 1\n", 0, 0, 0, 1, "metric name"),
        PassedOver("Html", "<!DOCTYPE html>\n<html></html>\n", 0, 0, 0, 1, "metric name"),
        PassedOver("OtherLabelValueNotQuoted", "a{b=c} 1\nm 2\n", 2, 1, 1, 1, "not quoted"),
        PassedOver("OtherValueNotANumber", "mm 12a\nm 3\n", 3, 1, 1, 1, "not a number"),
        PassedOver("OtherValueBeyondADouble", "a 1e400\nm 3\n", 3, 1, 1, 1, "not a number"),
        PassedOver("OtherValueRoundsBeyondADouble", "a 1.7976931348623159e308\nm 3\n", 3, 1, 1, 1,
                   "not a number"),
        PassedOver("OtherHelpUnknownEscape", "# HELP a a \\t tab\nm 1\n", 1, 1, 1, 1, "escape"),
        PassedOver("OtherTypeUnknown", "# TYPE a number\nm 1\n", 1, 1, 1, 1, "known type"),
        PassedOver("OtherTimestamp", "zone 1 2.5\nm 1\n", 1, 1, 1, 1, "timestamp"),
        PassedOver("FirstSkippedLineKept", "a 1x\nb{ 2\nm 1\n# HELP c \\x\n", 1, 1, 1, 1,
                   "not a number"),
        Accepted("OtherValuesAtTheEdgesAreRead",
                 "a 1.7976931348623158e308\nb 1e-400\nc 0e99999999999999999999\n", 0, 0, 3),
        // Go's parser takes a type in any case, the client library refuses one not in lower
        // case; the type tells the monitor nothing, so it follows Go.
        Accepted("OtherTypeInAnyCase", "# TYPE a Counter\na 1\nm 2\n", 2, 1, 2),
        Accepted("TypeInAnyCase", "# TYPE m Counter\n# TYPE zone_a GAUGE\nm 2\n", 2, 1, 1),
        // Both parsers read a series served twice; which one counts is the caller's to judge.
        Accepted("ServedTwice", "m 1\nm{} 2\n", 1, 2, 2),
        // Blanks after the last line feed are no line: both parsers take spaces and tabs, the
        // client library a carriage return too (Go refuses it).
        Accepted("BlankAfterTheLastLineFeed", "m 1\n  \t", 1, 1, 1),
        Accepted("CarriageReturnAfterTheLastLineFeed", "m 1\n\r", 1, 1, 1),
        Accepted("BlanksAndCarriageReturnAfterTheLastLineFeed", "m 1\n \t\r", 1, 1, 1),
        Refused("OtherLineCut", "m 1\na", 2, "middle of a line"),
        Refused("CutAfterBlanks", "m 1\n \tzone_a 1", 2, "middle of a line"),
        // Below a double's range a value is zero of its sign, as both parsers read it; subnormals
        // are read exactly (as the client library reads them, bit for bit); beyond the range Go
        // refuses the value where the client library reads an infinity, and the monitor follows
        // Go.
        Accepted("Underflow", "m 1e-400\n", 0.0, 1, 1),
        Accepted("UnderflowBelowTheSmallestSubnormal", "m 2e-324\n", 0.0, 1, 1),
        Accepted("UnderflowNegative", "m -1e-400\n", -0.0, 1, 1),
        Accepted("UnderflowJustBelowHalfTheSmallestSubnormal", "m 2.4703282292062327e-324\n", 0.0,
                 1, 1),
        Accepted("SmallestSubnormal", "m 5e-324\n", 0x0.0000000000001p-1022, 1, 1),
        Accepted("JustAboveHalfTheSmallestSubnormal", "m 2.4703282292062328e-324\n",
                 0x0.0000000000001p-1022, 1, 1),
        Accepted("Subnormal", "m 2.2e-308\n", 0x0.fd1d7d505cd02p-1022, 1, 1),
        Accepted("LargestDouble", "m 1.7976931348623158e308\n", 0x1.fffffffffffffp+1023, 1, 1),
        Accepted("MagnitudeFromTheDigits", "m 0.001e311\n", 1e308, 1, 1),
        Accepted("ManyDigitsBackInRange", "m 1" + std::string(400, '0') + "e-500\n", 1e-100, 1, 1),
        Accepted("ManyZerosBelowTheRange", "m 0." + std::string(400, '0') + "1\n", 0.0, 1, 1),
        Accepted("ThousandsBelowTheRange", "m 1000e-327\n", 0.0, 1, 1),
        Accepted("LongNegativeExponent", "m 1e-99999999999999999999\n", 0.0, 1, 1),
        Accepted("ZeroWithALongExponent", "m 0e99999999999999999999\n", 0.0, 1, 1),
        Refused("BeyondADoubleNegative", "m -1e400\n", 1, "not a number"),
        Refused("RoundsBeyondADouble", "m 1.7976931348623159e308\n", 1, "not a number"),
        Refused("MagnitudeFromTheDigitsBeyond", "m 0.001e312\n", 1, "not a number"),
        Refused("ManyDigitsBeyondADouble", "m 1" + std::string(400, '0') + "\n", 1, "not a number"),
        Refused("LongExponent", "m 1e99999999999999999999\n", 1, "not a number"),
        Refused("ExponentWithoutDigits", "m 1e+\n", 1, "not a number"),
        Refused("ExponentAlone", "m .e5\n", 1, "not a number"),
        // Timestamps as Go's ParseInt reads them, the smallest one and a '+' too; the client
        // library reads any float there, and the monitor follows Go.
        Accepted("SmallestTimestamp", "m 7 -9223372036854775808\n", 7, 1, 1),
        Accepted("LargestTimestamp", "m 7 9223372036854775807\n", 7, 1, 1),
        Accepted("PlusTimestamp", "m 7 +5\n", 7, 1, 1),
        Refused("TimestampBeyond64Bits", "m 7 9223372036854775808\n", 1, "timestamp"),
        Refused("TimestampBelow64Bits", "m 7 -9223372036854775809\n", 1, "timestamp"),
        Refused("TimestampTwoSigns", "m 7 +-5\n", 1, "timestamp"),
        Refused("TimestampSignAlone", "m 7 +\n", 1, "timestamp"),
        Refused("TimestampMinusAlone", "m 7 -\n", 1, "timestamp")),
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

// A megabyte of digits in a value, its exponent or a timestamp: read to the right double or
// refused, whether the line is wanted (m, converted) or not (a, only checked).
TEST(ExpositionLongLines, MegabyteNumbersAreBounded) {
    const std::string digits(1024 * 1024, '9');
    const std::string zeros(1024 * 1024, '0');
    struct Number {
        std::string token;
        bool read;
        double value;
    };
    const Number numbers[] = {
        {"1e" + digits, false, 0},
        {"1e-" + digits, true, 0.0},
        {"-1e-" + digits, true, -0.0},
        {"0e" + digits, true, 0.0},
        {digits, false, 0},
        {"0." + zeros + "1", true, 0.0},
        {"1" + zeros + "e-1048570", true, 1e6},
        {"." + zeros + "5e1048577", true, 5.0},
    };
    for (const Number& number : numbers) {
        SCOPED_TRACE(number.token.substr(0, 8) + "... of " + std::to_string(number.token.size()));
        ExpositionFound found[2];
        ExpositionScan scan{};
        ASSERT_EQ(ScanExposition("m " + number.token + "\n", WANTS, 2, found, &scan), number.read);
        if (number.read) {
            EXPECT_EQ(found[0].samples, 1u);
            EXPECT_TRUE(SameValue(found[0].value, number.value)) << found[0].value;
        }
        ASSERT_TRUE(ScanExposition("a " + number.token + "\nm 1\n", WANTS, 2, found, &scan));
        EXPECT_EQ(scan.samples, number.read ? 2u : 1u);
        EXPECT_EQ(scan.badLine, number.read ? 0u : 1u);
    }
    ExpositionFound found[2];
    ExpositionScan scan{};
    EXPECT_FALSE(ScanExposition("m 1 " + digits + "\n", WANTS, 2, found, &scan));
    EXPECT_EQ(scan.badLine, 1u);
}

TEST(ExpositionLongLines, MegabyteLineCutIsRefused) {
    const std::string text = "m 3\nzone_a{a=\"" + std::string(1024 * 1024, 'x');
    ExpositionFound found[2];
    ExpositionScan scan{};
    EXPECT_FALSE(ScanExposition(text, WANTS, 2, found, &scan));
    EXPECT_EQ(scan.badLine, 2u);
}

}  // namespace

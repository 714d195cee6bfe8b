// SPDX-License-Identifier: MIT
// A Prometheus server's answers read into a node's history: series merged by scrape time, a
// counter missing where its series has no sample, the stand-in summed, the latest kept, keys in
// any order, one instance of several taken whole, and answers that are refusals, not the query
// API at all, or hold what no server sends. Hostile answers up to the body's cap, followed into
// the points they make, within a bound of heap. And the query that asks for them, under the
// names the node's host goes by.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

#include "history/scrape_history.h"
#include "platform/linux/prometheus_counter_history.h"
#include "sampler/sample_exchange.h"
#include "series/series_catalogue.h"
#include "tests/linux/heap_peak.h"

namespace {

// The order here is the index of a counter in the whole suite: 0 is pswpout, 1 is pgsteal_file, 2
// is the memory pressure. ExpectedSample::values, the check of counters[1].origin and the selector
// cases that ask for one metric rely on it, so a change of order must be carried into them.
const CounterDescription DESCRIPTIONS[] = {MeasuredDescriptions[SERIES_PSWPOUT],
                                           MeasuredDescriptions[SERIES_PGSTEAL_FILE],
                                           MeasuredDescriptions[SERIES_MEMORY_SOME]};
// Written out rather than derived, so it has to be kept equal to the number of DESCRIPTIONS. It
// also sizes ExpectedSample::values, where an entry left out of a case would read as 0, an
// expected count, and not as missing.
constexpr ULONG COUNT = 3;
// The reader's now: 2026-12-25 12:23:20 UTC, a little after the samples of the cases.
constexpr int64_t NOW_MS = 1798201400000;
// The same moment as NOW_MS in seconds, the unit of times in an answer. A double at this size
// still tells milliseconds apart, which the cases at the edge of the allowed time need.
constexpr double NOW = 1798201400;
// How far ahead of now a sample may lie. NOW + DAY itself is still read, in LatestPossibleTime,
// and one millisecond more makes the answer MALFORMED, in TimeJustOverADayAhead.
constexpr double DAY = 86400;

// One entry as a case expects it: its time and each counter's value, -1 for missing; origin is
// pgsteal_file's.
struct ExpectedSample {
    // In milliseconds, while an answer gives seconds with a fraction: 1798179745.122 becomes
    // 1798179745122, and 2.5 becomes 2500.
    int64_t utcMs;
    // In the order of DESCRIPTIONS and in the counter's own unit. The pressure metric is in
    // seconds and the counter in microseconds, so a sample of "21.591949" is expected as 21591949.
    // Numbers in exponent form count too: "1.5e+02" is 150.
    int64_t values[COUNT];
    USHORT origin;
};

// The names the monitor asks for when it watches http://node1:9100, a node elsewhere.
const std::vector<std::string> NODE1 = {"node1:9100", "192.0.2.7:9100"};
// When it watches http://127.0.0.1:9100 on this machine.
const std::vector<std::string> LOOPBACK = {"127.0.0.1:9100", "localhost:9100", "[::1]:9100",
                                           "vm:9100"};

// The cases fill this by position, so a new field belongs at the end with a default, as instances
// has; put in the middle it would shift the values of every case.
struct AnswerCase {
    const char* name;
    std::string json;
    // The most entries the reader may fill. When the answer holds more times than this the newest
    // are expected: with 2 of five samples at 1 to 5 s, those at 4 and 5 s, whatever order the
    // answer gives them in.
    ULONG capacity;
    HistoryAnswer result;
    std::vector<ExpectedSample> samples;
    // Compared to the letter. The cases expect words with MALFORMED and REFUSED, and an empty text
    // with SAMPLES, NO_SAMPLES and NOT_THE_API.
    std::string detail;
    // The names accepted as the node's, the watched one first. The place matters: when two
    // instances hold equally many samples, the first name wins. With a single name, series of
    // other instances are passed over however long they are.
    std::vector<std::string> instances = NODE1;
};

// values goes into the JSON as it stands, without quotes or escapes, so a case can pass a null, a
// bare NaN or a sample of three elements. The other arguments land inside quotes unescaped and
// must therefore hold no quote or backslash of their own. The metric always precedes the values
// here; cases about the other order write their JSON by hand.
std::string Series(const std::string& name, const std::string& values,
                   const std::string& job = "node", const std::string& instance = "node1:9100") {
    return "{\"metric\":{\"__name__\":\"" + name + "\",\"instance\":\"" + instance +
           "\",\"job\":\"" + job + "\"},\"values\":[" + values + "]}";
}

// Series with the instance in front and the job fixed, for cases in which the instance is what
// tells the series apart.
std::string SeriesOf(const std::string& instance, const std::string& name,
                     const std::string& values) {
    return Series(name, values, "node", instance);
}

// Wraps finished series in a successful answer. An empty list gives "result":[], a valid answer
// without series, which the reader must report as NO_SAMPLES and not as a broken one.
std::string Matrix(const std::vector<std::string>& series) {
    std::string result;
    for (const std::string& one : series) {
        result += (result.empty() ? "" : ",") + one;
    }
    return "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[" + result +
           "]}}";
}

// One sample of value "1" at seconds, written as a server would.
std::string Sample(double seconds) {
    char text[64];
    // Three decimals keep the millisecond: NOW + DAY + 0.001 is written as 1798287800.001. With
    // fewer it would round to the last allowed time and the case of a time just too late would
    // test nothing.
    std::snprintf(text, sizeof text, "[%.3f,\"1\"]", seconds);
    return text;
}

// count series of the stand-in, each of another name, with the value 1 at 10 s.
std::vector<std::string> StandIns(size_t count) {
    std::vector<std::string> series;
    for (size_t i = 0; i < count; ++i) {
        series.push_back(Series("node_vmstat_pgsteal_kswapd_" + std::to_string(i), "[10,\"1\"]"));
    }
    return series;
}

// Shared by the case of a long label and the case of long white space, whose inputs are sized by
// HISTORY_MAX_TOKEN. The 4096 is spelled out in this text, so a change of that limit needs a
// change here.
constexpr const char* TOO_LONG =
    "more than 4096 bytes in one string or number, or between two, which no matrix of samples "
    "holds";

// Holds no state; each AnswerCase becomes one test. The name of the test is the case's own name,
// so it must be unique in the suite and made of letters, digits and underscores, as GoogleTest
// demands.
class HistoryAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(HistoryAnswerTest, ReadsOneEntryPerScrapeTime) {
    const AnswerCase& c = GetParam();
    NodeMetric metrics[COUNT];
    for (ULONG i = 0; i < COUNT; ++i) {
        // The metrics start uninitialised and are filled here. The ASSERT ends the test before the
        // reader could be handed one that has no meaning.
        ASSERT_TRUE(NodeMetricOf(DESCRIPTIONS[i], &metrics[i]));
    }
    // One entry more than the reader is told of: it gets c.capacity, so the last entry here lies
    // outside what it may fill.
    std::vector<COUNTERSAMPLE> samples(c.capacity + 1);
    // A count no case expects. Answers that are refused or hold no samples must come back with 0,
    // so this start value proves that the reader sets the count itself and does not leave it to
    // the caller.
    ULONG filled = 99;
    // Likewise not empty to begin with: a case that expects no words passes only if the reader
    // clears the buffer. The buffer is larger than the 200 characters to which RefusedAtLength
    // expects a server's 300 to be cut, so that cut is the reader's own and not forced by this
    // size.
    char detail[256] = "unset";
    // The result is asserted first because the entries and the count mean something only if the
    // answer was taken for what it is.
    ASSERT_EQ(ReadHistoryAnswer(c.json, metrics, COUNT, c.instances, NOW_MS, samples.data(),
                                c.capacity, &filled, detail, sizeof detail),
              c.result);
    EXPECT_EQ(detail, c.detail);
    // An ASSERT and not an EXPECT: the loop below runs over the expected entries and would
    // otherwise look at ones the reader had not filled.
    ASSERT_EQ(filled, c.samples.size());
    for (size_t t = 0; t < c.samples.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(samples[t].utcMs, c.samples[t].utcMs);
        for (ULONG i = 0; i < COUNT; ++i) {
            const COUNTERVALUE& counter = samples[t].counters[i];
            // For a missing counter only the state is compared; what its value field holds is left
            // open.
            if (c.samples[t].values[i] < 0) {
                EXPECT_EQ(counter.state, COUNTER_MISSING) << DESCRIPTIONS[i].name;
            } else {
                EXPECT_EQ(counter.state, COUNTER_PRESENT) << DESCRIPTIONS[i].name;
                EXPECT_EQ(counter.value, uint64_t(c.samples[t].values[i])) << DESCRIPTIONS[i].name;
            }
        }
        // Checked for every entry, also those where the counter is missing, which is why such
        // entries in the cases carry an origin of 0. Index 1 is pgsteal_file by the order of
        // DESCRIPTIONS.
        EXPECT_EQ(samples[t].counters[1].origin, c.samples[t].origin);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HistoryAnswerTest,
    ::testing::Values(
        AnswerCase{"SeriesMergedByTime",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1798179745.122,\"100\"],[1798179746.122,\"1.5e+02\"],"
                                  "[1798179747.122,\"150\"]"),
                           Series("node_pressure_memory_waiting_seconds_total",
                                  "[1798179746.122,\"21.591949\"],[1798179747.122,\"21.6\"],"
                                  "[1798179748.122,\"22\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1798179745122, {100, -1, -1}, 0},
                    {1798179746122, {150, -1, 21591949}, 0},
                    {1798179747122, {150, -1, 21600000}, 0},
                    {1798179748122, {-1, -1, 22000000}, 0}},
                   ""},
        AnswerCase{"StandInSummedWhereEverySeriesHasASample",
                   Matrix({Series("node_vmstat_pgsteal_kswapd_normal", "[10,\"10\"],[11,\"12\"]"),
                           Series("node_vmstat_pgsteal_direct_normal", "[10,\"1\"]"),
                           Series("node_vmstat_pgsteal_kswapd_dma", "[10,\"2\"],[11,\"3\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {-1, 13, -1}, 1}, {11000, {-1, -1, -1}, 0}},
                   ""},
        AnswerCase{"OwnSeriesBeforeTheStandIn",
                   Matrix({Series("node_vmstat_pgsteal_kswapd", "[9,\"500\"],[10,\"600\"]"),
                           Series("node_vmstat_pgsteal_file", "[10,\"40\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {-1, 40, -1}, 0}},
                   ""},
        AnswerCase{"LatestKept",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1,\"1\"],[2,\"2\"],[3,\"3\"],[4,\"4\"],[5,\"5\"]")}),
                   2,
                   HistoryAnswer::SAMPLES,
                   {{4000, {4, -1, -1}, 0}, {5000, {5, -1, -1}, 0}},
                   ""},
        AnswerCase{"TwoJobsTheLongerSeries",
                   Matrix({Series("node_vmstat_pswpout", "[3,\"1\"]", "other"),
                           Series("node_vmstat_pswpout", "[1,\"10\"],[2,\"20\"],[3,\"30\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {10, -1, -1}, 0}, {2000, {20, -1, -1}, 0}, {3000, {30, -1, -1}, 0}},
                   ""},
        // Debian's stock Prometheus scrapes its node as localhost:9100, whatever name the
        // monitor watches it by.
        AnswerCase{
            "StockDebianScrapesItAsLocalhost",
            Matrix({SeriesOf("localhost:9100", "node_vmstat_pswpout", "[1,\"10\"],[2,\"20\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{1000, {10, -1, -1}, 0}, {2000, {20, -1, -1}, 0}},
            "",
            LOOPBACK},
        AnswerCase{"WatchedByTheHostsNameScrapedAsLocalhost",
                   Matrix({SeriesOf("localhost:9100", "node_vmstat_pswpout", "[1,\"10\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {10, -1, -1}, 0}},
                   "",
                   {"vm:9100", "127.0.0.1:9100", "localhost:9100", "[::1]:9100"}},
        // Two jobs scraping the node under two names: one instance is taken, all of its series
        // and nothing of the other's, though the other has the longer series of swapping.
        AnswerCase{
            "TwoInstancesTheOneWithMoreSamplesTakenWhole",
            Matrix({SeriesOf("localhost:9100", "node_vmstat_pswpout", "[1,\"10\"],[2,\"20\"]"),
                    SeriesOf("127.0.0.1:9100", "node_vmstat_pswpout",
                             "[1,\"7\"],[2,\"8\"],[3,\"9\"]"),
                    SeriesOf("localhost:9100", "node_pressure_memory_waiting_seconds_total",
                             "[1,\"1\"],[2,\"2\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{1000, {10, -1, 1000000}, 0}, {2000, {20, -1, 2000000}, 0}},
            "",
            LOOPBACK},
        AnswerCase{
            "TwoInstancesOfEqualSamplesTheWatchedName",
            Matrix({SeriesOf("localhost:9100", "node_vmstat_pswpout", "[1,\"10\"],[2,\"20\"]"),
                    SeriesOf("127.0.0.1:9100", "node_vmstat_pswpout", "[1,\"7\"],[2,\"8\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{1000, {7, -1, -1}, 0}, {2000, {8, -1, -1}, 0}},
            "",
            LOOPBACK},
        // A sum of two nodes' zones would be no node's count.
        AnswerCase{
            "StandInsOfOneInstanceSummed",
            Matrix({SeriesOf("localhost:9100", "node_vmstat_pgsteal_kswapd_normal", "[10,\"10\"]"),
                    SeriesOf("127.0.0.1:9100", "node_vmstat_pgsteal_kswapd_normal", "[10,\"100\"]"),
                    SeriesOf("127.0.0.1:9100", "node_vmstat_pgsteal_direct_normal", "[10,\"1\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{10000, {-1, 101, -1}, 1}},
            "",
            LOOPBACK},
        AnswerCase{"TwoInstancesLabelledAfterTheirValues",
                   "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[{"
                   "\"values\":[[1,\"5\"]],\"metric\":{\"instance\":\"127.0.0.1:9100\","
                   "\"__name__\":\"node_vmstat_pswpout\"}},{\"values\":[[1,\"6\"],[2,\"7\"]],"
                   "\"metric\":{\"__name__\":\"node_vmstat_pswpout\",\"instance\":"
                   "\"localhost:9100\"}}]}}",
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {6, -1, -1}, 0}, {2000, {7, -1, -1}, 0}},
                   "",
                   LOOPBACK},
        // Given on the command line, the instance is the one taken, though another holds more.
        AnswerCase{"GivenInstanceTakenAsItIs",
                   Matrix({SeriesOf("127.0.0.1:9100", "node_vmstat_pswpout",
                                    "[1,\"7\"],[2,\"8\"],[3,\"9\"]"),
                           SeriesOf("localhost:9100", "node_vmstat_pswpout", "[1,\"10\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {10, -1, -1}, 0}},
                   "",
                   {"localhost:9100"}},
        AnswerCase{
            "OtherNodesAndUnlabelledSeriesPassedOver",
            Matrix({SeriesOf("node2:9100", "node_vmstat_pswpout", "[1,\"1\"],[2,\"2\"],[3,\"3\"]"),
                    "{\"metric\":{\"__name__\":\"node_vmstat_pswpout\"},\"values\":[[1,"
                    "\"4\"],[2,\"5\"],[3,\"6\"]]}",
                    SeriesOf("192.0.2.7:9100", "node_pressure_memory_waiting_seconds_total",
                             "[2,\"1\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{2000, {-1, -1, 1000000}, 0}},
            ""},
        AnswerCase{"OnlyAnotherNodesSeries",
                   Matrix({SeriesOf("node2:9100", "node_vmstat_pswpout", "[1,\"1\"]")}),
                   10,
                   HistoryAnswer::NO_SAMPLES,
                   {},
                   ""},
        AnswerCase{"InstanceNotAString",
                   Matrix({"{\"metric\":{\"__name__\":\"node_vmstat_pswpout\",\"instance\":5},"
                           "\"values\":[[1,\"4\"]]}"}),
                   10,
                   HistoryAnswer::NO_SAMPLES,
                   {},
                   ""},
        AnswerCase{"NotCountsMissing",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[1,\"NaN\"],[2,\"-5\"],[3,\"abc\"],[4,7],[5,\"+Inf\"],"
                                  "[6,\"8\"],[7,\"1e300\"],[8,\"-Inf\"],[9,null],[10,[1]]")}),
                   20,
                   HistoryAnswer::SAMPLES,
                   {{1000, {-1, -1, -1}, 0},
                    {2000, {-1, -1, -1}, 0},
                    {3000, {-1, -1, -1}, 0},
                    {4000, {-1, -1, -1}, 0},
                    {5000, {-1, -1, -1}, 0},
                    {6000, {8, -1, -1}, 0},
                    {7000, {-1, -1, -1}, 0},
                    {8000, {-1, -1, -1}, 0},
                    {9000, {-1, -1, -1}, 0},
                    {10000, {-1, -1, -1}, 0}},
                   ""},
        // A server need not send its keys in the order Prometheus does: data before status,
        // result before resultType, values before metric.
        AnswerCase{"KeysInAnyOrder",
                   "{\"data\":{\"result\":[{\"values\":[[1,\"5\"],[2,\"6\"]],\"metric\":{"
                   "\"job\":\"node\",\"__name__\":\"node_vmstat_pswpout\",\"instance\":"
                   "\"node1:9100\"}},{\"values\":[[2,\"9\"]],\"metric\":{\"instance\":"
                   "\"node1:9100\",\"__name__\":\"node_vmstat_pgfault\"}}],\"resultType\":"
                   "\"matrix\"},\"warnings\":[\"x\"],\"status\":\"success\"}",
                   10,
                   HistoryAnswer::SAMPLES,
                   {{1000, {5, -1, -1}, 0}, {2000, {6, -1, -1}, 0}},
                   ""},
        // Of a time given twice the last value stands, as the answer's order says nothing of
        // which is newer.
        AnswerCase{
            "UnsortedAndRepeatedTimes",
            Matrix({Series("node_vmstat_pswpout", "[3,\"30\"],[1,\"10\"],[2,\"20\"],[1,\"15\"]")}),
            10,
            HistoryAnswer::SAMPLES,
            {{1000, {15, -1, -1}, 0}, {2000, {20, -1, -1}, 0}, {3000, {30, -1, -1}, 0}},
            ""},
        AnswerCase{"LatestOfUnsortedKept",
                   Matrix({Series("node_vmstat_pswpout",
                                  "[5,\"5\"],[1,\"1\"],[4,\"4\"],[2,\"2\"],[3,\"3\"]")}),
                   2,
                   HistoryAnswer::SAMPLES,
                   {{4000, {4, -1, -1}, 0}, {5000, {5, -1, -1}, 0}},
                   ""},
        AnswerCase{"IntegerAndFractionalTimes",
                   Matrix({Series("node_vmstat_pswpout", "[0,\"1\"],[2.5,\"2\"],[1e1,\"3\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{0, {1, -1, -1}, 0}, {2500, {2, -1, -1}, 0}, {10000, {3, -1, -1}, 0}},
                   ""},
        AnswerCase{"SixteenStandInNamesSummed",
                   Matrix(StandIns(HISTORY_MAX_STAND_INS)),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {-1, int64_t(HISTORY_MAX_STAND_INS), -1}, 1}},
                   ""},
        // A seventeenth name may be a series the sum lacks: no sum stands in rather than a
        // wrong one.
        AnswerCase{"MoreStandInNamesLeaveItUnused",
                   Matrix(
                       [] {
                           // One name past the limit. The series of swapping at the same 10 s
                           // gives the answer an entry in which the effect can be seen: swapping
                           // reads 5, while pgsteal_file is missing with origin 0 and not a sum of
                           // the names that did fit.
                           std::vector<std::string> series = StandIns(HISTORY_MAX_STAND_INS + 1);
                           series.push_back(Series("node_vmstat_pswpout", "[10,\"5\"]"));
                           return series;
                       }()),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{10000, {5, -1, -1}, 0}},
                   ""},
        AnswerCase{"LatestPossibleTime",
                   Matrix({Series("node_vmstat_pswpout", Sample(NOW + DAY))}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{NOW_MS + int64_t(DAY) * 1000, {1, -1, -1}, 0}},
                   ""},
        AnswerCase{"TimeOf1e300",
                   Matrix({Series("node_vmstat_pswpout", "[1e300,\"1\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample at an impossible time: 1e+300 s since 1970, more than a day after "
                   "now"},
        AnswerCase{"TimeBefore1970",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"],[-5,\"2\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample at an impossible time: -5 s since 1970, before 1970"},
        AnswerCase{"TimeJustOverADayAhead",
                   Matrix({Series("node_vmstat_pswpout", Sample(NOW + DAY + 0.001))}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample at an impossible time: 1798287800.001 s since 1970, more than a day "
                   "after now"},
        AnswerCase{"TimeBeyond64Bits",
                   Matrix({Series("node_vmstat_pswpout", "[18446744073709551616,\"1\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample at an impossible time: 1.84467e+19 s since 1970, more than a day "
                   "after now"},
        // Every series' times are checked, wanted or not: a server that sends one is broken.
        AnswerCase{"ImpossibleTimeInAnotherMetric",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"]"),
                           Series("node_vmstat_pgfault", "[-1,\"1\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample at an impossible time: -1 s since 1970, before 1970"},
        AnswerCase{"TimeAsAString",
                   Matrix({Series("node_vmstat_pswpout", "[\"1798179745\",\"1\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample time that is not a number: \"1798179745\""},
        // The server's text is shown cut short, its control characters blanked.
        AnswerCase{
            "LongTimeStringShownInPart",
            Matrix({Series("node_vmstat_pswpout",
                           "[\"a\\u0007b\\ncdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ\","
                           "\"1\"]")}),
            10,
            HistoryAnswer::MALFORMED,
            {},
            "a sample time that is not a number: \"a b cdefghijklmnopqrstuvwxyz0123456789AB\""},
        AnswerCase{"TimeAsNull",
                   Matrix({Series("node_vmstat_pswpout", "[null,\"1\"]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample time that is not a number"},
        AnswerCase{"SampleOfOneElement",
                   Matrix({Series("node_vmstat_pswpout", "[1]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample that is not a time and a value"},
        AnswerCase{"SampleOfThreeElements",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"2\",3]")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample that is more than a time and a value"},
        AnswerCase{"SampleNotAList",
                   Matrix({Series("node_vmstat_pswpout", "5")}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "a sample that is not a time and a value"},
        AnswerCase{"LabelOfKilobytes",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"]",
                                  std::string(HISTORY_MAX_TOKEN, 'j'))}),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   TOO_LONG},
        AnswerCase{"SpacesOfKilobytesAfterTheAnswer",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"]")}) +
                       std::string(HISTORY_MAX_TOKEN + 1, ' '),
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   TOO_LONG},
        AnswerCase{"WarningsNestedTooDeep",
                   "{\"status\":\"success\",\"warnings\":[[[[[[[[\"x\"]]]]]]]],\"data\":{"
                   "\"resultType\":\"matrix\",\"result\":[]}}",
                   10,
                   HistoryAnswer::MALFORMED,
                   {},
                   "values nested more than 8 deep, which no matrix of samples holds"},
        AnswerCase{"WarningsAsDeepAsAllowed",
                   "{\"status\":\"success\",\"warnings\":[[[[[[[\"x\"]]]]]]],\"data\":{"
                   "\"resultType\":\"matrix\",\"result\":[]}}",
                   10,
                   HistoryAnswer::NO_SAMPLES,
                   {},
                   ""},
        AnswerCase{
            "NestingAtTheTop", std::string(300, '['), 10, HistoryAnswer::NOT_THE_API, {}, ""},
        AnswerCase{"OtherMetricsIgnored",
                   Matrix({Series("node_vmstat_pgfault", "[1,\"5\"]"),
                           Series("node_vmstat_pswpout", "[2,\"6\"]")}),
                   10,
                   HistoryAnswer::SAMPLES,
                   {{2000, {6, -1, -1}, 0}},
                   ""},
        AnswerCase{"NoSeries", Matrix({}), 10, HistoryAnswer::NO_SAMPLES, {}, ""},
        AnswerCase{"SeriesWithoutSamples",
                   Matrix({Series("node_vmstat_pswpout", "")}),
                   10,
                   HistoryAnswer::NO_SAMPLES,
                   {},
                   ""},
        AnswerCase{"Refused",
                   "{\"status\":\"error\",\"errorType\":\"bad_data\",\"error\":\"invalid "
                   "parameter \\\"query\\\":\\n1:21: parse error\"}",
                   10,
                   HistoryAnswer::REFUSED,
                   {},
                   "invalid parameter \"query\": 1:21: parse error"},
        AnswerCase{"RefusedAtLength",
                   "{\"status\":\"error\",\"error\":\"" + std::string(300, 'e') + "\"}",
                   10,
                   HistoryAnswer::REFUSED,
                   {},
                   std::string(200, 'e')},
        AnswerCase{"RefusedWithoutWords",
                   "{\"status\":\"error\",\"error\":5}",
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"NotJson", "<html>Grafana</html>", 10, HistoryAnswer::NOT_THE_API, {}, ""},
        AnswerCase{"CutJson",
                   Matrix({Series("node_vmstat_pswpout", "[1,\"1\"]")}).substr(0, 60),
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"NotAMatrix",
                   "{\"status\":\"success\",\"data\":{\"resultType\":\"vector\",\"result\":[]}}",
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"ResultTypeNotAString",
                   "{\"status\":\"success\",\"data\":{\"resultType\":5,\"result\":[]}}",
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"NaNIsNoJson",
                   Matrix({Series("node_vmstat_pswpout", "[NaN,\"1\"]")}),
                   10,
                   HistoryAnswer::NOT_THE_API,
                   {},
                   ""},
        AnswerCase{"OtherJson", "[1,2,3]", 10, HistoryAnswer::NOT_THE_API, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The heap a read may take whatever it is sent: the samples it keeps of each series it may use
// and their merge, a few megabytes at the exchange's capacity.
constexpr int64_t READ_HEAP_BOUND = 16 * 1024 * 1024;
// What the answer may cost the monitor with its body, which the fetch holds meanwhile.
constexpr int64_t ANSWER_BOUND = 100 * 1024 * 1024;
// Of type size_t because it multiplies into string lengths, as in 60 * MB, which is 62914560
// bytes.
constexpr size_t MB = 1024 * 1024;

// The opening of an answer up to its list of series. Builders put series separated by commas
// behind it and close with MATRIX_END; leaving the end off, as one of them does, gives an answer
// that breaks off.
const std::string MATRIX_START =
    "{\"status\":\"success\",\"data\":{\"resultType\":\"matrix\",\"result\":[";
const std::string MATRIX_END = "]}}";

void AppendNumber(std::string* text, uint64_t number) {
    // A 64-bit number has at most 20 digits, so the conversion cannot run out of room and its
    // error code need not be looked at.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    // to_chars writes no terminating zero, so the digits are appended as a range up to the end it
    // returned and not as a C string.
    text->append(digits, end);
}

// count samples one a second up to now, the value rising by 3 a second; the values stand
// before the metric when valuesFirst.
std::string SeriesOfSamples(const std::string& name, size_t count, bool valuesFirst = false,
                            const std::string& instance = "node1:9100") {
    std::string values = "\"values\":[";
    // A sample takes at most 27 bytes: two for the comma and bracket, ten digits of time, six for
    // the fraction and what follows it, seven digits of value and two to close. At 28 each, with
    // 16 for the brackets and the key, a million samples fit in one allocation.
    values.reserve(count * 28 + 16);
    const uint64_t newest = uint64_t(NOW);
    for (size_t t = 0; t < count; ++t) {
        values += t == 0 ? "[" : ",[";
        // The last sample falls on the newest second and the first count - 1 seconds earlier, so
        // series of different lengths share their end and not their start. With a count of 5 the
        // times run from NOW - 4 to NOW. The fraction of .122 puts the newest a little after
        // NOW_MS, well within the day allowed.
        AppendNumber(&values, newest - count + 1 + t);
        values += ".122,\"";
        // The value depends on the place in the series, not on the time. Two series of different
        // lengths therefore hold different values at the same second, which shows from which of
        // them a sample was taken.
        AppendNumber(&values, 1000000 + 3 * t);
        values += "\"]";
    }
    values += ']';
    std::string metric = "\"metric\":{\"__name__\":\"";
    metric.append(name).append("\",\"instance\":\"").append(instance).append("\"}");
    std::string series = "{";
    // With the values in front, the reader meets every sample before it knows the metric or
    // instance they belong to, and has to bound what it holds without knowing whether it will be
    // wanted.
    series.append(valuesFirst ? values : metric).append(",");
    series.append(valuesFirst ? metric : values).append("}");
    return series;
}

// About 27 million bytes in one series. More samples than the exchange stores, so exactly
// STORED_SCRAPES entries are expected.
std::string MillionSamples() {
    return MATRIX_START + SeriesOfSamples("node_vmstat_pswpout", 1000000) + MATRIX_END;
}

std::string SamplesBeforeTheirMetric() {
    return MATRIX_START + SeriesOfSamples("node_vmstat_pswpout", 200000, true) + MATRIX_END;
}

// 3000 series of swapping, of 50 to 56 samples, and the longest, of 500, in their midst.
std::string ManySeriesOfOneName() {
    std::string text = MATRIX_START;
    for (size_t i = 0; i < 3000; ++i) {
        // i % 7 varies the length from 50 to 56, so the longest so far changes several times
        // before the one of 500 appears. The comma is right after each series because another
        // always follows the loop.
        text += SeriesOfSamples("node_vmstat_pswpout", i == 1500 ? 500 : 50 + i % 7) + ",";
    }
    // These five samples lie on the newest five seconds, which the series of 500 has too. Merged
    // by time they add no entry, and the case expects 500.
    return text + SeriesOfSamples("node_vmstat_pgsteal_file", 5) + MATRIX_END;
}

// 20000 names of the stand-in, each with a sample, and a short series of swapping.
std::string ManyStandInNames() {
    std::string text = MATRIX_START;
    for (size_t i = 0; i < 20000; ++i) {
        // Far more names than may be summed, each a fresh one the reader could be led to remember.
        // The sample of each lies on the newest second, which the series of swapping also covers,
        // so 20 entries are expected.
        text += SeriesOfSamples("node_vmstat_pgsteal_direct_" + std::to_string(i), 1) + ",";
    }
    return text + SeriesOfSamples("node_vmstat_pswpout", 20) + MATRIX_END;
}

// Both names the node goes by, each with a million samples over its series of every counter:
// one instance's series are kept, never both.
std::string TwoInstancesOfAMillion() {
    std::string text = MATRIX_START;
    for (const char* instance : {"node1:9100", "192.0.2.7:9100"}) {
        for (int m = 0; m < MEASURED_COUNT; ++m) {
            NodeMetric metric;
            // The result is not checked here because the test that calls this builder has already
            // asserted the same conversion for each measured counter.
            NodeMetricOf(MeasuredDescriptions[m], &metric);
            // The million is split evenly over the counters, so both instances hold equally many
            // samples and neither is ahead by length. Together they make about 54 million bytes,
            // which still leaves room under ANSWER_BOUND for what the read takes.
            text += SeriesOfSamples(metric.metric, 1000000 / MEASURED_COUNT, false, instance) + ",";
        }
    }
    // Each series above was followed by a comma and none comes after the last, so one is taken
    // off; left in, the text would be no valid JSON.
    text.pop_back();
    return text + MATRIX_END;
}

// 20000 series of other nodes in front of the node's own.
std::string ManyOtherInstances() {
    std::string text = MATRIX_START;
    for (size_t i = 0; i < 20000; ++i) {
        // Names such as node1.example:9100 begin like the watched node1:9100 but are others: an
        // instance counts only if the whole name matches. The 30 entries expected are those of the
        // node's own series at the end.
        text += SeriesOfSamples("node_vmstat_pswpout", 3, false,
                                "node" + std::to_string(i) + ".example:9100") +
                ",";
    }
    return text + SeriesOfSamples("node_vmstat_pswpout", 30) + MATRIX_END;
}

std::string TimeOf1e300() {
    // A good sample stands before the impossible one, and the series names no instance. The case
    // still expects MALFORMED with nothing filled: the check of times does not wait for a series
    // to prove wanted, and samples read before the failure are not reported.
    return MATRIX_START +
           "{\"metric\":{\"__name__\":\"node_vmstat_pswpout\"},\"values\":[[1798179745,\"1\"],"
           "[1e300,\"2\"]]}" +
           MATRIX_END;
}

std::string NestingOf60MB() {
    // Brackets from the first byte, with no object around them, are expected as NOT_THE_API, the
    // same as the short NestingAtTheTop.
    return std::string(60 * MB, '[');
}

std::string NestingOf30MBInsideAnAnswer() {
    // The brackets stand where the samples belong and are never closed. The expected result is
    // MALFORMED, while an answer merely cut short is NOT_THE_API, so the limit on depth has to
    // stop the read before the end of the text is reached.
    return MATRIX_START + "{\"metric\":{\"__name__\":\"node_vmstat_pswpout\"},\"values\":" +
           std::string(30 * MB, '[');
}

std::string StringOf60MB() {
    // The long string is the metric's name, a field the reader does look at, and it must be
    // refused for its length rather than kept whole.
    return MATRIX_START + "{\"metric\":{\"__name__\":\"" + std::string(60 * MB, 'a') + "\"}}" +
           MATRIX_END;
}

// The lexer keeps every byte since the last string or number: literals in a field the reader
// skips are as costly as one long string.
std::string LiteralsOf60MBInASkippedField() {
    // The text is valid JSON with a status of success, so the expected MALFORMED can come only
    // from the length of what stands between two strings and not from the syntax.
    std::string text = "{\"status\":\"success\",\"warnings\":[";
    // Each round adds 16 bytes, so the loop passes 60 MB by less than that; the spare 100 bytes
    // cover it without another allocation.
    text.reserve(60 * MB + 100);
    while (text.size() < 60 * MB) {
        text += "null,true,false,";
    }
    // The final null takes the place after the last comma and keeps the list well formed.
    return text + "null]}";
}

// The counterpart of AnswerCase for large bodies. Only the number of entries is expected, as
// writing out thousands would say little; their order is checked by the test itself.
struct HostileCase {
    const char* name;
    // A function and not a string: the cases are created when the tests are registered, and bodies
    // of tens of megabytes should exist only while their own test runs.
    std::string (*body)();
    HistoryAnswer result;
    ULONG filled;
};

// GoogleTest finds this by its name and the type's namespace. Without it a failure would print the
// bytes of the struct, pointers included, instead of the case's name.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// Holds no state; each HostileCase becomes one test under its own name, with the same demands on
// that name as in HistoryAnswerTest.
class HostileAnswerTest : public ::testing::TestWithParam<HostileCase> {};

// The read answers as the case says and never holds more heap than READ_HEAP_BOUND beside the
// body; the points made of what it filled stay within the plot.
TEST_P(HostileAnswerTest, ReadWithinBoundedHeapIntoPoints) {
    const HostileCase& c = GetParam();
    NodeMetric metrics[MEASURED_COUNT];
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        ASSERT_TRUE(NodeMetricOf(MeasuredDescriptions[m], &metrics[m]));
    }
    // The body and the vector below are allocated before the heap is first read, so they belong to
    // the starting level and the peak shows only what the read itself takes.
    const std::string body = c.body();
    std::vector<COUNTERSAMPLE> samples(STORED_SCRAPES);
    ULONG filled = 0;
    char detail[256];

    // The level is taken and the peak reset directly before the call, with no allocation of the
    // test's own in between; anything placed here would be charged to the reader.
    const int64_t before = HeapBytes();
    ResetHeapPeak();
    const HistoryAnswer result =
        ReadHistoryAnswer(body, metrics, MEASURED_COUNT, NODE1, NOW_MS, samples.data(),
                          STORED_SCRAPES, &filled, detail, sizeof detail);
    // Read before the expectations and properties below, which allocate text themselves and could
    // raise the peak.
    const int64_t peak = HeapPeakBytes() - before;
    // The same level as before the call means the reader gave back everything it took, also when
    // it stopped in the middle of a bad answer.
    EXPECT_EQ(HeapBytes(), before);
    EXPECT_EQ(result, c.result) << detail;
    EXPECT_EQ(filled, c.filled);
    EXPECT_LE(peak, READ_HEAP_BOUND);
    // The largest bodies are about 60 MB, and with the 16 MB allowed for the read they come to
    // roughly 76 MB, under this bound. A case with a much larger body would fail here even if the
    // read stayed small.
    EXPECT_LE(int64_t(body.size()) + peak, ANSWER_BOUND);
    // Properties go into the test's report, so growth of either number can be followed while it is
    // still under the bound.
    RecordProperty("body_bytes", std::to_string(body.size()));
    RecordProperty("read_peak_heap_bytes", std::to_string(peak));

    // Strictly rising times: equal neighbours would mean that samples of one scrape had not been
    // merged. The loop starts at 1 and so does nothing for an answer with no entry.
    for (int64_t t = 1; t < int64_t(filled); ++t) {
        ASSERT_LT(samples[size_t(t - 1)].utcMs, samples[size_t(t)].utcMs) << t;
    }
    // The samples are fed on to the step that draws them, at three spacings in seconds, because an
    // answer that was read without complaint must also not overrun the fixed array of points.
    for (const USHORT seconds : {1, 5, 60}) {
        MeasuredPoint points[HISTORY_POINTS];
        const ULONG count = PointsFromScrapes(samples.data(), filled, seconds, points);
        EXPECT_LE(count, ULONG(HISTORY_POINTS)) << seconds;
        // Both directions are checked: no points from fewer than two scrapes, and at least one
        // from two or more. The 20 entries of ManyStandInNames span only 19 s and must still yield
        // a point at a spacing of 60.
        EXPECT_EQ(count > 0, filled >= 2) << seconds;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileAnswerTest,
    ::testing::Values(
        HostileCase{"TimeOf1e300", TimeOf1e300, HistoryAnswer::MALFORMED, 0},
        HostileCase{"NestingOf60MB", NestingOf60MB, HistoryAnswer::NOT_THE_API, 0},
        HostileCase{"NestingOf30MBInsideAnAnswer", NestingOf30MBInsideAnAnswer,
                    HistoryAnswer::MALFORMED, 0},
        HostileCase{"StringOf60MB", StringOf60MB, HistoryAnswer::MALFORMED, 0},
        HostileCase{"LiteralsOf60MBInASkippedField", LiteralsOf60MBInASkippedField,
                    HistoryAnswer::MALFORMED, 0},
        HostileCase{"MillionSamples", MillionSamples, HistoryAnswer::SAMPLES, STORED_SCRAPES},
        HostileCase{"SamplesBeforeTheirMetric", SamplesBeforeTheirMetric, HistoryAnswer::SAMPLES,
                    STORED_SCRAPES},
        HostileCase{"ManySeriesOfOneName", ManySeriesOfOneName, HistoryAnswer::SAMPLES, 500},
        HostileCase{"ManyStandInNames", ManyStandInNames, HistoryAnswer::SAMPLES, 20},
        HostileCase{"TwoInstancesOfAMillion", TwoInstancesOfAMillion, HistoryAnswer::SAMPLES,
                    STORED_SCRAPES},
        HostileCase{"ManyOtherInstances", ManyOtherInstances, HistoryAnswer::SAMPLES, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// The newest samples of the longest series are the ones kept, wherever it stands.
TEST(HostileAnswer, TheLongestSeriesAndItsNewestSamplesAreKept) {
    NodeMetric metrics[MEASURED_COUNT];
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        ASSERT_TRUE(NodeMetricOf(MeasuredDescriptions[m], &metrics[m]));
    }
    std::vector<COUNTERSAMPLE> samples(STORED_SCRAPES);
    ULONG filled = 0;
    char detail[256];
    // Once with the metric first and once with the values first, as the reader learns the name of
    // the longest series at different moments and must choose the same samples.
    for (const bool valuesFirst : {false, true}) {
        SCOPED_TRACE(valuesFirst);
        // The longest stands between two shorter ones, so neither taking the first series nor
        // taking the last would pass. Its 20000 samples must be no fewer than STORED_SCRAPES for
        // the count below to hold.
        const std::string body = MATRIX_START + SeriesOfSamples("node_vmstat_pswpout", 9000) + "," +
                                 SeriesOfSamples("node_vmstat_pswpout", 20000, valuesFirst) + "," +
                                 SeriesOfSamples("node_vmstat_pswpout", 7000) + MATRIX_END;
        ASSERT_EQ(ReadHistoryAnswer(body, metrics, MEASURED_COUNT, NODE1, NOW_MS, samples.data(),
                                    STORED_SCRAPES, &filled, detail, sizeof detail),
                  HistoryAnswer::SAMPLES);
        ASSERT_EQ(filled, STORED_SCRAPES);
        // The oldest entry kept lies STORED_SCRAPES - 1 seconds before the newest. Both terms are
        // converted to int64_t first so that the arithmetic is signed and in 64 bits before it is
        // scaled to milliseconds.
        EXPECT_EQ(samples[0].utcMs, (int64_t(NOW) - int64_t(STORED_SCRAPES) + 1) * 1000 + 122);
        EXPECT_EQ(samples[filled - 1].utcMs, int64_t(NOW) * 1000 + 122);
        // All three series end on the same second, so the time alone would not tell them apart,
        // but the value does: 1000000 + 3 * 19999 = 1059997 here, against 1026997 at the end of
        // the series of 9000.
        EXPECT_EQ(samples[filled - 1].counters[0].value, 1000000u + 3 * (20000 - 1));
        // The first entry kept is the one at place 20000 - STORED_SCRAPES in the series. Were the
        // capacity 15000, that would be place 5000 with the value 1015000.
        EXPECT_EQ(samples[0].counters[0].value, 1000000u + 3 * (20000 - STORED_SCRAPES));
    }
}

TEST(HistorySelector, AsksForEveryMetricAndTheStandInOfTheInstances) {
    NodeMetric metrics[COUNT];
    for (ULONG i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(NodeMetricOf(DESCRIPTIONS[i], &metrics[i]));
    }
    EXPECT_EQ(HistorySelector(metrics, COUNT, {"node1:9100"}, 505),
              "{__name__=~\"node_vmstat_pswpout|node_vmstat_pgsteal_file|"
              "node_pressure_memory_waiting_seconds_total|node_vmstat_pgsteal_kswapd.*|"
              "node_vmstat_pgsteal_direct.*\",instance=\"node1:9100\"}[505s]");
    // One instance is escaped for a quoted string only. Several are joined into a pattern, so each
    // is escaped for the pattern first and for the string after: the backslash in c"d\e(f) becomes
    // two and then four, and its bracket gets one that becomes two.
    const struct {
        std::vector<std::string> instances;
        // Written as raw strings to show the backslashes as they are sent. The delimiter q is
        // needed because the last text contains a closing bracket followed by a quote, which would
        // end a raw string without one.
        const char* selector;
    } cases[] = {
        {{"a\"b\\c"}, R"q({__name__=~"node_vmstat_pswpout",instance="a\"b\\c"}[60s])q"},
        {{"a\nb\x7f"}, R"q({__name__=~"node_vmstat_pswpout",instance="a\x0ab\x7f"}[60s])q"},
        // A dot of an address matches only a dot, a bracket of an IPv6 address is no class.
        {{"127.0.0.1:9100", "[::1]:9100", "vm:9100"},
         R"q({__name__=~"node_vmstat_pswpout",instance=~"127\\.0\\.0\\.1:9100|\\[::1\\]:9100|vm:9100"}[60s])q"},
        {{"a.b", "c\"d\\e(f)"},
         R"q({__name__=~"node_vmstat_pswpout",instance=~"a\\.b|c\"d\\\\e\\(f\\)"}[60s])q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selector);
        EXPECT_EQ(HistorySelector(metrics, 1, c.instances, 60), c.selector);
    }
}

// Compares exactly, upper and lower case included, as the instance in a query is compared.
bool Holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The names each come once, the watched one first, no more than are asked for.
void ExpectAList(const std::vector<std::string>& names, const std::string& watched) {
    // Ends this function only, not the test that called it, and keeps the next line from reading a
    // first name that is not there.
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], watched);
    EXPECT_LE(names.size(), HISTORY_MAX_INSTANCES);
    for (size_t i = 0; i < names.size(); ++i) {
        // Exact comparison again: LocalHost:9100 and localhost:9100 count as two names, and a list
        // for the first must hold both, one as watched and one as a loopback name.
        EXPECT_EQ(std::count(names.begin(), names.end(), names[i]), 1) << names[i];
    }
}

TEST(NodeInstanceNames, ThisMachineGoesByItsLoopbackNames) {
    // The mixed case of the last one must be recognised as this machine while being kept as
    // written in the first place. It then needs up to five names: itself, the three loopback ones
    // and the host's, which HISTORY_MAX_INSTANCES has to allow.
    std::vector<std::string> watched = {"127.0.0.1:9100", "localhost:9100", "[::1]:9100",
                                        "LocalHost:9100"};
    // One byte more than the longest host name, for the terminating zero.
    char host[HOST_NAME_MAX + 1] = "";
    ASSERT_EQ(gethostname(host, sizeof host), 0);
    // The machine's real name, so what is checked here depends on where the test runs; watching by
    // it must lead to the loopback names just as they lead to it.
    watched.push_back(std::string(host) + ":9100");
    for (const std::string& name : watched) {
        SCOPED_TRACE(name);
        const std::vector<std::string> names = NodeInstanceNames(name);
        ExpectAList(names, name);
        for (const char* loopback : {"localhost:9100", "127.0.0.1:9100", "[::1]:9100"}) {
            EXPECT_TRUE(Holds(names, loopback)) << loopback;
        }
        EXPECT_TRUE(Holds(names, std::string(host) + ":9100"));
    }
}

// Adding loopback names for a node elsewhere would bring in the history of whatever machine the
// Prometheus server itself runs on. Both addresses come from ranges reserved for documentation, so
// no machine running the test should own one.
TEST(NodeInstanceNames, ANodeElsewhereGoesByItsOwnNamesOnly) {
    for (const std::string name : {"192.0.2.7:9100", "[2001:db8::7]:9100"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> names = NodeInstanceNames(name);
        ExpectAList(names, name);
        for (const char* loopback : {"localhost:9100", "127.0.0.1:9100", "[::1]:9100"}) {
            EXPECT_FALSE(Holds(names, loopback)) << loopback;
        }
    }
    // Without a port there is nothing to build the other names from, and the name is returned
    // alone and unchanged.
    EXPECT_EQ(NodeInstanceNames("no-port"), std::vector<std::string>{"no-port"});
}

}  // namespace

// SPDX-License-Identifier: MIT
// A node's counters without a node: an exporter's body read into counter values, a Prometheus
// server's own metrics told from an exporter's, the reasons given for what is missing, and the
// sources that are refused before anything is fetched.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/node_counter_source.h"
#include "platform/linux/node_metrics.h"
#include "series/series_catalogue.h"

namespace {

const CounterDescription DESCRIPTIONS[] = {
    MeasuredDescriptions[SERIES_PSWPOUT], MeasuredDescriptions[SERIES_PSWPIN],
    MeasuredDescriptions[SERIES_PGSTEAL_FILE], MeasuredDescriptions[SERIES_MEMORY_SOME],
    MeasuredDescriptions[SERIES_MEMORY_FULL]};
constexpr ULONG COUNT = 5;

const CounterDescription& DescriptionNamed(std::string_view name) {
    for (const CounterDescription& description : DESCRIPTIONS) {
        if (description.name == name) {
            return description;
        }
    }
    ADD_FAILURE() << "no description is named " << name;
    return DESCRIPTIONS[0];
}

// The advice of a source opened with the monitor's descriptions.
std::string MeasuredFields() {
    char fields[NODE_FIELDS_SIZE];
    NodeVmstatFields(MeasuredDescriptions.data(), MEASURED_COUNT, fields, sizeof fields);
    return fields;
}

// The advice for the catalogue's descriptions: the stock fields, then what the program's own rows
// add (the swap counters are in "pswp", the stall is no vmstat field), then each further row's
// field and stand-ins in the catalogue's order.
std::string CatalogueFields() {
    const std::map<std::string_view, std::string_view> ownRows = {
        {"pswpout", ""},        {"pgsteal_file", "pgsteal_"}, {"pswpin", ""},
        {"zswpout", "zswpout"}, {"zswpin", "zswpin"},         {"memory_some", ""},
        {"memory_full", ""}};
    std::vector<std::string_view> added;
    for (const SeriesRow& row : SeriesCatalogue) {
        const auto own = ownRows.find(row.id);
        if (own != ownRows.end()) {
            if (!own->second.empty()) {
                added.push_back(own->second);
            }
            continue;
        }
        added.push_back(row.description.nodeField);
        for (ULONG s = 0; s < row.description.standInCount; ++s) {
            added.push_back(row.description.standIns[s]);
        }
    }
    std::string fields = "^(oom_kill|pgpg|pswp|pg.*fault";
    for (std::string_view field : added) {
        fields.append("|").append(field);
    }
    return fields.append(").*");
}

// A counter as a case expects it; origin 1 is the stand-in sum.
struct Expected {
    USHORT state;
    uint64_t value;
    USHORT origin;
    NodeMissing missing;
    // Missing because the body is a Prometheus server's own metrics.
    bool prometheus = false;
};
constexpr Expected Missing() {
    return {COUNTER_MISSING, 0, 0, NodeMissing::NOT_SERVED};
}
constexpr Expected NotAnExporter() {
    return {COUNTER_MISSING, 0, 0, NodeMissing::NOT_SERVED, true};
}
constexpr Expected NotACount() {
    return {COUNTER_MISSING, 0, 0, NodeMissing::NOT_A_COUNT};
}
constexpr Expected ServedTwice() {
    return {COUNTER_MISSING, 0, 0, NodeMissing::SERVED_TWICE};
}
constexpr Expected Present(uint64_t value, USHORT origin = 0) {
    return {COUNTER_PRESENT, value, origin, NodeMissing::NONE};
}

struct BodyCase {
    const char* name;
    const char* body;
    NodeBody result;
    Expected counters[COUNT];
    // The line refused, or the first one passed over in a body of none of the counters' lines
    // (a body with one is read only at the lines that may be theirs); 0 for none.
    ULONG badLine = 0;
};

class NodeBodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(NodeBodyTest, ReadsTheCountersFromTheBody) {
    const BodyCase& c = GetParam();
    NodeMetric metrics[COUNT];
    for (ULONG i = 0; i < COUNT; ++i) {
        ASSERT_TRUE(NodeMetricOf(DESCRIPTIONS[i], &metrics[i]));
    }
    COUNTERVALUE values[COUNT];
    NodeCounterFound found[COUNT];
    ExpositionScan scan{};
    ASSERT_EQ(ReadNodeBody(c.body, metrics, COUNT, values, found, &scan), c.result);
    EXPECT_EQ(scan.badLine, c.badLine);
    EXPECT_EQ(scan.reason == nullptr, c.badLine == 0);
    if (c.result != NodeBody::COUNTERS) {
        return;
    }
    for (ULONG i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(DESCRIPTIONS[i].name);
        EXPECT_EQ(values[i].state, c.counters[i].state);
        EXPECT_EQ(found[i].missing, c.counters[i].missing);
        EXPECT_EQ(found[i].prometheus, c.counters[i].prometheus);
        if (c.counters[i].state == COUNTER_PRESENT) {
            EXPECT_EQ(values[i].value, c.counters[i].value);
            EXPECT_EQ(values[i].origin, c.counters[i].origin);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, NodeBodyTest,
    ::testing::Values(
        BodyCase{"AllServed",
                 "# TYPE node_vmstat_pswpout untyped\n"
                 "node_vmstat_pswpout 1.127422e+06\n"
                 "node_vmstat_pswpin 1.206004e+06\n"
                 "node_vmstat_pgsteal_file 3.3150986e+07\n"
                 "node_vmstat_pgsteal_kswapd 5\n"
                 "node_pressure_memory_waiting_seconds_total 21.591949\n"
                 "node_pressure_memory_stalled_seconds_total 21.452587\n",
                 NodeBody::COUNTERS,
                 {Present(1127422), Present(1206004), Present(33150986), Present(21591949),
                  Present(21452587)}},
        BodyCase{"StandInSumOnKernelsBefore58",
                 "node_vmstat_pswpout 0\nnode_vmstat_pswpin 0\n"
                 "node_vmstat_pgsteal_kswapd_dma 1\nnode_vmstat_pgsteal_kswapd_normal 10\n"
                 "node_vmstat_pgsteal_direct_normal 4\nnode_vmstat_pgscan_kswapd_normal 99\n",
                 NodeBody::COUNTERS,
                 {Present(0), Present(0), Present(15, 1), Missing(), Missing()}},
        BodyCase{"StockFlagsServeNoPgsteal",
                 "node_vmstat_pswpout 7\nnode_vmstat_pswpin 8\nnode_vmstat_pgfault 9\n"
                 "node_pressure_memory_waiting_seconds_total 1\n"
                 "node_pressure_memory_stalled_seconds_total 0.5\n",
                 NodeBody::COUNTERS,
                 {Present(7), Present(8), Missing(), Present(1000000), Present(500000)}},
        BodyCase{"MicrosecondsRounded",
                 "node_pressure_memory_waiting_seconds_total 0.0000015\n"
                 "node_pressure_memory_stalled_seconds_total 1e-7\n",
                 NodeBody::COUNTERS,
                 {Missing(), Missing(), Missing(), Present(2), Present(0)}},
        BodyCase{
            "NotCounts",
            "node_vmstat_pswpout NaN\nnode_vmstat_pswpin -1\n"
            "node_vmstat_pgsteal_file +Inf\n"
            "node_pressure_memory_waiting_seconds_total 1.9e13\n"
            "node_pressure_memory_stalled_seconds_total 1.8e13\n",
            NodeBody::COUNTERS,
            {NotACount(), NotACount(), NotACount(), NotACount(), Present(18000000000000000000u)}},
        BodyCase{"LargestCounts",
                 "node_vmstat_pswpout 18446744073709549568\nnode_vmstat_pswpin 2e19\n",
                 NodeBody::COUNTERS,
                 {Present(18446744073709549568u), NotACount(), Missing(), Missing(), Missing()}},
        BodyCase{"LabelledSeriesAreNotTheNodes",
                 "node_vmstat_pswpout{instance=\"other:9100\"} 5\nnode_vmstat_pswpin{} 6\n",
                 NodeBody::COUNTERS,
                 {Missing(), Present(6), Missing(), Missing(), Missing()}},
        // What http://host:9090/metrics serves: Prometheus' own metrics, in the format.
        BodyCase{
            "PrometheusServersOwnMetrics",
            "# HELP go_goroutines Number of goroutines that currently exist.\n"
            "# TYPE go_goroutines gauge\n"
            "go_goroutines 32\n"
            "# HELP prometheus_build_info A metric with a constant '1' value labeled by "
            "version, revision, branch, goversion from which prometheus was built, and the "
            "goos and goarch for the build.\n"
            "# TYPE prometheus_build_info gauge\n"
            "prometheus_build_info{branch=\"debian/sid\",goarch=\"amd64\",goos=\"linux\","
            "goversion=\"go1.19.8\",revision=\"2.42.0+ds-5+deb12u1\",version=\"2.42.0\"} 1\n"
            "# HELP prometheus_tsdb_head_series Total number of series in the head block.\n"
            "# TYPE prometheus_tsdb_head_series gauge\n"
            "prometheus_tsdb_head_series 1234\n",
            NodeBody::COUNTERS,
            {NotAnExporter(), NotAnExporter(), NotAnExporter(), NotAnExporter(), NotAnExporter()}},
        BodyCase{
            "PrometheusHeadSeriesAlone",
            "process_open_fds 9\nprometheus_tsdb_head_series\t5\n",
            NodeBody::COUNTERS,
            {NotAnExporter(), NotAnExporter(), NotAnExporter(), NotAnExporter(), NotAnExporter()}},
        // An exporter serving one counter beside such metrics (a text file's) is an exporter.
        BodyCase{"ExporterBesidePrometheusMetrics",
                 "prometheus_build_info{version=\"2.42.0\"} 1\nnode_vmstat_pswpin 3\n",
                 NodeBody::COUNTERS,
                 {Missing(), Present(3), Missing(), Missing(), Missing()}},
        BodyCase{"StandInBesidePrometheusMetrics",
                 "prometheus_tsdb_head_series 1\nnode_vmstat_pgsteal_direct_dma 3\n",
                 NodeBody::COUNTERS,
                 {Missing(), Missing(), Present(3, 1), Missing(), Missing()}},
        BodyCase{"NamesThatOnlyBeginAsPrometheusOwn",
                 "prometheus_build_info_total 1\nprometheus_tsdb_head_series_x 2\n"
                 "# HELP prometheus_build_infos x\nnode_exporter_build_info{version=\"1.5.0\"} 1\n",
                 NodeBody::COUNTERS,
                 {Missing(), Missing(), Missing(), Missing(), Missing()}},
        BodyCase{"NotTheFormat",
                 "<html><body>Node Exporter</body></html>\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 1},
        BodyCase{"Empty", "", NodeBody::NO_SAMPLES, {}},
        BodyCase{"CommentsOnly", "# HELP a b\n# TYPE a counter\n", NodeBody::NO_SAMPLES, {}},
        BodyCase{"BlanksOnly", "  \n\t\n \r\n", NodeBody::NO_SAMPLES, {}},
        BodyCase{"ErrorText",
                 "An error has occurred while serving metrics:\n\n"
                 "collected metric \"node_x\" { gauge:<value:1 > } was collected before\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 1},
        BodyCase{"NothingButABadHelp", "# HELP\n", NodeBody::NOT_THE_FORMAT, {}, 1},
        // A series served twice leaves its counter missing, even where a stand-in is served, and
        // the others are read.
        BodyCase{"ServedTwice",
                 "node_vmstat_pswpout 1\nnode_vmstat_pswpout{instance=\"a:1\"} 9\n"
                 "node_vmstat_pswpin 3\nnode_vmstat_pswpout{} 2\n"
                 "node_vmstat_pgsteal_file 4\nnode_vmstat_pgsteal_file 4\n"
                 "node_vmstat_pgsteal_kswapd 5\n",
                 NodeBody::COUNTERS,
                 {ServedTwice(), Present(3), ServedTwice(), Missing(), Missing()}},
        // Lines of metrics the monitor does not read are passed over whatever they hold.
        BodyCase{"OtherMetricsOddLinesArePassedOver",
                 "# HELP node_cpu_seconds_total Seconds the CPUs spent in each mode.\n"
                 "# TYPE node_cpu_seconds_total Counter\n"
                 "node_cpu_seconds_total{cpu=\"0\",mode=idle} 1\n"
                 "node_vmstat_pswpout 5\n"
                 "# HELP node_textfile_note a \\t tab\n"
                 "node_textfile_value 1e400\n"
                 "not a sample at all\n"
                 "node_vmstat_pswpin{} 6\n",
                 NodeBody::COUNTERS,
                 {Present(5), Present(6), Missing(), Missing(), Missing()}},
        BodyCase{"CounterLineNotTheFormat",
                 "node_textfile_value 1x\nnode_vmstat_pswpin 5\nnode_vmstat_pswpout 12a\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 3},
        BodyCase{"CounterLabelledLineNotTheFormat",
                 "node_vmstat_pswpout 5\nnode_vmstat_pswpin{a=\"b} 6\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 2},
        BodyCase{"StandInLineNotTheFormat",
                 "node_vmstat_pswpout 5\nnode_vmstat_pgsteal_kswapd_dma 1x\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 2},
        BodyCase{
            "CounterBeyondADouble", "node_vmstat_pswpout 1e400\n", NodeBody::NOT_THE_FORMAT, {}, 1},
        BodyCase{
            "Cut", "node_vmstat_pswpout 5\nnode_vmstat_pswpin 6", NodeBody::NOT_THE_FORMAT, {}, 2},
        BodyCase{"CutInAnotherMetric",
                 "node_vmstat_pswpout 5\nnode_vmstat_pswpin 6\nnode_cpu",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 3},
        BodyCase{"BlanksAfterTheLastLineFeed",
                 "node_vmstat_pswpout 5\nnode_vmstat_pswpin 6\n \t\r",
                 NodeBody::COUNTERS,
                 {Present(5), Present(6), Missing(), Missing(), Missing()}},
        BodyCase{"BelowADoubleIsZero",
                 "node_vmstat_pswpout 1e-400\n"
                 "node_pressure_memory_waiting_seconds_total 2e-324\n"
                 "node_pressure_memory_stalled_seconds_total -1e-400\n",
                 NodeBody::COUNTERS,
                 {Present(0), Missing(), Missing(), Present(0), Present(0)}},
        BodyCase{"TimestampsAtTheEdges",
                 "node_vmstat_pswpout 5 -9223372036854775808\n"
                 "node_vmstat_pswpin 6 +1700000000000\n"
                 "node_vmstat_pgsteal_file 7 9223372036854775807\n",
                 NodeBody::COUNTERS,
                 {Present(5), Present(6), Present(7), Missing(), Missing()}},
        BodyCase{"TimestampBeyond64Bits",
                 "node_vmstat_pswpout 5 9223372036854775808\n",
                 NodeBody::NOT_THE_FORMAT,
                 {},
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NodeMetricNames, MapDescriptionsToTheExportersMetrics) {
    NodeMetric metric;
    ASSERT_TRUE(NodeMetricOf(DescriptionNamed("pswpout"), &metric));
    EXPECT_STREQ(metric.metric, "node_vmstat_pswpout");
    EXPECT_FALSE(metric.seconds);
    EXPECT_EQ(metric.standInCount, 0u);
    ASSERT_TRUE(NodeMetricOf(DescriptionNamed("pgsteal_file"), &metric));
    ASSERT_EQ(metric.standInCount, 2u);
    EXPECT_STREQ(metric.standIns[0], "node_vmstat_pgsteal_kswapd");
    EXPECT_STREQ(metric.standIns[1], "node_vmstat_pgsteal_direct");
    ASSERT_TRUE(NodeMetricOf(DescriptionNamed("memory_some"), &metric));
    EXPECT_STREQ(metric.metric, "node_pressure_memory_waiting_seconds_total");
    EXPECT_TRUE(metric.seconds);
    ASSERT_TRUE(NodeMetricOf(DescriptionNamed("memory_full"), &metric));
    EXPECT_STREQ(metric.metric, "node_pressure_memory_stalled_seconds_total");
    const std::string tooLong(NODE_METRIC_SIZE, 'a');
    for (const char* bad :
         {"", "node_vmstat_pswp out", "pswpout\"}", "PSWPOUT", "a|b", tooLong.c_str()}) {
        EXPECT_FALSE(NodeMetricOf({"x", bad, "", CounterUnit::PAGES, nullptr, 0}, &metric)) << bad;
        const char* const standIns[] = {bad};
        EXPECT_FALSE(
            NodeMetricOf({"x", "node_vmstat_x", "x", CounterUnit::PAGES, standIns, 1}, &metric))
            << bad;
    }
    const char* const many[NODE_MAX_STAND_INS + 1] = {"a", "b", "c", "d", "e"};
    EXPECT_FALSE(NodeMetricOf(
        {"x", "node_vmstat_x", "x", CounterUnit::PAGES, many, NODE_MAX_STAND_INS + 1}, &metric));
}

// The fields advised are the stock ones and then each description's and its stand-ins', once, so a
// new counter is in the advice as soon as a source is asked for it.
TEST(NodeVmstatFieldsTest, FollowTheDescriptionsAsked) {
    const char* const zswapParts[] = {"zswpout_", "pgsteal_kswapd"};
    const CounterDescription zswpout{
        "zswpout", "node_vmstat_zswpout", "zswpout", CounterUnit::PAGES, nullptr, 0};
    const CounterDescription parted{
        "zswpout", "node_vmstat_zswpout", "", CounterUnit::PAGES, zswapParts, 2};
    const CounterDescription withZswap[] = {
        MeasuredDescriptions[SERIES_PSWPOUT],     MeasuredDescriptions[SERIES_PGSTEAL_FILE],
        MeasuredDescriptions[SERIES_PSWPIN],      MeasuredDescriptions[SERIES_MEMORY_SOME],
        MeasuredDescriptions[SERIES_MEMORY_FULL], zswpout};
    struct FieldsCase {
        const char* name;
        std::vector<CounterDescription> descriptions;
        std::string fields;
    };
    const FieldsCase cases[] = {
        {"Measured", {MeasuredDescriptions.begin(), MeasuredDescriptions.end()}, CatalogueFields()},
        {"MeasuredAndZswap",
         {withZswap, withZswap + 6},
         "^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|zswpout).*"},
        {"StallOnly",
         {MeasuredDescriptions[SERIES_MEMORY_SOME], MeasuredDescriptions[SERIES_MEMORY_FULL]},
         "^(oom_kill|pgpg|pswp|pg.*fault).*"},
        {"StandInsFields", {parted}, "^(oom_kill|pgpg|pswp|pg.*fault|zswpout_|pgsteal_kswapd).*"},
        {"FieldNamedTwice", {zswpout, zswpout}, "^(oom_kill|pgpg|pswp|pg.*fault|zswpout).*"},
    };
    for (const FieldsCase& c : cases) {
        char fields[NODE_FIELDS_SIZE];
        NodeVmstatFields(c.descriptions.data(), ULONG(c.descriptions.size()), fields,
                         sizeof fields);
        EXPECT_EQ(std::string(fields), c.fields) << c.name;
    }
    NodeMetric metric;
    ASSERT_TRUE(NodeMetricOf(zswpout, &metric));
    char fields[NODE_FIELDS_SIZE];
    NodeVmstatFields(withZswap, 6, fields, sizeof fields);
    char text[512];
    DescribeNodeMissing(metric, {NodeMissing::NOT_SERVED, 0}, "node1:9100", fields, text,
                        sizeof text);
    EXPECT_STREQ(text,
                 "The node node1:9100 serves no node_vmstat_zswpout. Start its node_exporter "
                 "with this flag:\n--collector.vmstat.fields='^(oom_kill|pgpg|pswp|pg.*fault|"
                 "pgsteal_|zswpout).*'");
}

// A node_exporter is asked for the collectors of the descriptions' metrics and stand-ins alone,
// and for its whole page where one of them comes from a collector not known by name.
TEST(NodeCollectorsQueryTest, NamesTheCollectorsOfTheMetricsAsked) {
    const char* const otherStandIn[] = {"pgsteal_kswapd"};
    const CounterDescription meminfo{"x", "node_memory_x_bytes", "", CounterUnit::PAGES, nullptr,
                                     0};
    const CounterDescription standInElsewhere{
        "x", "node_memory_y_bytes", "", CounterUnit::PAGES, otherStandIn, 1};
    struct QueryCase {
        const char* name;
        std::vector<CounterDescription> descriptions;
        std::string query;
    };
    const QueryCase cases[] = {
        {"Measured",
         {MeasuredDescriptions.begin(), MeasuredDescriptions.end()},
         "?collect%5B%5D=vmstat&collect%5B%5D=pressure"},
        {"VmstatOnly",
         {MeasuredDescriptions[SERIES_PGSTEAL_FILE], MeasuredDescriptions[SERIES_PSWPIN]},
         "?collect%5B%5D=vmstat"},
        {"StallOnly", {MeasuredDescriptions[SERIES_MEMORY_FULL]}, "?collect%5B%5D=pressure"},
        {"AnotherCollector", {MeasuredDescriptions[SERIES_PSWPOUT], meminfo}, ""},
        {"OnlyTheStandInKnown", {standInElsewhere}, ""},
        {"Nothing", {}, ""},
    };
    for (const QueryCase& c : cases) {
        NodeMetric metrics[MAX_COUNTERS];
        for (size_t i = 0; i < c.descriptions.size(); ++i) {
            ASSERT_TRUE(NodeMetricOf(c.descriptions[i], &metrics[i])) << c.name;
        }
        char query[128];
        NodeCollectorsQuery(metrics, ULONG(c.descriptions.size()), query, sizeof query);
        EXPECT_EQ(std::string(query), c.query) << c.name;
    }
}

struct MissingCase {
    const char* name;
    const char* counter;
    NodeCounterFound found;
    std::string expected;
};

class NodeMissingTest : public ::testing::TestWithParam<MissingCase> {};

TEST_P(NodeMissingTest, NamesTheNodeAndWhatToChange) {
    const MissingCase& c = GetParam();
    NodeMetric metric;
    ASSERT_TRUE(NodeMetricOf(DescriptionNamed(c.counter), &metric));
    char text[512];
    DescribeNodeMissing(metric, c.found, "node1:9100", MeasuredFields().c_str(), text, sizeof text);
    EXPECT_EQ(std::string(text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, NodeMissingTest,
    ::testing::Values(
        // The flag stands alone on the last line, to be copied as it is.
        MissingCase{"PgstealFile",
                    "pgsteal_file",
                    {NodeMissing::NOT_SERVED, 0},
                    "The node node1:9100 serves no node_vmstat_pgsteal_file. Start its "
                    "node_exporter with this flag:\n--collector.vmstat.fields='" +
                        CatalogueFields() + "'"},
        MissingCase{"PrometheusServerGivenAsTheNode",
                    "pgsteal_file",
                    {NodeMissing::NOT_SERVED, 0, true},
                    "The node node1:9100 serves no node_vmstat_pgsteal_file: it is a Prometheus "
                    "server, not a node_exporter. Give it with --prometheus, and the node's "
                    "exporter with --node."},
        MissingCase{"PrometheusServerHasNoStall",
                    "memory_full",
                    {NodeMissing::NOT_SERVED, 0, true},
                    "The node node1:9100 serves no node_pressure_memory_stalled_seconds_total: it "
                    "is a Prometheus server, not a node_exporter. Give it with --prometheus, and "
                    "the node's exporter with --node."},
        MissingCase{"Stall",
                    "memory_full",
                    {NodeMissing::NOT_SERVED, 0},
                    "The node node1:9100 serves no node_pressure_memory_stalled_seconds_total: its "
                    "kernel keeps no pressure stall information, or its node_exporter runs "
                    "without --collector.pressure."},
        MissingCase{"NotACount",
                    "pswpout",
                    {NodeMissing::NOT_A_COUNT, -3},
                    "The node node1:9100 serves node_vmstat_pswpout as -3, which is not a count."},
        MissingCase{"ServedTwice",
                    "pswpout",
                    {NodeMissing::SERVED_TWICE, 0},
                    "The node node1:9100 serves node_vmstat_pswpout twice without labels: neither "
                    "can be told to be the count."},
        MissingCase{"Present", "pswpout", {NodeMissing::NONE, 5}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class NodeOpenTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetNodeCounters(); }
    void TearDown() override { ResetNodeCounters(); }
};

TEST_F(NodeOpenTest, RefusesWhatNoNodeCanServe) {
    struct Refusal {
        const char* url;
        CounterDescription description;
        ULONG count;
        const char* reason;
    };
    const CounterDescription pswpout = DescriptionNamed("pswpout");
    const CounterDescription spaced{
        "pswp out", "node_vmstat_pswp out", "", CounterUnit::PAGES, nullptr, 0};
    const Refusal refusals[] = {
        {"node1:9100", pswpout, 1, "The node's address must begin with http:// or https://."},
        {"http://alice:secret@node1:99999", pswpout, 1, "The node's address is not a URL"},
        {"http://node1:9100", spaced, 1, "No node serves a counter named \"pswp out\"."},
        {"http://node1:9100", pswpout, MAX_COUNTERS + 1, "more counters"},
    };
    for (const Refusal& r : refusals) {
        CounterDescription descriptions[MAX_COUNTERS + 1];
        for (CounterDescription& description : descriptions) {
            description = r.description;
        }
        ULONG node = 99;
        char reason[256] = "";
        EXPECT_NE(
            NodeCounterSource.open(r.url, descriptions, r.count, &node, reason, sizeof reason), 0)
            << r.url;
        EXPECT_NE(std::string(reason).find(r.reason), std::string::npos) << reason;
        EXPECT_EQ(std::string(reason).find("secret"), std::string::npos) << reason;
        EXPECT_EQ(node, 99u);
    }
}

TEST_F(NodeOpenTest, NamesTheNodeWithoutItsCredentialsAndServesNoPageSize) {
    ULONG node = 99;
    char reason[256] = "unset";
    ASSERT_EQ(NodeCounterSource.open("https://alice:secret@node1.example:9100", DESCRIPTIONS, COUNT,
                                     &node, reason, sizeof reason),
              0)
        << reason;
    EXPECT_STREQ(reason, "");
    char name[64];
    NodeCounterSource.name(node, name, sizeof name);
    EXPECT_STREQ(name, "node1.example:9100");
    NodeCounterSource.name(node, name, 6);
    EXPECT_STREQ(name, "node1");
    ULONG bytes = 4096;
    EXPECT_NE(NodeCounterSource.pageSize(node, &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    char text[64] = "unset";
    NodeCounterSource.error(node, text, sizeof text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(NodeCounterSource.close(node), 0);
    EXPECT_NE(NodeCounterSource.close(node), 0);
    COUNTERREAD read{};
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
}

TEST_F(NodeOpenTest, SourcesAreFreedOnClose) {
    ULONG nodes[MAX_NODE_SOURCES];
    char reason[256];
    for (ULONG& node : nodes) {
        ASSERT_EQ(NodeCounterSource.open("http://node1:9100", DESCRIPTIONS, COUNT, &node, reason,
                                         sizeof reason),
                  0);
    }
    ULONG extra = 0;
    EXPECT_NE(NodeCounterSource.open("http://node1:9100", DESCRIPTIONS, COUNT, &extra, reason,
                                     sizeof reason),
              0);
    EXPECT_STREQ(reason, "Too many nodes are watched at once.");
    ASSERT_EQ(NodeCounterSource.close(nodes[3]), 0);
    ASSERT_EQ(NodeCounterSource.open("http://node2:9100", DESCRIPTIONS, COUNT, &extra, reason,
                                     sizeof reason),
              0);
    EXPECT_EQ(extra, nodes[3]);
    char name[64];
    NodeCounterSource.name(extra, name, sizeof name);
    EXPECT_STREQ(name, "node2:9100");
}

}  // namespace

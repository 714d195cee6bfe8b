// SPDX-License-Identifier: MIT
#include "platform/linux/node_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// 2^64: the first value a 64-bit counter cannot hold.
constexpr double COUNTER_LIMIT = 18446744073709551616.0;

// Metrics every Prometheus server serves of itself and no node_exporter does.
constexpr std::string_view PROMETHEUS_OWN_METRICS[] = {"prometheus_build_info",
                                                       "prometheus_tsdb_head_series"};

// Whether a line of the body is a sample, HELP or TYPE line of a Prometheus server's own
// metrics. The body was read as the format already: this only looks at the names.
bool HoldsPrometheusOwnMetrics(std::string_view body) {
    while (!body.empty()) {
        // A last line without a newline makes find return npos, which min turns into the body's
        // size. The same clamp below keeps remove_prefix inside the view: for "a\nb" the steps
        // drop 2 characters, then 1.
        const size_t end = std::min(body.find('\n'), body.size());
        std::string_view line = body.substr(0, end);
        body.remove_prefix(std::min(end + 1, body.size()));
        for (const std::string_view comment : {"# HELP ", "# TYPE "}) {
            if (line.starts_with(comment)) {
                line.remove_prefix(comment.size());
            }
        }
        // The character after the name must end it, so "prometheus_build_info{" matches and
        // "prometheus_build_info_x" does not. The size is compared first, as a line that is just
        // the name has no next character to look at.
        for (const std::string_view name : PROMETHEUS_OWN_METRICS) {
            if (line.starts_with(name) && (line.size() == name.size() || line[name.size()] == '{' ||
                                           line[name.size()] == ' ' || line[name.size()] == '\t')) {
                return true;
            }
        }
    }
    return false;
}

// The collectors a metric's name tells: node_exporter names each of its metrics
// node_<collector>_, but not all of them, so only these are told by name.
struct NodeCollector {
    std::string_view prefix;
    const char* name;
};
// A row's index here is also its index in needed of NodeCollectorsQuery, and the rows' order is
// the order of the query's parameters.
constexpr NodeCollector NODE_COLLECTORS[] = {{NODE_VMSTAT_PREFIX, "vmstat"},
                                             {"node_pressure_", "pressure"}};

// Lower-case letters, digits and '_', shorter than size.
bool IsMetricName(const char* name, size_t size) {
    // strnlen stops at size, so a name with no terminator within it comes back as length == size
    // and is refused. With a size of 80 the longest name taken has 79 characters.
    const size_t length = name != nullptr ? strnlen(name, size) : 0;
    if (length == 0 || length >= size) {
        return false;
    }
    return std::all_of(name, name + length, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

bool NodeMetricOf(const CounterDescription& description, NodeMetric* metric) {
    *metric = NodeMetric{};
    if (!IsMetricName(description.nodeMetric, NODE_METRIC_SIZE) ||
        description.standInCount > NODE_MAX_STAND_INS ||
        (description.standInCount > 0 && description.standIns == nullptr)) {
        return false;
    }
    std::snprintf(metric->metric, sizeof metric->metric, "%s", description.nodeMetric);
    // Marks the metric for the factor of 1e6 that NodeCounterValue applies, as the exporter gives
    // seconds where the counter is in microseconds.
    metric->seconds = description.unit == CounterUnit::STALL_MICROSECONDS;
    for (ULONG s = 0; s < description.standInCount; ++s) {
        char* standIn = metric->standIns[s];
        // An empty stand-in would take in every vmstat metric.
        if (description.standIns[s] == nullptr || description.standIns[s][0] == '\0') {
            return false;
        }
        const int length = std::snprintf(standIn, NODE_METRIC_SIZE, "%s%s", NODE_VMSTAT_PREFIX,
                                         description.standIns[s]);
        if (length <= 0 || ULONG(length) >= NODE_METRIC_SIZE ||
            !IsMetricName(standIn, NODE_METRIC_SIZE)) {
            return false;
        }
    }
    metric->standInCount = description.standInCount;
    return true;
}

// Gathers the alternatives in order, stock fields first, and joins them into one pattern. With a
// single nodeField "allocstall" the result is ^(oom_kill|pgpg|pswp|pg.*fault|allocstall).*
void NodeVmstatFields(const CounterDescription* descriptions, ULONG count, char* fields,
                      ULONG size) {
    std::vector<std::string_view> chosen;
    const auto add = [&chosen](std::string_view field) {
        // A field may be alternatives of its own, "a|b".
        while (!field.empty()) {
            const size_t bar = std::min(field.find('|'), field.size());
            const std::string_view one = field.substr(0, bar);
            field.remove_prefix(std::min(bar + 1, field.size()));
            // The closing ".*" lets each alternative match any longer name, so "pgpgin" is dropped
            // behind the stock "pgpg". An earlier entry with pattern characters, such as
            // "pg.*fault", is no literal prefix and covers nothing here. Only earlier entries are
            // compared: a long name followed by its own prefix keeps both.
            const bool covered = std::any_of(chosen.begin(), chosen.end(), [one](auto earlier) {
                return one.starts_with(earlier) &&
                       earlier.find_first_of(".*+?[(\\") == std::string_view::npos;
            });
            if (!one.empty() && !covered) {
                chosen.push_back(one);
            }
        }
    };
    add(NODE_STOCK_VMSTAT_FIELDS);
    for (ULONG i = 0; i < count; ++i) {
        add(descriptions[i].nodeField != nullptr ? descriptions[i].nodeField : "");
        for (ULONG s = 0; s < descriptions[i].standInCount && descriptions[i].standIns != nullptr;
             ++s) {
            add(descriptions[i].standIns[s] != nullptr ? descriptions[i].standIns[s] : "");
        }
    }
    std::string text = "^(";
    for (size_t c = 0; c < chosen.size(); ++c) {
        text += c > 0 ? "|" : "";
        text += chosen[c];
    }
    text += ").*";
    std::snprintf(fields, size, "%s", text.c_str());
}

void NodeCollectorsQuery(const NodeMetric* metrics, ULONG count, char* query, ULONG size) {
    bool needed[std::size(NODE_COLLECTORS)] = {};
    const auto need = [&needed](std::string_view metric) {
        for (size_t c = 0; c < std::size(NODE_COLLECTORS); ++c) {
            if (metric.starts_with(NODE_COLLECTORS[c].prefix)) {
                needed[c] = true;
                return true;
            }
        }
        return false;
    };
    for (ULONG i = 0; i < count; ++i) {
        bool known = need(metrics[i].metric);
        for (ULONG s = 0; s < std::min(metrics[i].standInCount, NODE_MAX_STAND_INS); ++s) {
            known = need(metrics[i].standIns[s]) && known;
        }
        if (!known) {
            std::snprintf(query, size, "%s", "");
            return;
        }
    }
    std::string text;
    for (size_t c = 0; c < std::size(NODE_COLLECTORS); ++c) {
        if (needed[c]) {
            // %5B%5D is "[]" encoded for a URL. However many metrics need it, a collector appears
            // once: both together give ?collect%5B%5D=vmstat&collect%5B%5D=pressure, and a count
            // of 0 gives "".
            text.append(text.empty() ? "?" : "&")
                .append("collect%5B%5D=")
                .append(NODE_COLLECTORS[c].name);
        }
    }
    std::snprintf(query, size, "%s", text.c_str());
}

bool NodeCounterValue(double served, bool seconds, uint64_t* value) {
    // Rounded, not cut, since a product such as 1.234567 * 1e6 may land just below the whole
    // number 1234567.
    const double count = std::round(seconds ? served * 1e6 : served);
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. It must come before the cast, which is undefined for a value uint64_t cannot hold. A
    // served -0.4 rounds to negative zero, passes and counts as 0.
    if (!(count >= 0 && count < COUNTER_LIMIT)) {
        return false;
    }
    *value = uint64_t(count);
    return true;
}

NodeBody ReadNodeBody(std::string_view body, const NodeMetric* metrics, ULONG count,
                      COUNTERVALUE* values, NodeCounterFound* found, ExpositionScan* scan) {
    // Each counter's own metric, then its stand-ins' prefixes.
    constexpr ULONG MOST = MAX_COUNTERS * (1 + NODE_MAX_STAND_INS);
    ExpositionWant wants[MOST];
    ExpositionFound served[MOST];
    ULONG firstStandIn[MAX_COUNTERS + 1];
    count = std::min(count, MAX_COUNTERS);
    ULONG wanted = count;
    for (ULONG i = 0; i < count; ++i) {
        wants[i] = ExpositionWant{metrics[i].metric, false};
    }
    for (ULONG i = 0; i < count; ++i) {
        firstStandIn[i] = wanted;
        for (ULONG s = 0; s < std::min(metrics[i].standInCount, NODE_MAX_STAND_INS); ++s) {
            wants[wanted++] = ExpositionWant{metrics[i].standIns[s], true};
        }
    }
    firstStandIn[count] = wanted;
    if (!ScanExposition(body, wants, wanted, served, scan, ExpositionLines::WANTED)) {
        return NodeBody::NOT_THE_FORMAT;
    }
    // A body of none of them is read whole, to tell an exporter's from an error page or a
    // Prometheus server's; it finds what the first scan found, and no refusal.
    if (std::all_of(served, served + wanted,
                    [](const ExpositionFound& f) { return f.samples == 0; }) &&
        !ScanExposition(body, wants, wanted, served, scan)) {
        return NodeBody::NOT_THE_FORMAT;
    }
    // Up to here values and found are untouched, so a refused body leaves the caller's earlier
    // results in place.
    if (scan->samples == 0) {
        return scan->badLine != 0 ? NodeBody::NOT_THE_FORMAT : NodeBody::NO_SAMPLES;
    }
    ULONG standInSamples[MAX_COUNTERS] = {};
    double standIn[MAX_COUNTERS] = {};
    // Only a body without any of the counters is looked through again.
    bool anyServed = false;
    for (ULONG i = 0; i < count; ++i) {
        for (ULONG w = firstStandIn[i]; w < firstStandIn[i + 1]; ++w) {
            standInSamples[i] += served[w].samples;
            standIn[i] += served[w].value;
        }
        anyServed = anyServed || served[i].samples > 0 || standInSamples[i] > 0;
    }
    const bool prometheus = !anyServed && HoldsPrometheusOwnMetrics(body);
    for (ULONG i = 0; i < count; ++i) {
        // Starts out as missing, and each early continue below leaves it so; only a value that
        // passes every test is marked present.
        values[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        found[i] = NodeCounterFound{NodeMissing::NOT_SERVED, 0, prometheus};
        if (served[i].samples > 1) {
            found[i].missing = NodeMissing::SERVED_TWICE;
            continue;
        }
        double value = served[i].value;
        USHORT origin = 0;
        if (served[i].samples == 0) {
            if (standInSamples[i] == 0) {
                continue;
            }
            value = standIn[i];
            origin = 1;
        }
        // Kept as the exporter gave it, before scaling and rounding, so the message for a refused
        // value can show that number.
        found[i].served = value;
        if (!NodeCounterValue(value, metrics[i].seconds, &values[i].value)) {
            found[i].missing = NodeMissing::NOT_A_COUNT;
            continue;
        }
        values[i].state = COUNTER_PRESENT;
        values[i].origin = origin;
        found[i].missing = NodeMissing::NONE;
    }
    return NodeBody::COUNTERS;
}

void DescribeNodeMissing(const NodeMetric& metric, const NodeCounterFound& found, const char* node,
                         const char* fields, char* text, ULONG size) {
    switch (found.missing) {
        case NodeMissing::NONE:
            std::snprintf(text, size, "%s", "");
            return;
        case NodeMissing::NOT_A_COUNT:
            std::snprintf(text, size, "The node %s serves %s as %g, which is not a count.", node,
                          metric.metric, found.served);
            return;
        case NodeMissing::SERVED_TWICE:
            std::snprintf(text, size,
                          "The node %s serves %s twice without labels: neither can be told to be "
                          "the count.",
                          node, metric.metric);
            return;
        case NodeMissing::NOT_SERVED:
            // Asked first because no exporter flag helps when the URL leads to a Prometheus
            // server; the other two answers assume a node_exporter.
            if (found.prometheus) {
                std::snprintf(text, size,
                              "The node %s serves no %s: it is a Prometheus server, not a "
                              "node_exporter. Give it with --prometheus, and the node's exporter "
                              "with --node.",
                              node, metric.metric);
            } else if (metric.seconds) {
                std::snprintf(text, size,
                              "The node %s serves no %s: its kernel keeps no pressure stall "
                              "information, or its node_exporter runs without "
                              "--collector.pressure.",
                              node, metric.metric);
            } else {
                // The flag comes after a line break and ends the text, with no full stop that
                // could be copied along with it.
                std::snprintf(text, size,
                              "The node %s serves no %s. Start its node_exporter with this "
                              "flag:\n--collector.vmstat.fields='%s'",
                              node, metric.metric, fields);
            }
            return;
    }
}

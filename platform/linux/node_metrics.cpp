// SPDX-License-Identifier: MIT
#include "platform/linux/node_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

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
        const size_t end = std::min(body.find('\n'), body.size());
        std::string_view line = body.substr(0, end);
        body.remove_prefix(std::min(end + 1, body.size()));
        for (const std::string_view comment : {"# HELP ", "# TYPE "}) {
            if (line.starts_with(comment)) {
                line.remove_prefix(comment.size());
            }
        }
        for (const std::string_view name : PROMETHEUS_OWN_METRICS) {
            if (line.starts_with(name) && (line.size() == name.size() || line[name.size()] == '{' ||
                                           line[name.size()] == ' ' || line[name.size()] == '\t')) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

bool MapNodeCounter(const char* name, NodeMetric* metric) {
    const size_t length = std::strlen(name);
    if (length == 0 || length > 60) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    *metric = NodeMetric{};
    if (std::strcmp(name, COUNTER_MEMORY_SOME) == 0) {
        std::snprintf(metric->metric, sizeof metric->metric, "%s",
                      "node_pressure_memory_waiting_seconds_total");
        metric->seconds = true;
    } else if (std::strcmp(name, COUNTER_MEMORY_FULL) == 0) {
        std::snprintf(metric->metric, sizeof metric->metric, "%s",
                      "node_pressure_memory_stalled_seconds_total");
        metric->seconds = true;
    } else {
        std::snprintf(metric->metric, sizeof metric->metric, "node_vmstat_%s", name);
        metric->standIn = std::strcmp(name, COUNTER_PGSTEAL_FILE) == 0;
    }
    return true;
}

bool NodeCounterValue(double served, bool seconds, uint64_t* value) {
    const double count = std::round(seconds ? served * 1e6 : served);
    if (!(count >= 0 && count < COUNTER_LIMIT)) {
        return false;
    }
    *value = uint64_t(count);
    return true;
}

NodeBody ReadNodeBody(std::string_view body, const NodeMetric* metrics, ULONG count,
                      COUNTERVALUE* values, NodeCounterFound* found, ExpositionScan* scan) {
    // Each counter's own metric, then the stand-in's prefixes once.
    ExpositionWant wants[MAX_COUNTERS + NODE_STAND_IN_COUNT];
    ExpositionFound served[MAX_COUNTERS + NODE_STAND_IN_COUNT];
    for (ULONG i = 0; i < count; ++i) {
        wants[i] = ExpositionWant{metrics[i].metric, false};
    }
    for (ULONG i = 0; i < NODE_STAND_IN_COUNT; ++i) {
        wants[count + i] = ExpositionWant{NODE_STAND_IN_PREFIXES[i], true};
    }
    if (!ScanExposition(body, wants, count + NODE_STAND_IN_COUNT, served, scan)) {
        return NodeBody::NOT_THE_FORMAT;
    }
    if (scan->samples == 0) {
        return scan->badLine != 0 ? NodeBody::NOT_THE_FORMAT : NodeBody::NO_SAMPLES;
    }
    ULONG standInSamples = 0;
    double standIn = 0;
    for (ULONG i = 0; i < NODE_STAND_IN_COUNT; ++i) {
        standInSamples += served[count + i].samples;
        standIn += served[count + i].value;
    }
    // Only a body without any of the counters is looked through again.
    bool anyServed = standInSamples > 0;
    for (ULONG i = 0; i < count; ++i) {
        anyServed = anyServed || served[i].samples > 0;
    }
    const bool prometheus = !anyServed && HoldsPrometheusOwnMetrics(body);
    for (ULONG i = 0; i < count; ++i) {
        values[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        found[i] = NodeCounterFound{NodeMissing::NOT_SERVED, 0, prometheus};
        if (served[i].samples > 1) {
            found[i].missing = NodeMissing::SERVED_TWICE;
            continue;
        }
        double value = served[i].value;
        USHORT origin = 0;
        if (served[i].samples == 0) {
            if (!metrics[i].standIn || standInSamples == 0) {
                continue;
            }
            value = standIn;
            origin = 1;
        }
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
                         char* text, ULONG size) {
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
                std::snprintf(text, size,
                              "The node %s serves no %s. Start its node_exporter with this "
                              "flag:\n--collector.vmstat.fields='%s'",
                              node, metric.metric, NODE_VMSTAT_FIELDS);
            }
            return;
    }
}

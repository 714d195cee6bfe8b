// SPDX-License-Identifier: MIT
// How a node's exporter (node_exporter) serves the monitor's counters: the metric that carries
// each and its unit, a body read into counter values, and what to change on the node when one
// is missing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/counters.h"
#include "platform/linux/exposition.h"
#include "platform/pmtypes.h"

inline constexpr ULONG NODE_METRIC_SIZE = 80;

// The fields node_exporter's vmstat collector reads unless told otherwise. A flag that names
// fields replaces them, so the advice for a missing counter keeps them in front of its own.
inline constexpr const char* NODE_STOCK_VMSTAT_FIELDS = "oom_kill|pgpg|pswp|pg.*fault";
// The metrics of a node's vmstat collector: this prefix and the kernel's name.
inline constexpr const char* NODE_VMSTAT_PREFIX = "node_vmstat_";
// Stand-ins of one counter a node is read for at most.
inline constexpr ULONG NODE_MAX_STAND_INS = 4;
// The --collector.vmstat.fields value, "^(...).*": room for the stock fields and every
// description's.
inline constexpr ULONG NODE_FIELDS_SIZE = 512;

struct NodeMetric {
    // The description's nodeMetric.
    char metric[NODE_METRIC_SIZE];
    // Served in seconds, counted in microseconds as the kernel keeps them.
    bool seconds;
    // The metrics whose sum stands in for it where it is not served: node_vmstat_ and each of the
    // description's stand-ins, as prefixes.
    char standIns[NODE_MAX_STAND_INS][NODE_METRIC_SIZE];
    ULONG standInCount;
};

// SERVED_TWICE: the metric is served more than once without labels, and nothing tells which
// one is the node's.
enum class NodeMissing { NONE, NOT_SERVED, NOT_A_COUNT, SERVED_TWICE };

// Where a read of one counter from a body left it: served is the value the exporter gave,
// kept for the message when it is not a count. prometheus: NOT_SERVED by a body of a Prometheus
// server's own metrics and none of the counters', a URL that is no node_exporter's.
struct NodeCounterFound {
    NodeMissing missing;
    double served;
    bool prometheus = false;
};

enum class NodeBody { COUNTERS, NOT_THE_FORMAT, NO_SAMPLES };

// The metric a node serves description's counter by. False for a metric name or stand-in no
// exporter can serve (empty, too long, or anything but lower-case letters, digits and '_'), or more
// than NODE_MAX_STAND_INS stand-ins.
bool NodeMetricOf(const CounterDescription& description, NodeMetric* metric);
// The URL query that asks a node_exporter for the collectors that serve metrics alone
// (collect[]=vmstat&...), cut to size - 1 characters; "" when one of the metrics or stand-ins
// comes from a collector it does not know, for which the whole page is asked for.
void NodeCollectorsQuery(const NodeMetric* metrics, ULONG count, char* query, ULONG size);
// The --collector.vmstat.fields value that switches on every field of descriptions and of their
// stand-ins, behind the stock fields, each once; a field an earlier one already covers as a
// prefix is left out. Cut to size - 1 characters.
void NodeVmstatFields(const CounterDescription* descriptions, ULONG count, char* fields,
                      ULONG size);
// A served value as a count, rounded; false for NaN, an infinity, a negative value or one
// beyond 64 bits.
bool NodeCounterValue(double served, bool seconds, uint64_t* value);
// Fills values[i] and found[i] for metrics[i] from an exporter's body; lines of metrics it does
// not read are passed over whatever they hold, at their first bytes where the body holds any of
// the counters' samples. NOT_THE_FORMAT with the bad line in *scan, for a cut body, a line of a
// counter's metric that is not the format, or a body of no sample but lines that are not the
// format (a page or an error text); NO_SAMPLES for a body that holds nothing but blanks and
// comments, which no exporter serves.
NodeBody ReadNodeBody(std::string_view body, const NodeMetric* metrics, ULONG count,
                      COUNTERVALUE* values, NodeCounterFound* found, ExpositionScan* scan);
// Why a counter is missing, as a sentence naming the node and what to change there. A flag to
// give the node's exporter stands on a line of its own at the end, to be copied whole; fields
// is NodeVmstatFields' of the source's descriptions.
void DescribeNodeMissing(const NodeMetric& metric, const NodeCounterFound& found, const char* node,
                         const char* fields, char* text, ULONG size);

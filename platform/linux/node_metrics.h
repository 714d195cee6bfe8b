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

// The exporter's fields for the kernel's vmstat file that the monitor's counters need; its
// stock fields lack pgsteal_*.
inline constexpr const char* NODE_VMSTAT_FIELDS =
    "^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|pgscan_|workingset_).*";

// On kernels before 5.8 there is no pgsteal_file; as on this machine, the sum of these stands
// in for it, as a counter of another origin.
inline constexpr std::string_view NODE_STAND_IN_PREFIXES[] = {"node_vmstat_pgsteal_kswapd",
                                                              "node_vmstat_pgsteal_direct"};
inline constexpr ULONG NODE_STAND_IN_COUNT = 2;

struct NodeMetric {
    // node_vmstat_<name>, or a pressure total.
    char metric[NODE_METRIC_SIZE];
    // Served in seconds, counted in microseconds as the kernel keeps them.
    bool seconds;
    bool standIn;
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

// False for a name no exporter can serve (anything but lower-case letters, digits and '_').
bool MapNodeCounter(const char* name, NodeMetric* metric);
// A served value as a count, rounded; false for NaN, an infinity, a negative value or one
// beyond 64 bits.
bool NodeCounterValue(double served, bool seconds, uint64_t* value);
// Fills values[i] and found[i] for metrics[i] from an exporter's body; lines of metrics it does
// not read are passed over whatever they hold. NOT_THE_FORMAT with the bad line in *scan, for a
// cut body, a line of a counter's metric that is not the format, or a body of no sample but
// lines that are not the format (a page or an error text); NO_SAMPLES for a body that holds
// nothing but blanks and comments, which no exporter serves.
NodeBody ReadNodeBody(std::string_view body, const NodeMetric* metrics, ULONG count,
                      COUNTERVALUE* values, NodeCounterFound* found, ExpositionScan* scan);
// Why a counter is missing, as a sentence naming the node and what to change there. A flag to
// give the node's exporter stands on a line of its own at the end, to be copied whole.
void DescribeNodeMissing(const NodeMetric& metric, const NodeCounterFound& found, const char* node,
                         char* text, ULONG size);

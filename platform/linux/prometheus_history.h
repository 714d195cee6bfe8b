// SPDX-License-Identifier: MIT
// A node's counters as a Prometheus server keeps them: one query of the raw samples of every
// counter's metric, and the server's JSON answer read into one entry per scrape time.
#pragma once

#include <string>
#include <string_view>

#include "platform/counters.h"
#include "platform/linux/node_metrics.h"
#include "platform/pmtypes.h"

// One query for an answer that comes once, at the start: longer bounds than a node's read.
inline constexpr long HISTORY_TIMEOUT_MS = 3000;
inline constexpr long HISTORY_CONNECT_TIMEOUT_MS = 1000;
inline constexpr size_t HISTORY_MAX_BODY = 64 * 1024 * 1024;

enum class HistoryAnswer { SAMPLES, NO_SAMPLES, REFUSED, NOT_THE_API };

// The raw samples of every metric over the last seconds, as one selector of their names (and,
// for pgsteal_file, of its stand-in's) and of instance, its quotes and backslashes escaped.
std::string HistorySelector(const NodeMetric* metrics, ULONG count, std::string_view instance,
                            ULONG seconds);
// Reads the answer to HistorySelector's query. REFUSED with the server's own words in detail
// (cut to size - 1, control characters blanked); NO_SAMPLES when no series holds a sample.
// Where a metric has several series (two jobs scraping the node), the one with the most
// samples is taken.
HistoryAnswer ReadHistoryAnswer(std::string_view json, const NodeMetric* metrics, ULONG count,
                                COUNTERSAMPLE* samples, ULONG capacity, ULONG* filled, char* detail,
                                ULONG size);

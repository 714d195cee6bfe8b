// SPDX-License-Identifier: MIT
// A node's exporter as a counter source: each description's nodeMetric read from its /metrics over
// one kept connection, once a sampler cycle, each read bounded in time and size.
#pragma once

#include <cstddef>

#include "platform/counter_source.h"
#include "platform/pmtypes.h"

inline constexpr ULONG MAX_NODE_SOURCES = 16;
// One read stays well inside the sampler's one-second cycle.
inline constexpr long NODE_TIMEOUT_MS = 800;
inline constexpr long NODE_CONNECT_TIMEOUT_MS = 300;
// An exporter's body is kilobytes; anything near this is not an exporter.
inline constexpr size_t NODE_MAX_BODY = 4 * 1024 * 1024;

// Its address is the exporter's URL (a bare http://host:port means its /metrics). Its open
// refuses a bad URL, a description no exporter serves, more than MAX_COUNTERS descriptions or no
// free source, and fetches nothing; its read asks for the collectors of the descriptions'
// metrics alone where their names tell them, and for the whole page from the first time that
// is answered with an HTTP status; its read's time is when the exporter's answer arrived; its
// page size is never told.
extern const CounterSource NodeCounterSource;

// Closes every node's source.
void ResetNodeCounters();

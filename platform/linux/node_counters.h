// SPDX-License-Identifier: MIT
// A node's exporter as a counter source: the named counters read from its /metrics over one
// kept connection, once a sampler cycle, each read bounded in time and size. The counter
// sources of the layer hand every URL source to these.
#pragma once

#include <cstddef>

#include "platform/counters.h"
#include "platform/pmtypes.h"

inline constexpr ULONG MAX_NODE_SOURCES = 16;
// One read stays well inside the sampler's one-second cycle.
inline constexpr long NODE_TIMEOUT_MS = 800;
inline constexpr long NODE_CONNECT_TIMEOUT_MS = 300;
// An exporter's body is kilobytes; anything near this is not an exporter.
inline constexpr size_t NODE_MAX_BODY = 4 * 1024 * 1024;

// Sets up a source for the exporter at url (a bare http://host:port means its /metrics). 0 with
// *node; non-zero with why in reason (a sentence, cut to size - 1) for a bad URL, a name no
// exporter serves, more than MAX_COUNTERS names or no free source. Nothing is fetched yet.
USHORT OpenNodeCounters(const char* url, const char* const* names, ULONG count, ULONG* node,
                        char* reason, ULONG size);
// As DosReadCounters: the time is when the exporter's answer arrived.
USHORT ReadNodeCounters(ULONG node, COUNTERREAD* read);
void QueryNodeCounterError(ULONG node, char* text, ULONG size);
void QueryNodeCounterMissing(ULONG node, ULONG index, char* text, ULONG size);
// host:port, without the user name or password the URL may hold.
void QueryNodeCounterSourceName(ULONG node, char* text, ULONG size);
// Always non-zero: an exporter serves no page size, so a node's pages cannot be told in bytes.
USHORT QueryNodeCounterPageSize(ULONG node, ULONG* bytes);
USHORT CloseNodeCounters(ULONG node);
// Closes every source.
void ResetNodeCounters();

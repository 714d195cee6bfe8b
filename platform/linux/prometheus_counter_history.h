// SPDX-License-Identifier: MIT
// A node's counters as a Prometheus server keeps them: one query of the raw samples of every
// counter's metric, and the server's JSON answer read into one entry per scrape time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/counters.h"
#include "platform/fleet_samples.h"
#include "platform/linux/http_fetch.h"
#include "platform/linux/node_metrics.h"
#include "platform/linux/server_url.h"
#include "platform/pmtypes.h"

// One query for an answer that comes once, at the start: longer bounds than a node's read.
inline constexpr long HISTORY_TIMEOUT_MS = 3000;
inline constexpr long HISTORY_CONNECT_TIMEOUT_MS = 1000;
inline constexpr size_t HISTORY_MAX_BODY = 64 * 1024 * 1024;

// MALFORMED: the query API's answer, but holding what no Prometheus server sends (a sample at an
// impossible time, one that is not a time and a value, a string of kilobytes, nesting deeper than
// a matrix's).
enum class HistoryAnswer { SAMPLES, NO_SAMPLES, REFUSED, NOT_THE_API, MALFORMED };

// Bounds of what the reader takes from a server: its memory follows what it keeps of the answer,
// not the answer's size or shape.
inline constexpr size_t HISTORY_MAX_TOKEN = 4096;
inline constexpr int HISTORY_MAX_DEPTH = 8;
inline constexpr size_t HISTORY_MAX_STAND_INS = 16;
// A sample may be this far ahead of now: a server's clock a little ahead of ours.
inline constexpr int64_t HISTORY_AHEAD_MS = 24 * 60 * 60 * 1000;

// The instance labels of one node asked for at most, and of them its host's addresses.
inline constexpr size_t HISTORY_MAX_INSTANCES = 10;
inline constexpr size_t HISTORY_MAX_ADDRESSES = 4;

// The instance labels a server may give the node named host:port (as CounterSourceName
// names it), that name first: the host's addresses (IPv6 in brackets), the host's name when it
// is given as an address, and where the host is this machine localhost, 127.0.0.1, [::1] and
// its own name, each with the port. Debian's stock Prometheus scrapes its node as localhost:9100
// whatever name the node is watched by.
std::vector<std::string> NodeInstanceNames(std::string_view name);
// The raw samples of every metric over the last seconds, as one selector of their names (and,
// for the first with stand-ins, of theirs) and of the instances: equal to the one, or matching any
// of several, each escaped for a regular expression and every one for PromQL's strings.
std::string HistorySelector(const NodeMetric* metrics, ULONG count,
                            const std::vector<std::string>& instances, ULONG seconds);
// Reads the answer to HistorySelector's query as a stream, keeping the newest capacity samples
// of each series it may use. REFUSED with the server's own words in detail (cut to size - 1,
// control characters blanked); MALFORMED with what is wrong in detail, words that follow
// "answered with "; NO_SAMPLES when no series of the instances holds a sample. Every sample time
// must lie from 1970 to HISTORY_AHEAD_MS after nowUtcMs. Only series of one instance are taken,
// never a mix of two nodes': of several instances (the first HISTORY_MAX_INSTANCES), the one
// whose series hold the most samples, the earlier of equal ones, which takes a second read of
// the answer. Where a metric has several series of it (two jobs scraping the node), the one with
// the most samples is taken; more than HISTORY_MAX_STAND_INS names of the stand-in leave it
// unused. Series of no instance asked for are passed over.
HistoryAnswer ReadHistoryAnswer(std::string_view json, const NodeMetric* metrics, ULONG count,
                                const std::vector<std::string>& instances, int64_t nowUtcMs,
                                COUNTERSAMPLE* samples, ULONG capacity, ULONG* filled, char* detail,
                                ULONG size);

// What the history and the live reads of an instance share. The clock their answers are judged
// by: UTC, milliseconds since 1970.
int64_t WallClockMs();
// Sets fetch up for the server's query API; false with why in error when libcurl cannot be had.
bool OpenQueryFetch(HttpFetch* fetch, const ServerUrl& server, const HttpFetchLimits& limits,
                    char* error, ULONG size);
// Closes a fetch OpenQueryFetch set up, giving a large answer's room back to the system.
void CloseQueryFetch(HttpFetch* fetch);
// The form that asks the query API for selector at endUtcMs (0: the server's now), into form,
// whose room is kept from one query to the next.
void QueryForm(CURL* curl, const std::string& selector, int64_t endUtcMs, std::string* form);
// The sentence for an answer that REFUSED, is MALFORMED or NOT_THE_API, naming the server:
// detail as ReadHistoryAnswer gave it, status the answer's HTTP status.
void DescribeAnswerFault(HistoryAnswer answer, const char* server, long status, const char* detail,
                         char* error, ULONG size);
// One sample of a series as the server gave it: the time, and the value as a number (NaN for
// one that is not).
struct HistorySample {
    int64_t utcMs;
    double value;
};

// Where an answer of every node hands each series once it is whole: its instance label, the
// index of its metric among those asked for, its newest samples (the capacity asked for at most,
// oldest first, one per time) and how many it held in all.
struct FleetSeriesSink {
    void (*take)(void* context, std::string_view instance, ULONG metric,
                 const HistorySample* samples, size_t count, uint64_t held);
    void* context;
};

// Reads an answer to a query of every node's series with the bounds and checks of
// ReadHistoryAnswer, handing each series of one of the metrics to sink; a series without an
// instance label, or with one of FLEET_INSTANCE_SIZE bytes or more, is passed over. SAMPLES for
// the query API's matrix, even of no series.
HistoryAnswer ReadFleetAnswer(std::string_view json, const NodeMetric* metrics, ULONG count,
                              int64_t nowUtcMs, ULONG capacity, const FleetSeriesSink& sink,
                              char* detail, ULONG size);

// SPDX-License-Identifier: MIT
// What the platform layer's counter sources read: the kernel's running counters of paging and
// memory pressure, each described once for every kind of source, the values a read gives, and a
// node's history as a Prometheus server keeps it.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"

// Counters one source can be asked for.
inline constexpr ULONG MAX_COUNTERS = 8;
// A source's name for the user, host:port with the host up to 253 characters, and its end.
inline constexpr ULONG COUNTER_SOURCE_NAME_SIZE = 272;

// Counter names: the kernel's /proc/vmstat names, and the cumulative microseconds of memory
// stall from /proc/pressure/memory ("some": at least one task waited; "full": all did).
inline constexpr const char* COUNTER_PSWPOUT = "pswpout";
inline constexpr const char* COUNTER_PSWPIN = "pswpin";
inline constexpr const char* COUNTER_PGSTEAL_FILE = "pgsteal_file";
inline constexpr const char* COUNTER_MEMORY_SOME = "memory_some";
inline constexpr const char* COUNTER_MEMORY_FULL = "memory_full";

// What a source counts a counter in.
enum class CounterUnit : UCHAR {
    PAGES,
    // Events that move no page of their own (page faults, say): shown as so many a second.
    EVENTS,
    // Microseconds of memory stall (a node serves them as seconds).
    STALL_MICROSECONDS,
};

// How one counter is asked of any source: each kind of source reads the name it knows it by.
struct CounterDescription {
    // This machine's name of it: the /proc/vmstat line, or memory_some / memory_full of
    // /proc/pressure/memory.
    const char* name;
    // The node_exporter metric that serves it, and the field of the exporter's vmstat collector
    // that must be switched on for it ("" for a metric of another collector).
    const char* nodeMetric;
    const char* nodeField;
    CounterUnit unit;
    // Counters whose sum stands in for it where the kernel lacks it (pgsteal_file before 5.8:
    // every pgsteal_kswapd* and pgsteal_direct* line), as prefixes of this machine's names;
    // standInCount of them.
    const char* const* standIns;
    ULONG standInCount;
};

// What a read found of one counter.
inline constexpr USHORT COUNTER_PRESENT = 0;
inline constexpr USHORT COUNTER_MISSING = 1;

struct COUNTERVALUE {
    // Cumulative since the source's start, in the source's own width (64 bits at most).
    uint64_t value;
    USHORT state;
    // Which of the counter's readings gave the value: 0 the counter itself, 1 and on a stand-in
    // (pgsteal_file on kernels before 5.8: every pgsteal_kswapd* and pgsteal_direct* line
    // summed). Values of different origins are different series.
    USHORT origin;
};

struct COUNTERREAD {
    // CLOCK_MONOTONIC, nanoseconds, when the read was made.
    int64_t monotonicNs;
    // In the order the descriptions were given when the source was opened.
    COUNTERVALUE counters[MAX_COUNTERS];
};

// One scrape of a node as a Prometheus server keeps it.
struct COUNTERSAMPLE {
    // UTC, milliseconds since 1970, of the scrape.
    int64_t utcMs;
    // In the order the descriptions were given; COUNTER_MISSING where that counter's series has no
    // sample at this time, or one that is not a count.
    COUNTERVALUE counters[MAX_COUNTERS];
};

struct COUNTERHISTORYQUERY {
    // The Prometheus server's URL (http or https, with any path it is served under).
    const char* server;
    // The node: host:port, as CounterSourceName names it. The server's instance label of
    // it is looked for among the names its host goes by (localhost:port for this machine, as
    // Debian's stock Prometheus scrapes it; its addresses), unless label gives it.
    const char* instance;
    // The instance label as the user gave it, taken as it is; nullptr or "" to look for it.
    const char* label;
    // The counters, read by their nodeMetric names.
    const CounterDescription* descriptions;
    ULONG count;
    // The seconds of history up to endUtcMs (UTC milliseconds; 0 for the server's now).
    ULONG seconds;
    int64_t endUtcMs;
};

// Reads the raw samples a Prometheus server holds of the node's counters (the values as
// scraped, never a rate): one entry per scrape time into samples, oldest first, the latest
// capacity of them when there are more, their number in *filled. Non-zero with a sentence
// naming the server and the reason in error (cut to errorSize - 1) when the server does not
// answer, refuses the query or holds no sample of the instance in that time.
USHORT ReadCounterHistory(const COUNTERHISTORYQUERY* query, COUNTERSAMPLE* samples, ULONG capacity,
                          ULONG* filled, char* error, ULONG errorSize);
// Whether server is an address ReadCounterHistory can ask, without asking it: 0, or
// non-zero with why in reason (a sentence that never quotes the URL, cut to size - 1).
USHORT CheckHistoryServer(const char* server, char* reason, ULONG size);

// SPDX-License-Identifier: MIT
// Counter sources of the platform layer: one record of operations per kind of source (this
// machine's files, a node's exporter, an instance read through its Prometheus server), chosen
// by the address the user gives.
#pragma once

#include "platform/counters.h"
#include "platform/pmtypes.h"

using OpenCountersAt = USHORT(const char* address, const CounterDescription* descriptions,
                              ULONG count, ULONG* slot, char* reason, ULONG size);

// What every kind of source does, on the slot it gave at open. The reasons are sentences for the
// user naming the file or node, cut to size - 1 characters.
struct CounterSource {
    // Sets up a source of count descriptions at address; nothing is read yet. 0 with *slot,
    // non-zero with why in reason.
    OpenCountersAt* open;
    // Reads every counter once, each as the source names it. 0 with read filled; a counter the
    // source lacks is COUNTER_MISSING, with its reason from missing. Non-zero when nothing could
    // be read, with the reason from error. A later read tries again.
    USHORT (*read)(ULONG slot, COUNTERREAD* read);
    // Why the last read failed; empty after one that succeeded.
    void (*error)(ULONG slot, char* text, ULONG size);
    // Why counter index was missing in the last read; empty when it was present.
    void (*missing)(ULONG slot, ULONG index, char* text, ULONG size);
    // host:port of a node (never the user name or password its URL may hold), the instance
    // label of one read through Prometheus, "" for this machine.
    void (*name)(ULONG slot, char* text, ULONG size);
    // Non-zero when the source does not tell (a node's exporter serves no page size), so its
    // pages cannot be shown as bytes.
    USHORT (*pageSize)(ULONG slot, ULONG* bytes);
    USHORT (*close)(ULONG slot);
};

// An open source: its kind and its slot there. A zero one is no source.
struct CounterHandle {
    const CounterSource* source;
    ULONG slot;
};

// The kind of source an address names: nullptr or "" this machine, an http:// or https:// URL a
// node's exporter, a prometheus+http:// or prometheus+https:// one (platform/prometheus_address.h)
// an instance read through its Prometheus server. Non-zero with why in reason (a sentence that
// never quotes the address, which may hold a password) for anything else.
USHORT ParseCounterAddress(const char* address, const CounterSource** source, char* reason,
                           ULONG size);
// Opens the source the address names, of count descriptions (MAX_COUNTERS at most). Non-zero with
// why in reason when it cannot be used at all (a bad address, a counter no such source serves).
USHORT OpenCounterSource(const char* address, const CounterDescription* descriptions, ULONG count,
                         CounterHandle* handle, char* reason, ULONG size);

inline USHORT ReadCounterSource(CounterHandle handle, COUNTERREAD* read) {
    return handle.source->read(handle.slot, read);
}
inline void CounterSourceError(CounterHandle handle, char* text, ULONG size) {
    handle.source->error(handle.slot, text, size);
}
inline void CounterSourceMissing(CounterHandle handle, ULONG index, char* text, ULONG size) {
    handle.source->missing(handle.slot, index, text, size);
}
inline void CounterSourceName(CounterHandle handle, char* text, ULONG size) {
    handle.source->name(handle.slot, text, size);
}
inline USHORT CounterSourcePageSize(CounterHandle handle, ULONG* bytes) {
    return handle.source->pageSize(handle.slot, bytes);
}
inline USHORT CloseCounterSource(CounterHandle handle) {
    return handle.source->close(handle.slot);
}

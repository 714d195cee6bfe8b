// SPDX-License-Identifier: MIT
// The kinds of counter source, told apart by the address alone: a new kind is one more row.
#include <strings.h>
#include <cstdio>
#include <cstring>

#include "platform/counter_source.h"
#include "platform/linux/counter_files.h"
#include "platform/linux/node_counter_source.h"
#include "platform/linux/prometheus_counter_source.h"

namespace {

struct SourceKind {
    // How an address of this kind begins, in any case; nullptr for the empty address.
    const char* scheme;
    const CounterSource* source;
};

constexpr SourceKind KINDS[] = {
    {nullptr, &LocalCounterSource},
    {"http://", &NodeCounterSource},
    {"https://", &NodeCounterSource},
    {"prometheus+http://", &PrometheusCounterSource},
    {"prometheus+https://", &PrometheusCounterSource},
};

}  // namespace

USHORT ParseCounterAddress(const char* address, const CounterSource** source, char* reason,
                           ULONG size) {
    const bool empty = address == nullptr || address[0] == '\0';
    for (const SourceKind& kind : KINDS) {
        // The null scheme is tested first because strlen cannot take it, and !empty keeps a null
        // address from strncasecmp.
        if (kind.scheme == nullptr
                ? empty
                : !empty && strncasecmp(address, kind.scheme, std::strlen(kind.scheme)) == 0) {
            *source = kind.source;
            std::snprintf(reason, size, "%s", "");
            return 0;
        }
    }
    *source = nullptr;
    std::snprintf(reason, size, "%s", "The node's address must begin with http:// or https://.");
    return 1;
}

// The handle is cleared first, so a refusal at any step leaves it empty.
USHORT OpenCounterSource(const char* address, const CounterDescription* descriptions, ULONG count,
                         CounterHandle* handle, char* reason, ULONG size) {
    *handle = CounterHandle{};
    const CounterSource* source = nullptr;
    if (ParseCounterAddress(address, &source, reason, size) != 0) {
        return 1;
    }
    if (count > MAX_COUNTERS) {
        std::snprintf(reason, size, "%s", "Too many counters asked of one source");
        return 1;
    }
    ULONG slot = 0;
    // The source's own non-zero code goes back to the caller unchanged.
    const USHORT refused = source->open(address, descriptions, count, &slot, reason, size);
    if (refused != 0) {
        return refused;
    }
    *handle = CounterHandle{source, slot};
    return 0;
}

// Each kind is reset by its own call, so a new row in KINDS needs one here too.
void ResetCounterSources() {
    ResetLocalCounters();
    ResetNodeCounters();
    ResetPrometheusCounters();
}

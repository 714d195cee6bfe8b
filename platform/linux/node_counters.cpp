/*
 * Turns a node's metrics page into counter values, holding each watched exporter in a slot of one
 * fixed table; the slot's index is the number callers pass back. Opening checks the URL and maps
 * the names before it claims a slot. A read runs the slot's fetch, requires status 200 and hands
 * the body to the parser, which leaves a verdict per counter in the slot, while a failure of the
 * whole read leaves a sentence there. The queries turn that stored state into text, and closing
 * frees the slot for the next open.
 */
#include "platform/linux/node_counters.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/linux/http_fetch.h"
#include "platform/linux/node_metrics.h"
#include "platform/linux/server_url.h"

namespace {

constexpr USHORT NODE_FAILED = 1;

struct NodeSource {
    bool open = false;
    HttpFetch fetch;
    char name[SERVER_NAME_SIZE] = "";
    NodeMetric metrics[MAX_COUNTERS]{};
    ULONG count = 0;
    // What the last read found of each counter, and why it failed as a whole; empty after a
    // good read.
    NodeCounterFound found[MAX_COUNTERS]{};
    char error[512] = "";
};

// The lock guards which sources are open; a source's reads are its one caller's.
struct NodeSources {
    std::mutex lock;
    NodeSource sources[MAX_NODE_SOURCES];
};

NodeSources nodeSources;

// Takes no lock itself: CloseNodeCounters calls it with the mutex already held, and a std::mutex
// must not be locked twice by one thread. The range is tested first, so node 16 is turned away
// before it could index past the table.
NodeSource* OpenSource(ULONG node) {
    if (node >= MAX_NODE_SOURCES || !nodeSources.sources[node].open) {
        return nullptr;
    }
    return &nodeSources.sources[node];
}

// Every message names the node, so its name is one of the arguments.
__attribute__((format(printf, 2, 3))) void RecordError(NodeSource* source, const char* format,
                                                       ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(source->error, sizeof source->error, format, arguments);
    va_end(arguments);
}

USHORT Refuse(char* reason, ULONG size, const char* why) {
    std::snprintf(reason, size, "%s", why);
    return NODE_FAILED;
}

// A 401 or 403 points at the credentials and a 404 at the path; a 500 from h:9100 gives "The node
// h:9100 answered with HTTP status 500 instead of its metrics."
void DescribeStatus(NodeSource* source, long status) {
    const char* meaning = status == 401 || status == 403
                              ? ": it wants a user name and password (in the URL or in ~/.netrc)"
                          : status == 404 ? ": it serves nothing at that path"
                                          : " instead of its metrics";
    RecordError(source, "The node %s answered with HTTP status %ld%s.", source->name, status,
                meaning);
}

}  // namespace

USHORT OpenNodeCounters(const char* url, const char* const* names, ULONG count, ULONG* node,
                        char* reason, ULONG size) {
    // Has to come before the mapping loop, which writes one entry per name into an array of
    // MAX_COUNTERS.
    if (count > MAX_COUNTERS) {
        return Refuse(reason, size, "A node source is asked for more counters than it holds.");
    }
    ServerUrl server;
    char why[160];
    if (!ParseServerUrl(url, &server, why, sizeof why)) {
        std::snprintf(reason, size, "The node's address %s.", why);
        return NODE_FAILED;
    }
    // Mapped into a local array first, so a name refused halfway, say the third of five, leaves
    // the table as it was.
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < count; ++i) {
        if (!MapNodeCounter(names[i], &metrics[i])) {
            std::snprintf(reason, size, "No node serves a counter named \"%.60s\".", names[i]);
            return NODE_FAILED;
        }
    }
    // Held from the search until the slot is marked open, so two callers cannot pick the same free
    // one.
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    for (ULONG slot = 0; slot < MAX_NODE_SOURCES; ++slot) {
        NodeSource& source = nodeSources.sources[slot];
        if (source.open) {
            continue;
        }
        const std::string path = server.path == "/" ? "/metrics" : server.path;
        const HttpFetchLimits limits{NODE_TIMEOUT_MS, NODE_CONNECT_TIMEOUT_MS, NODE_MAX_BODY};
        // On failure open is still false, so the slot stays free for a later call.
        if (!OpenHttpFetch(&source.fetch, server, path, "text/plain;version=0.0.4", limits)) {
            CloseHttpFetch(&source.fetch);
            return Refuse(reason, size, "A node source cannot be set up: libcurl has no handle.");
        }
        source.open = true;
        std::snprintf(source.name, sizeof source.name, "%s", server.name);
        source.count = count;
        for (ULONG i = 0; i < count; ++i) {
            source.metrics[i] = metrics[i];
            source.found[i] = NodeCounterFound{NodeMissing::NONE, 0};
        }
        source.error[0] = '\0';
        *node = slot;
        std::snprintf(reason, size, "%s", "");
        return 0;
    }
    return Refuse(reason, size, "Too many nodes are watched at once.");
}

USHORT ReadNodeCounters(ULONG node, COUNTERREAD* read) {
    NodeSource* source = OpenSource(node);
    if (source == nullptr) {
        return NODE_FAILED;
    }
    char why[CURL_ERROR_SIZE + 64];
    long status = 0;
    if (!RunHttpFetch(&source->fetch, nullptr, &status, why, sizeof why)) {
        RecordError(source, "The node %s %s.", source->name, why);
        return NODE_FAILED;
    }
    if (status != 200) {
        DescribeStatus(source, status);
        return NODE_FAILED;
    }
    *read = COUNTERREAD{};
    ExpositionScan scan{};
    const std::string_view body(source->fetch.body.data(), source->fetch.body.size());
    switch (
        ReadNodeBody(body, source->metrics, source->count, read->counters, source->found, &scan)) {
        case NodeBody::NOT_THE_FORMAT:
            RecordError(source,
                        "The node %s does not answer in the Prometheus text format (line %u: %s).",
                        source->name, scan.badLine, scan.reason);
            return NODE_FAILED;
        case NodeBody::NO_SAMPLES:
            RecordError(source, "The node %s answered with no metrics at all.", source->name);
            return NODE_FAILED;
        case NodeBody::COUNTERS:
            break;
    }
    read->monotonicNs = source->fetch.answeredNs;
    // Cleared only after fetch, status and body have all passed. After a failed read, found still
    // holds what the last good one left, while error tells why this one failed.
    source->error[0] = '\0';
    return 0;
}

void QueryNodeCounterError(ULONG node, char* text, ULONG size) {
    const NodeSource* source = OpenSource(node);
    std::snprintf(text, size, "%s", source == nullptr ? "" : source->error);
}

void QueryNodeCounterMissing(ULONG node, ULONG index, char* text, ULONG size) {
    const NodeSource* source = OpenSource(node);
    if (source == nullptr || index >= source->count) {
        std::snprintf(text, size, "%s", "");
        return;
    }
    DescribeNodeMissing(source->metrics[index], source->found[index], source->name, text, size);
}

void QueryNodeCounterSourceName(ULONG node, char* text, ULONG size) {
    const NodeSource* source = OpenSource(node);
    std::snprintf(text, size, "%s", source == nullptr ? "" : source->name);
}

USHORT QueryNodeCounterPageSize(ULONG, ULONG* bytes) {
    *bytes = 0;
    return NODE_FAILED;
}

USHORT CloseNodeCounters(ULONG node) {
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    NodeSource* source = OpenSource(node);
    if (source == nullptr) {
        return NODE_FAILED;
    }
    // Closed before the slot is overwritten with a fresh NodeSource, whose open is false; a second
    // close of the same number then returns NODE_FAILED.
    CloseHttpFetch(&source->fetch);
    *source = NodeSource();
    return 0;
}

// Free slots answer NODE_FAILED, which is ignored here. Each close takes the lock on its own, so
// holding it around the loop would lock it twice.
void ResetNodeCounters() {
    for (ULONG node = 0; node < MAX_NODE_SOURCES; ++node) {
        CloseNodeCounters(node);
    }
}

// SPDX-License-Identifier: MIT
#include "platform/linux/node_counter_source.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/linux/curl_library.h"
#include "platform/linux/http_fetch.h"
#include "platform/linux/node_metrics.h"
#include "platform/linux/server_url.h"

namespace {

constexpr USHORT NODE_FAILED = 1;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct NodeSource {
    bool open = false;
    HttpFetch fetch;
    // node_exporter serves only the collectors a request names: for a stock exporter a seventh
    // of its body, at a ninth of its CPU (docs/performance.md). One that cannot (a collector
    // switched off, an older version, another server) answers with a status, and the source
    // asks for the whole page from then on. Whether its fetch still asks for the counters'
    // collectors alone, and the length of its URL without that query.
    bool collectorsOnly = false;
    size_t wholePageUrl = 0;
    char name[SERVER_NAME_SIZE] = "";
    NodeMetric metrics[MAX_COUNTERS]{};
    ULONG count = 0;
    // What the last read found of each counter (nothing, after a failed one), and why it failed
    // as a whole; empty after a good read.
    NodeCounterFound found[MAX_COUNTERS]{};
    char error[768] = "";
    // The advice for a vmstat counter it does not serve.
    char fields[NODE_FIELDS_SIZE] = "";
};

// The lock guards which sources are open and what their reads left for the questions that
// follow; a source's fetches are its one reader's.
struct NodeSources {
    std::mutex lock;
    NodeSource sources[MAX_NODE_SOURCES];
};

NodeSources nodeSources;

NodeSource* OpenSource(ULONG node) {
    if (node >= MAX_NODE_SOURCES || !nodeSources.sources[node].open) {
        return nullptr;
    }
    return &nodeSources.sources[node];
}

USHORT Refuse(char* reason, ULONG size, const char* why) {
    std::snprintf(reason, size, "%s", why);
    return NODE_FAILED;
}

void DescribeStatus(const NodeSource& source, long status, char* error, ULONG size) {
    const char* meaning = status == 401   ? ": it wants a user name and password (in the URL or "
                                            "in ~/.netrc)"
                          : status == 403 ? ": it refuses this user"
                          : status == 404 ? ": it serves nothing at that path"
                                          : " instead of its metrics";
    std::snprintf(error, size, "The node %s answered with HTTP status %ld%s.", source.name, status,
                  meaning);
}

// One fetch and its reading, outside the lock: the connection and the buffer are the source's
// one reader's, and the name and metrics stay as they are while the source is open. An empty
// error is a good read.
void FetchNodeCounters(NodeSource* source, COUNTERREAD* read, NodeCounterFound* found, char* error,
                       ULONG size) {
    char why[CURL_ERROR_SIZE + 64];
    long status = 0;
    const int64_t start = MonotonicNs();
    if (!RunHttpFetch(&source->fetch, nullptr, &status, why, sizeof why)) {
        std::snprintf(error, size, "The node %s %s.", source->name, why);
        return;
    }
    // The whole page is asked for at once, in what is left of the read's time.
    const long left = NODE_TIMEOUT_MS - long((MonotonicNs() - start) / 1000000);
    if (status != 200 && source->collectorsOnly && left > 0) {
        source->collectorsOnly = false;
        ShortenHttpFetchUrl(&source->fetch, source->wholePageUrl);
        LimitHttpFetchTime(&source->fetch, left);
        const bool answered = RunHttpFetch(&source->fetch, nullptr, &status, why, sizeof why);
        LimitHttpFetchTime(&source->fetch, source->fetch.limits.totalMs);
        if (!answered) {
            std::snprintf(error, size, "The node %s %s.", source->name, why);
            return;
        }
    }
    if (status != 200) {
        DescribeStatus(*source, status, error, size);
        return;
    }
    ExpositionScan scan{};
    const std::string_view body(source->fetch.body.data(), source->fetch.body.size());
    switch (ReadNodeBody(body, source->metrics, source->count, read->counters, found, &scan)) {
        case NodeBody::NOT_THE_FORMAT:
            std::snprintf(error, size,
                          "The node %s does not answer in the Prometheus text format (line %u: "
                          "%s).",
                          source->name, scan.badLine, scan.reason);
            return;
        case NodeBody::NO_SAMPLES:
            std::snprintf(error, size, "The node %s answered with no metrics at all.",
                          source->name);
            return;
        case NodeBody::COUNTERS:
            break;
    }
    read->monotonicNs = source->fetch.answeredNs;
}

USHORT OpenNodeCounters(const char* url, const CounterDescription* descriptions, ULONG count,
                        ULONG* node, char* reason, ULONG size) {
    if (count > MAX_COUNTERS) {
        return Refuse(reason, size, "A node source is asked for more counters than it holds.");
    }
    ServerUrl server;
    char why[160];
    if (!ParseServerUrl(url, &server, why, sizeof why)) {
        std::snprintf(reason, size, "The node's address %s.", why);
        return NODE_FAILED;
    }
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < count; ++i) {
        if (!NodeMetricOf(descriptions[i], &metrics[i])) {
            std::snprintf(reason, size, "No node serves a counter named \"%.60s\".",
                          descriptions[i].name != nullptr ? descriptions[i].name : "");
            return NODE_FAILED;
        }
    }
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    for (ULONG slot = 0; slot < MAX_NODE_SOURCES; ++slot) {
        NodeSource& source = nodeSources.sources[slot];
        if (source.open) {
            continue;
        }
        const std::string path = server.path == "/" ? "/metrics" : server.path;
        char query[128];
        NodeCollectorsQuery(metrics, count, query, sizeof query);
        const HttpFetchLimits limits{NODE_TIMEOUT_MS, NODE_CONNECT_TIMEOUT_MS, NODE_MAX_BODY};
        // Unpacking an exporter's gzip body cost a read a third more CPU than taking its
        // kilobytes as they are (docs/performance.md), and its packing costs the node too.
        if (!OpenHttpFetch(&source.fetch, server, path + query, "text/plain;version=0.0.4",
                           "identity", limits)) {
            CloseHttpFetch(&source.fetch);
            const char* failure = CurlLoadFailure();
            char why[256];
            std::snprintf(why, sizeof why, "A node source cannot be set up: %s.",
                          failure != nullptr ? failure : "libcurl has no handle");
            return Refuse(reason, size, why);
        }
        source.open = true;
        source.collectorsOnly = query[0] != '\0';
        source.wholePageUrl = server.origin.size() + path.size();
        std::snprintf(source.name, sizeof source.name, "%s", server.name);
        source.count = count;
        for (ULONG i = 0; i < count; ++i) {
            source.metrics[i] = metrics[i];
            source.found[i] = NodeCounterFound{NodeMissing::NONE, 0};
        }
        source.error[0] = '\0';
        NodeVmstatFields(descriptions, count, source.fields, sizeof source.fields);
        *node = slot;
        std::snprintf(reason, size, "%s", "");
        return 0;
    }
    return Refuse(reason, size, "Too many nodes are watched at once.");
}

USHORT ReadNodeCounters(ULONG node, COUNTERREAD* read) {
    NodeSource* source = nullptr;
    {
        const std::lock_guard<std::mutex> hold(nodeSources.lock);
        source = OpenSource(node);
    }
    if (source == nullptr) {
        return NODE_FAILED;
    }
    COUNTERREAD fetched{};
    NodeCounterFound found[MAX_COUNTERS]{};
    char error[sizeof source->error] = "";
    FetchNodeCounters(source, &fetched, found, error, sizeof error);
    // The reasons may be asked for from another thread than the one reading.
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    std::snprintf(source->error, sizeof source->error, "%s", error);
    const bool failed = error[0] != '\0';
    for (ULONG i = 0; i < source->count; ++i) {
        source->found[i] = failed ? NodeCounterFound{NodeMissing::NONE, 0} : found[i];
    }
    if (failed) {
        return NODE_FAILED;
    }
    *read = fetched;
    return 0;
}

void QueryNodeCounterError(ULONG node, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    const NodeSource* source = OpenSource(node);
    std::snprintf(text, size, "%s", source == nullptr ? "" : source->error);
}

void QueryNodeCounterMissing(ULONG node, ULONG index, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
    const NodeSource* source = OpenSource(node);
    if (source == nullptr || index >= source->count) {
        std::snprintf(text, size, "%s", "");
        return;
    }
    DescribeNodeMissing(source->metrics[index], source->found[index], source->name, source->fields,
                        text, size);
}

void QueryNodeCounterSourceName(ULONG node, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(nodeSources.lock);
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
    CloseHttpFetch(&source->fetch);
    *source = NodeSource();
    return 0;
}

}  // namespace

const CounterSource NodeCounterSource = {
    OpenNodeCounters,        ReadNodeCounters,           QueryNodeCounterError,
    QueryNodeCounterMissing, QueryNodeCounterSourceName, QueryNodeCounterPageSize,
    CloseNodeCounters,
};

void ResetNodeCounters() {
    for (ULONG node = 0; node < MAX_NODE_SOURCES; ++node) {
        CloseNodeCounters(node);
    }
}

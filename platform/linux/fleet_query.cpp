// SPDX-License-Identifier: MIT
#include "platform/linux/fleet_query.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/http_fetch.h"
#include "platform/linux/server_url.h"

namespace {

// Asks a Prometheus server for the counters of many nodes in one range query and lays the answer
// out in the caller's arrays. The user's matchers are checked and rewritten, then joined with the
// metric names into the selector that is sent. The answer is read in two passes: a callback
// gathers series by instance in a Collector, then FillNode turns each gathered node into one
// unbroken run of scrapes. Counts are zeroed first, so a failed query leaves an answer of no
// nodes.
constexpr USHORT FLEET_FAILED = 1;
// One query each interval: it must be answered well within the shortest one.
constexpr long FLEET_TIMEOUT_MS = 4000;
// Part of the 4000 ms above, not added to it: libcurl counts connecting within the total time.
constexpr long FLEET_CONNECT_TIMEOUT_MS = 1000;

bool NameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool NameChar(char c) {
    return NameStart(c) || (c >= '0' && c <= '9');
}

void SkipBlanks(std::string_view text, size_t* at) {
    while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t')) {
        ++*at;
    }
}

// Turns a zero-based offset into a position counted from 1, and returns false so that a parser can
// refuse in one statement: offset 8 is reported as character 9.
bool Refuse(char* reason, ULONG size, const char* why, size_t at) {
    std::snprintf(reason, size, "%s (at character %zu)", why, at + 1);
    return false;
}

// One matcher at *at: name, operator and a value in double quotes, appended to out as given.
bool ReadMatcher(std::string_view text, size_t* at, std::string* out, char* reason, ULONG size) {
    // A local position moves while reading; *at and out change only once the whole matcher has
    // passed, so a refusal leaves both as they were.
    size_t i = *at;
    if (i >= text.size() || !NameStart(text[i])) {
        return Refuse(reason, size, "a label name is expected", i);
    }
    const size_t nameStart = i;
    while (i < text.size() && NameChar(text[i])) {
        ++i;
    }
    const std::string_view name = text.substr(nameStart, i - nameStart);
    SkipBlanks(text, &i);
    std::string_view op;
    // The two-character operators must be tried before "=". Otherwise job=~"n.*" would match "=",
    // and the "~" left over would be refused for not being a quote.
    for (const std::string_view candidate : {"!=", "=~", "!~", "="}) {
        if (text.substr(i).starts_with(candidate)) {
            op = candidate;
            break;
        }
    }
    if (op.empty()) {
        return Refuse(reason, size, "one of = != =~ !~ is expected after a label name", i);
    }
    i += op.size();
    SkipBlanks(text, &i);
    if (i >= text.size() || text[i] != '"') {
        return Refuse(reason, size, "a value in double quotes is expected", i);
    }
    const size_t valueStart = i++;
    while (i < text.size() && text[i] != '"') {
        // Compared as unsigned: where char is signed, UTF-8 bytes beyond ASCII would be negative
        // and pass for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < ' ' || c == 0x7f) {
            return Refuse(reason, size, "a control character in a value", i);
        }
        // The character after a backslash is stepped over with it, so an escaped quote does not
        // end the value: "a\"b" is one value.
        if (c == '\\') {
            ++i;
            if (i >= text.size() || static_cast<unsigned char>(text[i]) < ' ') {
                return Refuse(reason, size, "a backslash that escapes nothing", i);
            }
        }
        ++i;
    }
    if (i >= text.size()) {
        return Refuse(reason, size, "a value without its closing quote", valueStart);
    }
    ++i;
    *out += ',';
    *out += name;
    *out += op;
    *out += text.substr(valueStart, i - valueStart);
    *at = i;
    return true;
}

// One node's series as they came: of each metric, the one of the most samples.
struct CollectedSeries {
    std::vector<HistorySample> samples;
    uint64_t held = 0;
    bool present = false;
};

struct CollectedNode {
    std::string instance;
    CollectedSeries series[MAX_COUNTERS];
};

struct Collector {
    ULONG limit;
    // Maps an instance to its index in nodes; an index stays right when the vector grows, where a
    // pointer would not.
    std::unordered_map<std::string, size_t> at;
    std::vector<CollectedNode> nodes;
    ULONG leftOut = 0;
};

// Callback for ReadFleetAnswer, with the Collector as context. The first series of an instance
// creates its node, and later ones find it through the map even when other nodes came between.
// metric is not checked and must be below MAX_COUNTERS.
void TakeSeries(void* context, std::string_view instance, ULONG metric,
                const HistorySample* samples, size_t count, uint64_t held) {
    Collector& collector = *static_cast<Collector*>(context);
    const std::string key(instance);
    auto found = collector.at.find(key);
    if (found == collector.at.end()) {
        if (collector.nodes.size() >= collector.limit) {
            ++collector.leftOut;
            return;
        }
        found = collector.at.emplace(key, collector.nodes.size()).first;
        collector.nodes.emplace_back();
        collector.nodes.back().instance = key;
    }
    CollectedSeries& series = collector.nodes[found->second].series[metric];
    // Only a larger held replaces a series, so a tie keeps the first: of 40, 40 and 55 the third
    // stays. Samples are replaced whole, so one counter never mixes two series.
    if (!series.present || held > series.held) {
        series.samples.assign(samples, samples + count);
        series.held = held;
        series.present = true;
    }
}

// The node's scrapes, one per time any of its series has a sample at, the newest of them.
bool FillNode(const CollectedNode& node, const NodeMetric* metrics, ULONG count,
              FLEETANSWER* answer, std::vector<int64_t>* times) {
    times->clear();
    for (ULONG m = 0; m < count; ++m) {
        for (const HistorySample& sample : node.series[m].samples) {
            times->push_back(sample.utcMs);
        }
    }
    std::sort(times->begin(), times->end());
    times->erase(std::unique(times->begin(), times->end()), times->end());
    // The times are ascending, so the oldest go: with a bound of 3, the times 10, 20, 30, 40 keep
    // 20, 30 and 40.
    if (times->size() > FLEET_SCRAPES_PER_NODE) {
        times->erase(times->begin(), times->end() - FLEET_SCRAPES_PER_NODE);
    }
    // Checked before anything is written, so a node is stored whole or not at all, and a smaller
    // one may still fit later. The subtraction relies on scrapeCount not exceeding scrapeCapacity.
    if (times->empty() || answer->nodeCount >= answer->nodeCapacity ||
        answer->scrapeCapacity - answer->scrapeCount < times->size()) {
        return false;
    }
    FLEETNODE& out = answer->nodes[answer->nodeCount++];
    std::snprintf(out.instance, sizeof out.instance, "%s", node.instance.c_str());
    out.first = answer->scrapeCount;
    out.count = ULONG(times->size());
    COUNTERSAMPLE* scrapes = answer->scrapes + out.first;
    for (size_t t = 0; t < times->size(); ++t) {
        scrapes[t] = COUNTERSAMPLE{};
        scrapes[t].utcMs = (*times)[t];
        // Starts every counter as missing, so that a metric without a sample at this time can be
        // told from one whose value is 0.
        for (COUNTERVALUE& counter : scrapes[t].counters) {
            counter = COUNTERVALUE{0, COUNTER_MISSING, 0};
        }
    }
    for (ULONG m = 0; m < count; ++m) {
        for (const HistorySample& sample : node.series[m].samples) {
            // With times 20, 30, 40 a sample at 30 goes to scrape 1. One at 10 finds 20, which is
            // not its time: its scrape was cut off above, so it is skipped.
            const auto t = std::lower_bound(times->begin(), times->end(), sample.utcMs);
            if (t == times->end() || *t != sample.utcMs) {
                continue;
            }
            COUNTERVALUE& counter = scrapes[t - times->begin()].counters[m];
            if (NodeCounterValue(sample.value, metrics[m].seconds, &counter.value)) {
                counter.state = COUNTER_PRESENT;
            }
        }
    }
    answer->scrapeCount += out.count;
    return true;
}

}  // namespace

bool FleetMatchers(const char* match, std::string* matchers, char* reason, ULONG size) {
    matchers->clear();
    std::snprintf(reason, size, "%s", "");
    const std::string_view text = match == nullptr ? "" : match;
    if (text.size() >= FLEET_MATCH_SIZE) {
        std::snprintf(reason, size, "a selector of more than %u characters", FLEET_MATCH_SIZE - 1);
        return false;
    }
    size_t at = 0;
    SkipBlanks(text, &at);
    const bool braced = at < text.size() && text[at] == '{';
    if (braced) {
        ++at;
        SkipBlanks(text, &at);
    }
    // Stops at a brace only between matchers, since ReadMatcher consumes those inside quotes. It
    // may also end right after a comma, so job="a", is accepted. Matchers read before a refusal
    // stay in the output, which counts only on true.
    while (at < text.size() && text[at] != '}') {
        if (!ReadMatcher(text, &at, matchers, reason, size)) {
            return false;
        }
        SkipBlanks(text, &at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            SkipBlanks(text, &at);
        } else if (at < text.size() && text[at] != '}') {
            return Refuse(reason, size, "a comma is expected between two matchers", at);
        }
    }
    if (at < text.size()) {
        if (!braced) {
            return Refuse(reason, size, "a closing brace without its opening one", at);
        }
        ++at;
        SkipBlanks(text, &at);
        if (at < text.size()) {
            return Refuse(reason, size, "nothing may follow the closing brace", at);
        }
    } else if (braced) {
        return Refuse(reason, size, "an opening brace without its closing one", at);
    }
    return true;
}

std::string FleetSelector(const NodeMetric* metrics, ULONG count, const std::string& matchers,
                          ULONG seconds) {
    // Prometheus anchors a regular expression at both ends, so a listed name does not match longer
    // ones. Names a and b, matchers ,job="n" and 60 seconds give {__name__=~"a|b",job="n"}[60s].
    std::string selector = "{__name__=~\"";
    for (ULONG i = 0; i < count; ++i) {
        if (i > 0) {
            selector += '|';
        }
        selector += metrics[i].metric;
    }
    selector += '"';
    selector += matchers;
    selector += "}[";
    selector += std::to_string(seconds);
    selector += "s]";
    return selector;
}

HistoryAnswer ReadFleetAnswerInto(std::string_view json, const NodeMetric* metrics, ULONG count,
                                  int64_t nowUtcMs, FLEETANSWER* answer, char* detail, ULONG size) {
    answer->nodeCount = 0;
    answer->scrapeCount = 0;
    answer->nodesLeftOut = 0;
    Collector collector{answer->nodeCapacity, {}, {}};
    collector.at.reserve(answer->nodeCapacity);
    collector.nodes.reserve(answer->nodeCapacity);
    const FleetSeriesSink sink{TakeSeries, &collector};
    const HistoryAnswer read =
        ReadFleetAnswer(json, metrics, count, nowUtcMs, FLEET_SCRAPES_PER_NODE, sink, detail, size);
    if (read != HistoryAnswer::SAMPLES) {
        return read;
    }
    answer->nodesLeftOut = collector.leftOut;
    std::vector<int64_t> times;
    times.reserve(size_t(count) * FLEET_SCRAPES_PER_NODE);
    // Laid out only now, because a node's scrapes must lie side by side while its series may
    // arrive apart.
    for (const CollectedNode& node : collector.nodes) {
        if (!FillNode(node, metrics, count, answer, &times)) {
            ++answer->nodesLeftOut;
        }
    }
    return HistoryAnswer::SAMPLES;
}

// Only parses the text and makes no request. It uses the same FleetMatchers as the query, so both
// accept the same selectors.
USHORT CheckFleetMatch(const char* match, char* reason, ULONG size) {
    std::string matchers;
    char why[160];
    if (!FleetMatchers(match, &matchers, why, sizeof why)) {
        std::snprintf(reason, size, "The selector is not a list of label matchers: %s.", why);
        return FLEET_FAILED;
    }
    std::snprintf(reason, size, "%s", "");
    return 0;
}

USHORT ReadFleetSamples(const FLEETQUERY* query, FLEETANSWER* answer, char* error,
                        ULONG errorSize) {
    answer->nodeCount = 0;
    answer->scrapeCount = 0;
    answer->nodesLeftOut = 0;
    ServerUrl server;
    char why[CURL_ERROR_SIZE + 64];
    if (!ParseServerUrl(query->server, &server, why, sizeof why)) {
        std::snprintf(error, errorSize, "The Prometheus server's address %s.", why);
        return FLEET_FAILED;
    }
    std::string matchers;
    if (!FleetMatchers(query->match, &matchers, why, sizeof why)) {
        std::snprintf(error, errorSize, "The selector is not a list of label matchers: %s.", why);
        return FLEET_FAILED;
    }
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < query->count && i < MAX_COUNTERS; ++i) {
        // Too large a count is refused on the first pass, before the loop could stop at
        // MAX_COUNTERS with descriptions still unread.
        if (!NodeMetricOf(query->descriptions[i], &metrics[i]) || query->count > MAX_COUNTERS) {
            std::snprintf(error, errorSize, "%s", "A fleet is asked for a counter no node serves.");
            return FLEET_FAILED;
        }
    }
    HttpFetch fetch;
    const HttpFetchLimits limits{FLEET_TIMEOUT_MS, FLEET_CONNECT_TIMEOUT_MS, HISTORY_MAX_BODY};
    if (!OpenQueryFetch(&fetch, server, limits, error, errorSize)) {
        return FLEET_FAILED;
    }
    const std::string selector = FleetSelector(metrics, query->count, matchers, query->seconds);
    std::string form;
    QueryForm(fetch.curl, selector, 0, &form);
    long status = 0;
    // There is no early return past this point, so CloseQueryFetch runs on each path; result turns
    // 0 only for an answer that was read, with samples or without.
    USHORT result = FLEET_FAILED;
    if (!RunHttpFetch(&fetch, form.c_str(), &status, why, sizeof why)) {
        std::snprintf(error, errorSize, "The Prometheus server %s %s.", server.name, why);
    } else {
        char detail[256];
        // A view into the fetch's own buffer, to be used before the fetch is closed.
        const std::string_view body(fetch.body.data(), fetch.body.size());
        const HistoryAnswer read = ReadFleetAnswerInto(body, metrics, query->count, WallClockMs(),
                                                       answer, detail, sizeof detail);
        switch (read) {
            case HistoryAnswer::SAMPLES:
            case HistoryAnswer::NO_SAMPLES:
                std::snprintf(error, errorSize, "%s", "");
                result = 0;
                break;
            case HistoryAnswer::REFUSED:
            case HistoryAnswer::MALFORMED:
            case HistoryAnswer::NOT_THE_API:
                DescribeAnswerFault(read, server.name, status, detail, error, errorSize);
                break;
        }
    }
    CloseQueryFetch(&fetch);
    return result;
}

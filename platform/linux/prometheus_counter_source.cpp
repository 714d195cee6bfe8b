// SPDX-License-Identifier: MIT
#include "platform/linux/prometheus_counter_source.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/curl_library.h"
#include "platform/linux/http_fetch.h"
#include "platform/linux/node_metrics.h"
#include "platform/linux/prometheus_counter_history.h"
#include "platform/linux/server_url.h"
#include "platform/prometheus_address.h"

namespace {

// The functions returning USHORT here give 0 for success and this for failure; the reason travels
// separately, as text.
constexpr USHORT LIVE_FAILED = 1;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int64_t NANOSECONDS_PER_MILLISECOND = 1000000;

// One slot of the table. A slot with open false is free, and its other members mean nothing until
// OpenPrometheusCounters fills them. The members fall in two groups: those FetchLive works on
// without the lock, and error and missing, which are written and read under it.
struct PrometheusSource {
    bool open = false;
    HttpFetch fetch;
    // The server's host:port, for messages; the instance label, the source's name.
    char server[SERVER_NAME_SIZE] = "";
    char instance[COUNTER_SOURCE_NAME_SIZE] = "";
    std::vector<std::string> instances;
    NodeMetric metrics[MAX_COUNTERS]{};
    ULONG count = 0;
    LiveScrapes live{};
    // Room for the newest scrapes of an answer, oldest first. The answer is read into it afresh at
    // each query, and nothing carries over from it except through live.
    COUNTERSAMPLE scrapes[LIVE_SCRAPES]{};
    // The query's form, its room kept from one read to the next.
    std::string form;
    // Which counters the last read found missing (none, after a failed one), and why it failed
    // as a whole; empty after a good read. The reads' own state above is the reader's alone.
    bool missing[MAX_COUNTERS]{};
    char error[768] = "";
    // The advice for a vmstat counter the node does not serve.
    char fields[NODE_FIELDS_SIZE] = "";
};

// The lock guards which sources are open and what their reads left for the questions that
// follow; a source's fetches are its one reader's.
struct PrometheusSources {
    std::mutex lock;
    PrometheusSource sources[MAX_PROMETHEUS_SOURCES];
};

PrometheusSources prometheusSources;

// The caller must hold the lock. A slot out of range and one not open both give null, so callers
// need a single check.
PrometheusSource* OpenSource(ULONG slot) {
    if (slot >= MAX_PROMETHEUS_SOURCES || !prometheusSources.sources[slot].open) {
        return nullptr;
    }
    return &prometheusSources.sources[slot];
}

USHORT Refuse(char* reason, ULONG size, const char* why) {
    std::snprintf(reason, size, "%s", why);
    return LIVE_FAILED;
}

// A scrape at a time the arithmetic holds, with a counter in it.
bool AnyCounter(const COUNTERSAMPLE& scrape, ULONG count) {
    // The bounds keep a later multiplication of utcMs by a million, to nanoseconds, within 64
    // bits.
    if (scrape.utcMs < 0 || scrape.utcMs > LIVE_LATEST_UTC_MS) {
        return false;
    }
    for (ULONG i = 0; i < count; ++i) {
        if (scrape.counters[i].state == COUNTER_PRESENT) {
            return true;
        }
    }
    return false;
}

// A source scraped rarely is given longer before it counts as stale, in proportion to its measured
// spacing, while a fast one still gets the least time.
int64_t StaleAfterNs(const LiveScrapes& live) {
    return std::max(LIVE_STALE_LEAST_NS, LIVE_STALE_SPACINGS * live.spacingNs);
}

// The closest two scrapes with counters stand apart, among the answer's newest.
int64_t ShortestSpacingNs(const COUNTERSAMPLE* scrapes, ULONG filled, ULONG count,
                          int64_t spacingNs) {
    // Zero means that no pair has been found yet. Scrapes at 0, 15 and 45 s are walked from the
    // newest: 30 s apart first, then 15 s, so 15 s is the result before clamping. With fewer than
    // two usable scrapes the caller's spacing comes back unchanged.
    int64_t shortest = 0;
    const COUNTERSAMPLE* later = nullptr;
    for (ULONG t = filled; t-- > 0;) {
        if (!AnyCounter(scrapes[t], count)) {
            continue;
        }
        // Two entries of equal time would give a spacing of zero, which is also the mark for none
        // found, so they are not measured.
        if (later != nullptr && later->utcMs > scrapes[t].utcMs) {
            const int64_t apart = (later->utcMs - scrapes[t].utcMs) * NANOSECONDS_PER_MILLISECOND;
            shortest = shortest == 0 ? apart : std::min(shortest, apart);
        }
        later = &scrapes[t];
    }
    return shortest == 0 ? spacingNs
                         : std::clamp(shortest, LIVE_SHORTEST_SPACING_NS, LIVE_LONGEST_SPACING_NS);
}

// One query and its reading, outside the lock: the connection and the buffers are the source's
// one reader's, and the names and metrics stay as they are while the source is open. An empty
// error is a good read.
void FetchLive(PrometheusSource* source, COUNTERREAD* read, char* error, ULONG size) {
    LiveScrapes& live = source->live;
    // Until a new scrape can be expected the last read is handed out again without asking the
    // server. Its time is unchanged too, so a caller can tell that nothing advanced.
    if (!LiveQueryDue(live, MonotonicNs())) {
        *read = live.given;
        return;
    }
    const ULONG seconds = LiveWindowSeconds(live, MonotonicNs());
    QueryForm(source->fetch.curl,
              HistorySelector(source->metrics, source->count, source->instances, seconds), 0,
              &source->form);
    char why[CURL_ERROR_SIZE + 64];
    long status = 0;
    if (!RunHttpFetch(&source->fetch, source->form.c_str(), &status, why, sizeof why)) {
        std::snprintf(error, size, "The Prometheus server %s %s.", source->server, why);
        return;
    }
    char detail[256];
    ULONG filled = 0;
    const std::string_view body(source->fetch.body.data(), source->fetch.body.size());
    const HistoryAnswer answer =
        ReadHistoryAnswer(body, source->metrics, source->count, source->instances, WallClockMs(),
                          source->scrapes, LIVE_SCRAPES, &filled, detail, sizeof detail);
    // NO_SAMPLES is not a fault at this point: it goes on as zero scrapes, and TakeLiveScrapes
    // decides whether the last read still stands or the source has gone stale.
    if (answer != HistoryAnswer::SAMPLES && answer != HistoryAnswer::NO_SAMPLES) {
        DescribeAnswerFault(answer, source->server, status, detail, error, size);
        return;
    }
    // Tells a source that never had a scrape from one that lost its scrapes, as the two need
    // different advice.
    const bool before = live.haveScrape;
    if (TakeLiveScrapes(&live, source->scrapes, answer == HistoryAnswer::SAMPLES ? filled : 0,
                        source->count, source->fetch.answeredNs, read) != LiveTake::STALE) {
        return;
    }
    if (!before) {
        std::snprintf(error, size,
                      "The Prometheus server %s holds no samples of the instance \"%s\" from the "
                      "last %u s: it does not scrape it so.",
                      source->server, source->instance, seconds);
    } else {
        // A STALE take changes nothing in live, so seenNs still holds when the last new scrape was
        // answered. The division drops the fraction: 95.7 s is told as 95.
        std::snprintf(error, size,
                      "The Prometheus server %s has held no new scrape of the instance \"%s\" for "
                      "%lld s: it no longer scrapes it, or the node does not answer it.",
                      source->server, source->instance,
                      static_cast<long long>((source->fetch.answeredNs - live.seenNs) /
                                             NANOSECONDS_PER_SECOND));
    }
}

USHORT OpenPrometheusCounters(const char* address, const CounterDescription* descriptions,
                              ULONG count, ULONG* slot, char* reason, ULONG size) {
    // Checked first, because the metrics below and the source's own arrays hold MAX_COUNTERS
    // entries.
    if (count > MAX_COUNTERS) {
        return Refuse(reason, size,
                      "An instance's source is asked for more counters than it holds.");
    }
    char url[PROMETHEUS_URL_SIZE];
    char instance[COUNTER_SOURCE_NAME_SIZE];
    if (ParsePrometheusAddress(address, url, instance, reason, size) != 0) {
        return LIVE_FAILED;
    }
    ServerUrl server;
    char why[160];
    if (!ParseServerUrl(url, &server, why, sizeof why)) {
        std::snprintf(reason, size, "The Prometheus server's address %s.", why);
        return LIVE_FAILED;
    }
    // The metrics are worked out in a local array before the lock is taken, so a counter no node
    // serves is refused without touching any slot.
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < count; ++i) {
        if (!NodeMetricOf(descriptions[i], &metrics[i])) {
            std::snprintf(reason, size, "No node serves a counter named \"%.60s\".",
                          descriptions[i].name != nullptr ? descriptions[i].name : "");
            return LIVE_FAILED;
        }
    }
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    // The first free slot is taken, and its index is what the caller passes to the other
    // functions. The lock is held until the slot is filled, so two opens cannot take the same one.
    for (ULONG s = 0; s < MAX_PROMETHEUS_SOURCES; ++s) {
        PrometheusSource& source = prometheusSources.sources[s];
        if (source.open) {
            continue;
        }
        const HttpFetchLimits limits{LIVE_TIMEOUT_MS, LIVE_CONNECT_TIMEOUT_MS, LIVE_MAX_BODY};
        char failure[256];
        if (!OpenQueryFetch(&source.fetch, server, limits, failure, sizeof failure)) {
            return Refuse(reason, size, failure);
        }
        // Set only once the fetch is ready, so that a failed OpenQueryFetch leaves the slot free
        // for the next open.
        source.open = true;
        std::snprintf(source.server, sizeof source.server, "%s", server.name);
        std::snprintf(source.instance, sizeof source.instance, "%s", instance);
        source.instances = {std::string(instance)};
        source.count = count;
        std::copy(metrics, metrics + count, source.metrics);
        source.live = LiveScrapes{};
        source.error[0] = '\0';
        NodeVmstatFields(descriptions, count, source.fields, sizeof source.fields);
        *slot = s;
        std::snprintf(reason, size, "%s", "");
        return 0;
    }
    return Refuse(reason, size, "Too many instances are watched at once.");
}

// The lock is held to find the source and again to store the outcome, but not during the query, so
// questions about other sources need not wait for the network. The slot must therefore not be
// closed while its read is under way. On failure read is left as it was.
USHORT ReadPrometheusCounters(ULONG slot, COUNTERREAD* read) {
    PrometheusSource* source = nullptr;
    {
        const std::lock_guard<std::mutex> hold(prometheusSources.lock);
        source = OpenSource(slot);
    }
    if (source == nullptr) {
        return LIVE_FAILED;
    }
    COUNTERREAD taken{};
    // As large as the source's own buffer, so the copy under the lock cuts nothing.
    char error[sizeof source->error] = "";
    FetchLive(source, &taken, error, sizeof error);
    // The reasons may be asked for from another thread than the one reading.
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    std::snprintf(source->error, sizeof source->error, "%s", error);
    const bool failed = error[0] != '\0';
    // A failed read clears these flags: it says nothing about single counters, and its reason is
    // in error instead.
    for (ULONG i = 0; i < source->count; ++i) {
        source->missing[i] = !failed && taken.counters[i].state == COUNTER_MISSING;
    }
    if (failed) {
        return LIVE_FAILED;
    }
    *read = taken;
    return 0;
}

void QueryPrometheusCounterError(ULONG slot, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    const PrometheusSource* source = OpenSource(slot);
    std::snprintf(text, size, "%s", source == nullptr ? "" : source->error);
}

// The text is empty unless the last read succeeded and found this counter missing. A closed slot
// or an index past the count gives the same empty text.
void QueryPrometheusCounterMissing(ULONG slot, ULONG index, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    const PrometheusSource* source = OpenSource(slot);
    if (source == nullptr || index >= source->count || !source->missing[index]) {
        std::snprintf(text, size, "%s", "");
        return;
    }
    DescribeNodeMissing(source->metrics[index], NodeCounterFound{NodeMissing::NOT_SERVED, 0},
                        source->instance, source->fields, text, size);
}

void QueryPrometheusCounterSourceName(ULONG slot, char* text, ULONG size) {
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    const PrometheusSource* source = OpenSource(slot);
    std::snprintf(text, size, "%s", source == nullptr ? "" : source->instance);
}

// This source has no page size to give, so it reports failure with zero bytes for any slot.
USHORT QueryPrometheusCounterPageSize(ULONG, ULONG* bytes) {
    *bytes = 0;
    return LIVE_FAILED;
}

// Assigning a fresh source frees the slot and also clears live, missing and error, so the next
// instance opened there inherits nothing. Closing a slot that is not open fails and changes
// nothing.
USHORT ClosePrometheusCounters(ULONG slot) {
    const std::lock_guard<std::mutex> hold(prometheusSources.lock);
    PrometheusSource* source = OpenSource(slot);
    if (source == nullptr) {
        return LIVE_FAILED;
    }
    CloseHttpFetch(&source->fetch);
    *source = PrometheusSource();
    return 0;
}

}  // namespace

// The entries are matched to the members of CounterSource by position, so their order must follow
// its declaration.
const CounterSource PrometheusCounterSource = {
    OpenPrometheusCounters,        ReadPrometheusCounters,           QueryPrometheusCounterError,
    QueryPrometheusCounterMissing, QueryPrometheusCounterSourceName, QueryPrometheusCounterPageSize,
    ClosePrometheusCounters,
};

// The lock is taken by each close in turn and must not be held here, as a std::mutex cannot be
// locked twice by one thread. Failures from slots already closed are ignored.
void ResetPrometheusCounters() {
    for (ULONG slot = 0; slot < MAX_PROMETHEUS_SOURCES; ++slot) {
        ClosePrometheusCounters(slot);
    }
}

// A query is due one second before the next scrape is expected: with a spacing of 15 s, from 14 s
// after the last new one was seen. Before the first scrape it is always due.
bool LiveQueryDue(const LiveScrapes& live, int64_t nowNs) {
    return !live.haveScrape || nowNs - live.seenNs + NANOSECONDS_PER_SECOND >= live.spacingNs;
}

ULONG LiveWindowSeconds(const LiveScrapes& live, int64_t nowNs) {
    if (!live.haveScrape) {
        return LIVE_FIRST_SECONDS;
    }
    const int64_t since = std::max<int64_t>(nowNs - live.seenNs, 0);
    // The window reaches one spacing and two seconds further back than the last new scrape was
    // seen, so an older scrape can be in the answer to measure the spacing against. With 20.3 s
    // since then and a spacing of 15 s the reach is 37.3 s, rounded up to 38.
    const int64_t reach = since + live.spacingNs + 2 * NANOSECONDS_PER_SECOND;
    return ULONG(std::min<int64_t>((reach + NANOSECONDS_PER_SECOND - 1) / NANOSECONDS_PER_SECOND,
                                   LIVE_LONGEST_SECONDS));
}

// Takes the newest scrape later than the last one taken. The scrapes must be in rising order of
// time. STALE leaves both live and read untouched; the other two results fill read.
LiveTake TakeLiveScrapes(LiveScrapes* live, const COUNTERSAMPLE* scrapes, ULONG filled, ULONG count,
                         int64_t nowNs, COUNTERREAD* read) {
    const COUNTERSAMPLE* newest = nullptr;
    for (ULONG t = filled; t-- > 0;) {
        // From here on the entries are as old as the scrape already taken, or older, so the search
        // ends. An entry without counters is passed over instead, for an earlier one may still be
        // new.
        if (live->haveScrape && scrapes[t].utcMs <= live->scrapeUtcMs) {
            break;
        }
        if (AnyCounter(scrapes[t], count)) {
            newest = &scrapes[t];
            break;
        }
    }
    if (newest == nullptr) {
        // Without a new scrape the last read stands until the stale time has passed since one was
        // seen.
        if (!live->haveScrape || nowNs - live->seenNs > StaleAfterNs(*live)) {
            return LiveTake::STALE;
        }
        *read = live->given;
        return LiveTake::SAME_SCRAPE;
    }
    // The offset between scrape time and the monotonic clock is fixed at the first scrape, so
    // later reads lie exactly as far apart as the scrapes, however late the answers come. A first
    // scrape at 1 s, answered at monotonic 5 s, gives an offset of 4 s; one at 16 s is then dated
    // 20 s even if it is answered at 22 s. The shortest spacing is assumed until two scrapes can
    // be measured.
    if (!live->haveScrape) {
        live->offsetNs = nowNs - newest->utcMs * NANOSECONDS_PER_MILLISECOND;
        live->spacingNs = LIVE_SHORTEST_SPACING_NS;
    }
    // Measured over the whole answer, including scrapes taken earlier, since one new scrape alone
    // has no neighbour to measure from.
    live->spacingNs = ShortestSpacingNs(scrapes, filled, count, live->spacingNs);
    live->given = COUNTERREAD{};
    live->given.monotonicNs = live->offsetNs + newest->utcMs * NANOSECONDS_PER_MILLISECOND;
    for (ULONG i = 0; i < count && i < MAX_COUNTERS; ++i) {
        live->given.counters[i] = newest->counters[i];
    }
    live->scrapeUtcMs = newest->utcMs;
    live->seenNs = nowNs;
    live->haveScrape = true;
    *read = live->given;
    return LiveTake::NEW_SCRAPE;
}

// SPDX-License-Identifier: MIT
#include "platform/linux/prometheus_history.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/linux/curl_library.h"
#include "platform/linux/http_fetch.h"
#include "platform/linux/server_url.h"

namespace {

using nlohmann::json;

// What the exported functions return for each failure; the caller learns the cause from the error
// text.
constexpr USHORT HISTORY_FAILED = 1;

// The pointer leads into the parsed answer, so a Series is usable only while that json object
// lives. A null pointer means the server returned no such series, which differs from a series
// without samples.
struct Series {
    const json* values = nullptr;
    size_t samples = 0;
};

// The series with the most samples for each exact metric, and one for each stand-in name.
struct ChosenSeries {
    // Indexed like the metrics array.
    Series exact[MAX_COUNTERS];
    // Parallel to standInNames: the series at an index belongs to the name at the same index, so
    // both must grow together.
    std::vector<Series> standIns;
    std::vector<std::string> standInNames;
};

// Accepts whatever follows a prefix, to match the ".*" that HistorySelector appends.
bool IsStandInName(std::string_view name) {
    for (const std::string_view prefix : NODE_STAND_IN_PREFIXES) {
        if (name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

void Keep(Series* kept, const json& values) {
    // Of series with 10, 12 and 12 samples the second is kept, as a tie does not replace. The null
    // test lets even an empty series be kept, so that the metric counts as one the server has.
    if (values.size() > kept->samples || kept->values == nullptr) {
        *kept = Series{&values, values.size()};
    }
}

// An entry of an unexpected shape is passed over and the rest are still used. Several series can
// carry one name with different labels; Keep settles on one of them, so their samples are never
// mixed.
void ChooseSeries(const json& result, const NodeMetric* metrics, ULONG count,
                  ChosenSeries* chosen) {
    for (const json& series : result) {
        if (!series.is_object() || !series.contains("metric") || !series.contains("values")) {
            continue;
        }
        const json& labels = series["metric"];
        const json& values = series["values"];
        if (!labels.is_object() || !values.is_array() || !labels.contains("__name__") ||
            !labels["__name__"].is_string()) {
            continue;
        }
        const std::string& name = labels["__name__"].get_ref<const std::string&>();
        // Runs on after a match, because a metric asked for twice needs its series in both slots.
        for (ULONG i = 0; i < count; ++i) {
            if (name == metrics[i].metric) {
                Keep(&chosen->exact[i], values);
            }
        }
        if (IsStandInName(name)) {
            const auto known =
                std::find(chosen->standInNames.begin(), chosen->standInNames.end(), name);
            if (known == chosen->standInNames.end()) {
                chosen->standInNames.push_back(name);
                chosen->standIns.push_back(Series{});
                Keep(&chosen->standIns.back(), values);
            } else {
                Keep(&chosen->standIns[size_t(known - chosen->standInNames.begin())], values);
            }
        }
    }
}

// A sample is [seconds since 1970 as a number, the value as a string].
bool SampleTime(const json& sample, int64_t* utcMs) {
    // Success also assures SampleValue that sample[1] exists. The time is rounded, not cut, since
    // a fraction such as 1700000000.123 has no exact double; it becomes 1700000000123 ms, and
    // equal times of different series compare equal.
    if (!sample.is_array() || sample.size() != 2 || !sample[0].is_number()) {
        return false;
    }
    *utcMs = std::llround(sample[0].get<double>() * 1000);
    return true;
}

// NaN for a value that is not a number, which no count is either.
double SampleValue(const json& sample) {
    // Call only after SampleTime has accepted the sample, as the size is not checked again.
    if (!sample[1].is_string()) {
        return std::nan("");
    }
    const std::string& text = sample[1].get_ref<const std::string&>();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole string has to be used up: "12x" parses as 12 but stops early, so it gives NaN,
    // which NodeCounterValue later refuses.
    return error == std::errc() && end == text.data() + text.size() ? value : std::nan("");
}

void AddTimes(const Series& series, std::vector<int64_t>* times) {
    if (series.values == nullptr) {
        return;
    }
    for (const json& sample : *series.values) {
        int64_t utcMs = 0;
        if (SampleTime(sample, &utcMs)) {
            times->push_back(utcMs);
        }
    }
}

// Calls visit(index, value) for each sample of series at one of times.
template <typename Visit>
void ForEachKeptSample(const Series& series, const std::vector<int64_t>& times, Visit visit) {
    // The series must have values, and times must be sorted for the binary search. Samples whose
    // time was dropped to fit the capacity are not found and are skipped.
    for (const json& sample : *series.values) {
        int64_t utcMs = 0;
        if (!SampleTime(sample, &utcMs)) {
            continue;
        }
        const auto at = std::lower_bound(times.begin(), times.end(), utcMs);
        if (at != times.end() && *at == utcMs) {
            visit(size_t(at - times.begin()), SampleValue(sample));
        }
    }
}

bool ParseHistoryServer(const char* text, ServerUrl* server, char* error, ULONG size) {
    char why[160];
    if (!ParseServerUrl(text, server, why, sizeof why)) {
        // The reason from ParseServerUrl completes the sentence begun here.
        std::snprintf(error, size, "The Prometheus server's address %s.", why);
        return false;
    }
    return true;
}

// Copies at most 200 bytes of a server's message for use inside a one-line sentence.
void Blank(const std::string& text, char* detail, ULONG size) {
    std::snprintf(detail, size, "%.200s", text.c_str());
    for (char* c = detail; *c != '\0'; ++c) {
        // Without the cast, bytes of UTF-8 characters would be negative where char is signed, and
        // would be blanked as control characters.
        if (static_cast<unsigned char>(*c) < ' ' || *c == '\x7f') {
            *c = ' ';
        }
    }
}

}  // namespace

// For the metric node_vmstat_oom_kill, the instance web:9100 and 60 seconds the result is
// {__name__=~"node_vmstat_oom_kill",instance="web:9100"}[60s]. The range in brackets makes the
// server return its stored samples over that span, not one value per series.
std::string HistorySelector(const NodeMetric* metrics, ULONG count, std::string_view instance,
                            ULONG seconds) {
    std::string selector = "{__name__=~\"";
    bool standIn = false;
    for (ULONG i = 0; i < count; ++i) {
        if (i > 0) {
            selector += '|';
        }
        selector += metrics[i].metric;
        standIn = standIn || metrics[i].standIn;
    }
    if (standIn) {
        for (const std::string_view prefix : NODE_STAND_IN_PREFIXES) {
            selector += '|';
            selector += prefix;
            selector += ".*";
        }
    }
    selector += "\",instance=\"";
    for (const char c : instance) {
        // A quote left as it is would end the label's string early, and a backslash would change
        // the character after it: a"b is sent as a\"b.
        if (c == '\\' || c == '"') {
            selector += '\\';
        }
        selector += c;
    }
    selector += "\"}[";
    selector += std::to_string(seconds);
    selector += "s]";
    return selector;
}

// Checks the answer's shape, picks the series, gathers the times they cover, and then fills one
// row of samples for each time, oldest first. *filled stays 0 unless the result is SAMPLES, and
// detail gets text only for REFUSED.
HistoryAnswer ReadHistoryAnswer(std::string_view text, const NodeMetric* metrics, ULONG count,
                                COUNTERSAMPLE* samples, ULONG capacity, ULONG* filled, char* detail,
                                ULONG size) {
    *filled = 0;
    std::snprintf(detail, size, "%s", "");
    // With the last argument false a malformed text gives a discarded value and no exception.
    const json answer = json::parse(text, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || !answer.contains("status")) {
        return HistoryAnswer::NOT_THE_API;
    }
    // Prometheus explains a refused query in the error field; an answer without one is taken as
    // coming from something else.
    if (answer["status"] != "success") {
        if (!answer.contains("error") || !answer["error"].is_string()) {
            return HistoryAnswer::NOT_THE_API;
        }
        Blank(answer["error"].get<std::string>(), detail, size);
        return HistoryAnswer::REFUSED;
    }
    // Each test guards the one after it, so no member is looked up in a value that is not an
    // object. Only a matrix holds lists of samples; the other result types are not what the range
    // selector asks for.
    if (!answer.contains("data") || !answer["data"].is_object() ||
        !answer["data"].contains("result") || !answer["data"]["result"].is_array() ||
        answer["data"].value("resultType", "") != "matrix") {
        return HistoryAnswer::NOT_THE_API;
    }
    ChosenSeries chosen;
    ChooseSeries(answer["data"]["result"], metrics, count, &chosen);

    // Stand-ins count only for a pgsteal_file whose own series the server lacks.
    std::vector<ULONG> standingIn;
    // The times of all series in use, as metrics need not have been sampled at the same moments; a
    // counter without a sample at some time stays missing in that row.
    std::vector<int64_t> times;
    for (ULONG i = 0; i < count; ++i) {
        AddTimes(chosen.exact[i], &times);
        if (chosen.exact[i].values == nullptr && metrics[i].standIn && !chosen.standIns.empty()) {
            standingIn.push_back(i);
        }
    }
    if (!standingIn.empty()) {
        for (const Series& series : chosen.standIns) {
            AddTimes(series, &times);
        }
    }
    // The order is needed by unique, which drops only neighbouring duplicates, and by the binary
    // search in ForEachKeptSample.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (times.empty()) {
        return HistoryAnswer::NO_SAMPLES;
    }
    // The newest times are kept: of 5 times with a capacity of 3 the first 2 go.
    if (times.size() > capacity) {
        times.erase(times.begin(), times.end() - capacity);
    }

    for (size_t t = 0; t < times.size(); ++t) {
        samples[t] = COUNTERSAMPLE{};
        samples[t].utcMs = times[t];
        // Covers the slots beyond count too, so that no row carries an unset counter.
        for (ULONG i = 0; i < MAX_COUNTERS; ++i) {
            samples[t].counters[i] = COUNTERVALUE{0, COUNTER_MISSING, 0};
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        if (chosen.exact[i].values == nullptr) {
            continue;
        }
        ForEachKeptSample(chosen.exact[i], times, [&](size_t t, double value) {
            COUNTERVALUE& counter = samples[t].counters[i];
            // A refused value leaves the counter missing in this row, and the row itself stays.
            if (NodeCounterValue(value, metrics[i].seconds, &counter.value)) {
                counter.state = COUNTER_PRESENT;
            }
        });
    }
    if (!standingIn.empty()) {
        // A time counts only where every stand-in series has a sample: a sum short of one is
        // no value of the counter.
        std::vector<double> sums(times.size(), 0);
        std::vector<size_t> found(times.size(), 0);
        for (const Series& series : chosen.standIns) {
            // A sample that is no number still adds to found, but it makes the sum NaN, which
            // NodeCounterValue refuses below.
            ForEachKeptSample(series, times, [&](size_t t, double value) {
                sums[t] += value;
                ++found[t];
            });
        }
        for (const ULONG i : standingIn) {
            for (size_t t = 0; t < times.size(); ++t) {
                COUNTERVALUE& counter = samples[t].counters[i];
                if (found[t] == chosen.standIns.size() &&
                    NodeCounterValue(sums[t], metrics[i].seconds, &counter.value)) {
                    counter.state = COUNTER_PRESENT;
                    counter.origin = 1;
                }
            }
        }
    }
    *filled = ULONG(times.size());
    return HistoryAnswer::SAMPLES;
}

// Everything that can be checked without the server is checked first, then one request is sent and
// its answer is read into samples. Returns 0 with an empty error only when there is at least one
// sample; otherwise error holds a sentence and *filled is 0.
USHORT DosQueryCounterHistory(const COUNTERHISTORYQUERY* query, COUNTERSAMPLE* samples,
                              ULONG capacity, ULONG* filled, char* error, ULONG errorSize) {
    *filled = 0;
    ServerUrl server;
    if (!ParseHistoryServer(query->server, &server, error, errorSize)) {
        return HISTORY_FAILED;
    }
    // A string_view may not be built from a null pointer, so a missing instance is turned into an
    // empty one and refused below.
    const std::string_view instance = query->instance == nullptr ? "" : query->instance;
    if (instance.empty() || instance.size() >= SERVER_NAME_SIZE) {
        std::snprintf(error, errorSize, "No node is named to read from the Prometheus server %s.",
                      server.name);
        return HISTORY_FAILED;
    }
    // Has to come before the loop that fills metrics, which has room for MAX_COUNTERS.
    if (query->count > MAX_COUNTERS) {
        std::snprintf(error, errorSize, "%s",
                      "A history is asked for more counters than it holds.");
        return HISTORY_FAILED;
    }
    NodeMetric metrics[MAX_COUNTERS];
    for (ULONG i = 0; i < query->count; ++i) {
        if (!MapNodeCounter(query->names[i], &metrics[i])) {
            std::snprintf(error, errorSize, "No node serves a counter named \"%.60s\".",
                          query->names[i]);
            return HISTORY_FAILED;
        }
    }

    HttpFetch fetch;
    std::string path = server.path;
    // Avoids a double slash: a server path of "/prom/" leads to "/prom/api/v1/query", and "/"
    // alone to "/api/v1/query".
    while (path.ends_with('/')) {
        path.pop_back();
    }
    const HttpFetchLimits limits{HISTORY_TIMEOUT_MS, HISTORY_CONNECT_TIMEOUT_MS, HISTORY_MAX_BODY};
    if (!OpenHttpFetch(&fetch, server, path + "/api/v1/query", "application/json", limits)) {
        CloseHttpFetch(&fetch);
        const char* failure = CurlLoadFailure();
        std::snprintf(error, errorSize, "Prometheus cannot be asked: %s.",
                      failure != nullptr ? failure : "libcurl has no handle");
        return HISTORY_FAILED;
    }
    const std::string selector = HistorySelector(metrics, query->count, instance, query->seconds);
    // The selector holds braces, quotes and equals signs, and the instance may hold '&' or '+',
    // which have a meaning of their own in a form body. If escaping fails the query is sent empty.
    char* escaped = curl_easy_escape(fetch.curl, selector.c_str(), int(selector.size()));
    std::string form = std::string("query=") + (escaped != nullptr ? escaped : "");
    curl_free(escaped);
    // Without a time Prometheus evaluates the query at its own present moment. An end of
    // 1700000000005 ms is sent as 1700000000.005; the padding to three digits keeps the 5 ms from
    // reading as .5.
    if (query->endUtcMs > 0) {
        char time[48];
        std::snprintf(time, sizeof time, "&time=%lld.%03lld",
                      static_cast<long long>(query->endUtcMs / 1000),
                      static_cast<long long>(query->endUtcMs % 1000));
        form += time;
    }
    long status = 0;
    char why[CURL_ERROR_SIZE + 64];
    const bool answered = RunHttpFetch(&fetch, form.c_str(), &status, why, sizeof why);
    USHORT result = HISTORY_FAILED;
    if (!answered) {
        std::snprintf(error, errorSize, "The Prometheus server %s %s.", server.name, why);
    } else {
        char detail[256];
        // Only a view of the fetch's buffer, so the answer has to be read before CloseHttpFetch.
        const std::string_view body(fetch.body.data(), fetch.body.size());
        // The body is read whatever the HTTP status, because Prometheus sends the reason for a
        // refusal as JSON along with an error status.
        switch (ReadHistoryAnswer(body, metrics, query->count, samples, capacity, filled, detail,
                                  sizeof detail)) {
            case HistoryAnswer::SAMPLES:
                std::snprintf(error, errorSize, "%s", "");
                result = 0;
                break;
            case HistoryAnswer::NO_SAMPLES:
                std::snprintf(error, errorSize,
                              "The Prometheus server %s holds no samples of the node %.*s from "
                              "the last %u s: it does not scrape it as instance \"%.*s\".",
                              server.name, int(instance.size()), instance.data(), query->seconds,
                              int(instance.size()), instance.data());
                break;
            case HistoryAnswer::REFUSED:
                std::snprintf(error, errorSize, "The Prometheus server %s refused the query: %s.",
                              server.name, detail);
                break;
            case HistoryAnswer::NOT_THE_API:
                // The status matters only once the body has proved not to be the API's, for
                // instance a proxy's error page.
                if (status != 200) {
                    std::snprintf(error, errorSize,
                                  "The Prometheus server %s answered with HTTP status %ld instead "
                                  "of the samples.",
                                  server.name, status);
                } else {
                    std::snprintf(error, errorSize,
                                  "The Prometheus server %s does not answer as Prometheus' query "
                                  "API does.",
                                  server.name);
                }
                break;
        }
    }
    CloseHttpFetch(&fetch);
    return result;
}

// Uses the same parse as DosQueryCounterHistory, so an address accepted here is not turned down
// there for its form. It sends no query, so success does not mean that a Prometheus server answers
// at the address.
USHORT DosCheckHistoryServer(const char* server, char* reason, ULONG size) {
    ServerUrl url;
    if (!ParseHistoryServer(server, &url, reason, size)) {
        return HISTORY_FAILED;
    }
    std::snprintf(reason, size, "%s", "");
    return 0;
}

// SPDX-License-Identifier: MIT
// The history reader against the real Prometheus, scraping the real node_exporter and a fake
// exporter every second: raw samples that are the exporters' own values, a counter missing
// where its series is, the node found under the name Debian's stock configuration scrapes it by
// or under the instance given, a server that is down, an instance it does not know and a query
// it refuses; and the server given as the node, named as what it is. And an instance read live
// through the server: its values as served, at the scrapes' own spacing, until it is no longer
// scraped and the server stops. Every server runs on 127.0.0.1 and ends with its test.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel_counters.h"
#include "platform/counter_source.h"
#include "platform/counters.h"
#include "platform/linux/node_counter_source.h"
#include "platform/linux/prometheus_counter_source.h"
#include "platform/prometheus_address.h"
#include "series/series_catalogue.h"
#include "server_fixture.h"

namespace {

const CounterDescription DESCRIPTIONS[] = {
    MeasuredDescriptions[SERIES_PSWPOUT], MeasuredDescriptions[SERIES_PSWPIN],
    MeasuredDescriptions[SERIES_PGSTEAL_FILE], MeasuredDescriptions[SERIES_MEMORY_SOME],
    MeasuredDescriptions[SERIES_MEMORY_FULL]};
constexpr ULONG COUNT = 5;
constexpr ULONG CAPACITY = 64;
// Prometheus takes its first targets about 5 s after it starts, then scrapes each second.
constexpr int SAMPLES_WAIT_MS = 20000;

struct History {
    USHORT result = 1;
    std::vector<COUNTERSAMPLE> samples;
    std::string error;
};

// The history of the node watched as instance, with label as the instance given, "" for none.
History QueryHistory(const std::string& server, const std::string& instance, ULONG seconds,
                     const std::string& label = "") {
    History history;
    history.samples.resize(CAPACITY);
    const COUNTERHISTORYQUERY query{
        server.c_str(), instance.c_str(), label.c_str(), DESCRIPTIONS, COUNT, seconds, 0};
    ULONG filled = 0;
    char error[512] = "";
    history.result =
        ReadCounterHistory(&query, history.samples.data(), CAPACITY, &filled, error, sizeof error);
    history.samples.resize(filled);
    history.error = error;
    return history;
}

class PrometheusHistoryTest : public ServerTest {
  protected:
    // Prometheus scraping every target each second, keeping its samples in the test's folder;
    // each target written as host:port, as its instance label then is.
    int StartPrometheus(const std::vector<int>& targets, const std::string& host = "127.0.0.1") {
        std::ofstream config(folder + "/prometheus.yml");
        config << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\nscrape_configs:\n";
        for (const int target : targets) {
            config << "  - job_name: node" << target << "\n    static_configs:\n"
                   << "      - targets: ['" << host << ":" << target << "']\n";
        }
        config.close();
        const std::string storage = folder + "/storage";
        return StartOnFreePort(
            [&](int port) {
                return std::vector<std::string>{
                    CORVANE_PROMETHEUS, "--config.file=" + folder + "/prometheus.yml",
                    "--storage.tsdb.path=" + storage,
                    "--web.listen-address=127.0.0.1:" + std::to_string(port), "--log.level=warn"};
            },
            "prometheus.log", 10000);
    }

    // Asks again until done(history) or the wait is over; the last history.
    History QueryUntil(const std::string& server, const std::string& instance,
                       const std::function<bool(const History&)>& done,
                       const std::string& label = "") {
        const auto start = std::chrono::steady_clock::now();
        History history;
        while (std::chrono::steady_clock::now() - start <
               std::chrono::milliseconds(SAMPLES_WAIT_MS)) {
            history = QueryHistory(server, instance, 60, label);
            if (done(history)) {
                break;
            }
            poll(nullptr, 0, 100);
        }
        return history;
    }
};

std::string Url(int port) {
    return "http://127.0.0.1:" + std::to_string(port);
}
std::string Instance(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

// Each scrape's raw values are the exporter's: between this kernel's counters before the
// servers started and after the last scrape, never falling, one second apart, in UTC.
TEST_F(PrometheusHistoryTest, RawSamplesAreTheRealExportersValues) {
    const std::map<std::string, uint64_t> before = KernelCounters();
    const int64_t startedUtcMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    const int exporter = StartMonitorExporter();
    ASSERT_NE(exporter, 0);
    const int prometheus = StartPrometheus({exporter});
    ASSERT_NE(prometheus, 0);
    const History history = QueryUntil(Url(prometheus), Instance(exporter),
                                       [](const History& h) { return h.samples.size() >= 3; });
    const std::map<std::string, uint64_t> after = KernelCounters();
    const int64_t nowUtcMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    ASSERT_EQ(history.result, 0) << history.error;
    ASSERT_GE(history.samples.size(), 3u) << history.error;
    for (size_t t = 0; t < history.samples.size(); ++t) {
        SCOPED_TRACE(t);
        const COUNTERSAMPLE& sample = history.samples[t];
        EXPECT_GE(sample.utcMs, startedUtcMs);
        EXPECT_LE(sample.utcMs, nowUtcMs);
        if (t > 0) {
            EXPECT_NEAR(double(sample.utcMs - history.samples[t - 1].utcMs), 1000, 100);
        }
        for (ULONG i = 0; i < COUNT; ++i) {
            SCOPED_TRACE(DESCRIPTIONS[i].name);
            if (!before.contains(DESCRIPTIONS[i].name)) {
                EXPECT_EQ(sample.counters[i].state, COUNTER_MISSING);
                continue;
            }
            ASSERT_EQ(sample.counters[i].state, COUNTER_PRESENT);
            EXPECT_GE(sample.counters[i].value, before.at(DESCRIPTIONS[i].name));
            EXPECT_LE(sample.counters[i].value, after.at(DESCRIPTIONS[i].name));
            if (t > 0) {
                EXPECT_GE(sample.counters[i].value, history.samples[t - 1].counters[i].value);
            }
        }
    }
}

// Values the test serves come back exactly, each at its scrapes: a counter reset is kept as it
// was scraped (no rate), and a counter the exporter stopped serving is missing from then on.
TEST_F(PrometheusHistoryTest, RawSamplesAreTheServedValuesExactly) {
    WriteFileAtomically(folder + "/metrics", "node_vmstat_pswpout 0\n");
    const int fake = StartFakeExporter();
    ASSERT_NE(fake, 0);
    WriteFileAtomically(folder + "/metrics",
                        "node_vmstat_pswpout 1.127422e+06\nnode_vmstat_pgsteal_file 5\n"
                        "node_pressure_memory_stalled_seconds_total 21.452587\n");
    const int prometheus = StartPrometheus({fake});
    ASSERT_NE(prometheus, 0);
    auto holds = [](uint64_t pswpout) {
        return [pswpout](const History& h) {
            return !h.samples.empty() && h.samples.back().counters[0].value == pswpout;
        };
    };
    History history = QueryUntil(Url(prometheus), Instance(fake), holds(1127422));
    ASSERT_EQ(history.result, 0) << history.error;
    WriteFileAtomically(folder + "/metrics", "node_vmstat_pswpout 250\n");
    history = QueryUntil(Url(prometheus), Instance(fake), holds(250));
    ASSERT_EQ(history.result, 0) << history.error;
    ASSERT_EQ(history.samples.back().counters[0].value, 250u);

    bool reset = false;
    for (const COUNTERSAMPLE& sample : history.samples) {
        ASSERT_EQ(sample.counters[0].state, COUNTER_PRESENT);
        EXPECT_EQ(sample.counters[1].state, COUNTER_MISSING) << "pswpin is never served";
        EXPECT_EQ(sample.counters[3].state, COUNTER_MISSING) << "nor is memory_some";
        if (sample.counters[0].value == 1127422) {
            EXPECT_FALSE(reset) << "the values stand in the order they were served";
            ASSERT_EQ(sample.counters[2].state, COUNTER_PRESENT);
            EXPECT_EQ(sample.counters[2].value, 5u);
            ASSERT_EQ(sample.counters[4].state, COUNTER_PRESENT);
            EXPECT_EQ(sample.counters[4].value, 21452587u);
        } else {
            EXPECT_EQ(sample.counters[0].value, 250u);
            reset = true;
            EXPECT_EQ(sample.counters[2].state, COUNTER_MISSING);
            EXPECT_EQ(sample.counters[4].state, COUNTER_MISSING);
        }
    }
}

// Debian's stock /etc/prometheus/prometheus.yml scrapes its node as localhost:9100: the monitor
// watching it as http://127.0.0.1:PORT finds it there, as it does under the instance given. An
// instance given is taken as it is, never looked for.
TEST_F(PrometheusHistoryTest, NodeScrapedAsLocalhostIsFound) {
    const int exporter = StartMonitorExporter();
    ASSERT_NE(exporter, 0);
    const int prometheus = StartPrometheus({exporter}, "localhost");
    ASSERT_NE(prometheus, 0);
    const auto enough = [](const History& h) { return h.samples.size() >= 2; };
    const History history = QueryUntil(Url(prometheus), Instance(exporter), enough);
    ASSERT_EQ(history.result, 0) << history.error;
    ASSERT_GE(history.samples.size(), 2u);
    for (const COUNTERSAMPLE& sample : history.samples) {
        EXPECT_EQ(sample.counters[0].state, COUNTER_PRESENT);
    }

    const std::string localhost = "localhost:" + std::to_string(exporter);
    const History given = QueryHistory(Url(prometheus), Instance(exporter), 60, localhost);
    ASSERT_EQ(given.result, 0) << given.error;
    EXPECT_GE(given.samples.size(), history.samples.size());
    const History other = QueryHistory(Url(prometheus), localhost, 60, Instance(exporter));
    EXPECT_NE(other.result, 0);
    EXPECT_TRUE(other.samples.empty());
    EXPECT_EQ(other.error, "The Prometheus server 127.0.0.1:" + std::to_string(prometheus) +
                               " holds no samples of the node " + localhost +
                               " from the last 60 s: it does not scrape it as instance \"" +
                               Instance(exporter) + "\".");
}

// --node given the server's own URL: its /metrics is the format, but Prometheus' own metrics;
// each counter's reason says so.
TEST_F(PrometheusHistoryTest, PrometheusGivenAsTheNodeIsNamed) {
    const int prometheus = StartPrometheus({});
    ASSERT_NE(prometheus, 0);
    ULONG node = 0;
    char reason[256];
    ASSERT_EQ(NodeCounterSource.open(Url(prometheus).c_str(), DESCRIPTIONS, COUNT, &node, reason,
                                     sizeof reason),
              0)
        << reason;
    COUNTERREAD read{};
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0);
    for (ULONG i = 0; i < COUNT; ++i) {
        SCOPED_TRACE(DESCRIPTIONS[i].name);
        EXPECT_EQ(read.counters[i].state, COUNTER_MISSING);
        char missing[512];
        NodeCounterSource.missing(node, i, missing, sizeof missing);
        EXPECT_NE(std::string(missing).find(Instance(prometheus) + " serves no node_"),
                  std::string::npos)
            << missing;
        EXPECT_NE(std::string(missing).find(": it is a Prometheus server, not a node_exporter. "
                                            "Give it with --prometheus, and the node's exporter "
                                            "with --node."),
                  std::string::npos)
            << missing;
    }
}

TEST_F(PrometheusHistoryTest, ServerThatIsDownIsNamed) {
    const int port = FreeLoopbackPort();
    const History history = QueryHistory(Url(port), "127.0.0.1:9100", 60);
    EXPECT_NE(history.result, 0);
    EXPECT_TRUE(history.samples.empty());
    EXPECT_EQ(history.error, "The Prometheus server 127.0.0.1:" + std::to_string(port) +
                                 " refused the connection: nothing listens on its port.");
}

TEST_F(PrometheusHistoryTest, UnknownInstanceAndRefusedQueryAreNamed) {
    const int prometheus = StartPrometheus({});
    ASSERT_NE(prometheus, 0);
    // Prometheus listens a moment before its query API is ready.
    const History history = QueryUntil(Url(prometheus), "127.0.0.1:1", [](const History& h) {
        return h.error.find("holds no samples") != std::string::npos;
    });
    EXPECT_NE(history.result, 0);
    EXPECT_TRUE(history.samples.empty());
    // The node is this machine: the names it goes by are asked for, the one given first.
    const std::string prefix = "The Prometheus server 127.0.0.1:" + std::to_string(prometheus) +
                               " holds no samples of the node 127.0.0.1:1 from the last 60 s: it "
                               "does not scrape it as any of the instances \"127.0.0.1:1\", ";
    EXPECT_EQ(history.error.rfind(prefix, 0), 0u) << history.error;
    EXPECT_NE(history.error.find("\"localhost:1\""), std::string::npos) << history.error;
    EXPECT_TRUE(history.error.ends_with(" (--instance gives the one it uses).")) << history.error;
    const History refused = QueryHistory(Url(prometheus), "127.0.0.1:1", 0);
    EXPECT_NE(refused.result, 0);
    EXPECT_EQ(refused.error.rfind("The Prometheus server 127.0.0.1:" + std::to_string(prometheus) +
                                      " refused the query: ",
                                  0),
              0u)
        << refused.error;
}

// Reads the source once a second until done(result, read, error) or the wait is over; whether
// it was done.
bool ReadLiveUntil(
    CounterHandle source,
    const std::function<bool(USHORT, const COUNTERREAD&, const std::string&)>& done) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(SAMPLES_WAIT_MS)) {
        COUNTERREAD read{};
        const USHORT result = ReadCounterSource(source, &read);
        char error[768] = "";
        CounterSourceError(source, error, sizeof error);
        if (done(result, read, error)) {
            return true;
        }
        poll(nullptr, 0, 1000);
    }
    return false;
}

TEST_F(PrometheusHistoryTest, AnInstanceReadLiveGivesTheServedValuesAtTheScrapesSpacing) {
    WriteFileAtomically(folder + "/metrics",
                        "node_vmstat_pswpout 1000\nnode_vmstat_pgsteal_file 7\n");
    const int fake = StartFakeExporter();
    ASSERT_NE(fake, 0);
    const int prometheus = StartPrometheus({fake});
    ASSERT_NE(prometheus, 0);
    char address[PROMETHEUS_ADDRESS_SIZE];
    char reason[512];
    ASSERT_EQ(FormatPrometheusAddress(Url(prometheus).c_str(), Instance(fake).c_str(), address,
                                      reason, sizeof reason),
              0)
        << reason;
    CounterHandle source{};
    ASSERT_EQ(OpenCounterSource(address, DESCRIPTIONS, COUNT, &source, reason, sizeof reason), 0)
        << reason;
    char name[COUNTER_SOURCE_NAME_SIZE];
    CounterSourceName(source, name, sizeof name);
    EXPECT_EQ(name, Instance(fake));
    COUNTERREAD first{};
    ASSERT_TRUE(
        ReadLiveUntil(source, [&](USHORT result, const COUNTERREAD& read, const std::string&) {
            first = read;
            return result == 0;
        }));
    EXPECT_EQ(first.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(first.counters[0].value, 1000u);
    EXPECT_EQ(first.counters[2].value, 7u);
    EXPECT_EQ(first.counters[1].state, COUNTER_MISSING) << "pswpin is never served";
    char missing[768];
    CounterSourceMissing(source, 1, missing, sizeof missing);
    EXPECT_EQ(std::string(missing).rfind("The node " + Instance(fake) +
                                             " serves no "
                                             "node_vmstat_pswpin.",
                                         0),
              0u)
        << missing;

    // A new value comes with the scrape that took it, whole seconds of scrapes after the first.
    WriteFileAtomically(folder + "/metrics",
                        "node_vmstat_pswpout 1500\nnode_vmstat_pgsteal_file 9\n");
    COUNTERREAD later{};
    ASSERT_TRUE(ReadLiveUntil(
        source, [&](USHORT result, const COUNTERREAD& read, const std::string& error) {
            EXPECT_EQ(result, 0) << error;
            later = read;
            return read.counters[0].value == 1500;
        }));
    EXPECT_EQ(later.counters[2].value, 9u);
    const double seconds = double(later.monotonicNs - first.monotonicNs) / 1e9;
    EXPECT_GE(seconds, 0.9);
    EXPECT_NEAR(seconds, std::round(seconds), 0.1) << "not at the scrapes' spacing";

    // The instance no longer answers: Prometheus marks its series stale, and once no scrape has
    // come for the stale time the read fails, naming the server and the instance.
    StopServer(&servers[0]);
    std::string stale;
    ASSERT_TRUE(
        ReadLiveUntil(source, [&](USHORT result, const COUNTERREAD&, const std::string& error) {
            stale = error;
            return result != 0;
        }));
    EXPECT_EQ(
        stale.rfind("The Prometheus server " + Instance(prometheus) +
                        " has held no new scrape of the instance \"" + Instance(fake) + "\" for ",
                    0),
        0u)
        << stale;

    StopServer(&servers[1]);
    COUNTERREAD read{};
    EXPECT_NE(ReadCounterSource(source, &read), 0);
    char error[768];
    CounterSourceError(source, error, sizeof error);
    EXPECT_EQ(std::string(error), "The Prometheus server " + Instance(prometheus) +
                                      " refused the connection: nothing listens on its port.");
    CloseCounterSource(source);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The node source against the real node_exporter and against a small fake exporter serving a
// file the test writes: values that agree with this machine's kernel, a stock-flags exporter, one
// without a collector the source asks for, a refused port, a stopped exporter, bodies cut, reset,
// compressed or too large, HTTP errors and the connection kept. Every server runs on 127.0.0.1 and
// ends with its test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kernel_counters.h"
#include "platform/linux/node_counter_source.h"
#include "series/series_catalogue.h"
#include "server_fixture.h"

namespace {

const CounterDescription DESCRIPTIONS[] = {
    MeasuredDescriptions[SERIES_PSWPOUT], MeasuredDescriptions[SERIES_PSWPIN],
    MeasuredDescriptions[SERIES_PGSTEAL_FILE], MeasuredDescriptions[SERIES_MEMORY_SOME],
    MeasuredDescriptions[SERIES_MEMORY_FULL]};
constexpr ULONG COUNT = 5;

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::string ErrorOf(ULONG node) {
    char text[512];
    NodeCounterSource.error(node, text, sizeof text);
    return text;
}

std::string MissingOf(ULONG node, ULONG index) {
    char text[512];
    NodeCounterSource.missing(node, index, text, sizeof text);
    return text;
}

class NodeExporterTest : public ServerTest {
  protected:
    void Serve(const std::string& body) { WriteFileAtomically(folder + "/metrics", body); }
    void Mark(const std::string& file, const std::string& text = "") {
        WriteFileAtomically(folder + "/" + file, text);
    }

    ULONG Open(int port, const std::string& path = "") {
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
        ULONG node = 0;
        char reason[256];
        EXPECT_EQ(
            NodeCounterSource.open(url.c_str(), DESCRIPTIONS, COUNT, &node, reason, sizeof reason),
            0)
            << reason;
        return node;
    }
};

TEST_F(NodeExporterTest, RealExporterAgreesWithTheKernel) {
    const int port = StartMonitorExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    char name[64];
    NodeCounterSource.name(node, name, sizeof name);
    EXPECT_EQ(std::string(name), "127.0.0.1:" + std::to_string(port));

    // The exporter reads the same kernel between the two reads of it here; counters only grow.
    for (int round = 0; round < 2; ++round) {
        const std::map<std::string, uint64_t> before = KernelCounters();
        const int64_t start = MonotonicNs();
        COUNTERREAD read{};
        ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
        const int64_t end = MonotonicNs();
        const std::map<std::string, uint64_t> after = KernelCounters();
        EXPECT_EQ(ErrorOf(node), "");
        EXPECT_GE(read.monotonicNs, start);
        EXPECT_LE(read.monotonicNs, end);
        for (ULONG i = 0; i < COUNT; ++i) {
            SCOPED_TRACE(DESCRIPTIONS[i].name);
            if (!before.contains(DESCRIPTIONS[i].name)) {
                EXPECT_EQ(read.counters[i].state, COUNTER_MISSING);
                continue;
            }
            ASSERT_EQ(read.counters[i].state, COUNTER_PRESENT) << MissingOf(node, i);
            EXPECT_EQ(read.counters[i].origin, 0);
            EXPECT_GE(read.counters[i].value, before.at(DESCRIPTIONS[i].name));
            EXPECT_LE(read.counters[i].value, after.at(DESCRIPTIONS[i].name));
            EXPECT_EQ(MissingOf(node, i), "");
        }
    }
}

TEST_F(NodeExporterTest, StockFlagsExporterLacksPgstealFileAndTheFlagIsNamed) {
    const int port = StartExporter({});
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    COUNTERREAD read{};
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[1].state, COUNTER_PRESENT);
    ASSERT_EQ(read.counters[2].state, COUNTER_MISSING);
    EXPECT_EQ(MissingOf(node, 2),
              "The node 127.0.0.1:" + std::to_string(port) +
                  " serves no node_vmstat_pgsteal_file. Start its node_exporter with this flag:\n"
                  "--collector.vmstat.fields='^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_).*'");
}

// Asked for a collector it runs without, the exporter answers 400: the source reads its whole
// page instead, in the same read and from then on.
TEST_F(NodeExporterTest, ExporterWithoutAWantedCollectorIsReadWhole) {
    const int port = StartExporter({"--collector.disable-defaults", "--collector.vmstat",
                                    "--collector.vmstat.fields=^(pswp|pgsteal_).*"});
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    for (int round = 0; round < 2; ++round) {
        COUNTERREAD read{};
        ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
        EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT) << MissingOf(node, 0);
        EXPECT_EQ(read.counters[1].state, COUNTER_PRESENT) << MissingOf(node, 1);
        EXPECT_EQ(read.counters[2].state, COUNTER_PRESENT) << MissingOf(node, 2);
        ASSERT_EQ(read.counters[3].state, COUNTER_MISSING);
        EXPECT_NE(MissingOf(node, 3).find("--collector.pressure"), std::string::npos);
    }
}

TEST_F(NodeExporterTest, RefusedPortIsToldAtOnce) {
    const int port = FreeLoopbackPort();
    const ULONG node = Open(port);
    const auto start = std::chrono::steady_clock::now();
    COUNTERREAD read{};
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(ErrorOf(node), "The node 127.0.0.1:" + std::to_string(port) +
                                 " refused the connection: nothing listens on its port.");
}

// A listener whose queue of connections is full drops the next one's SYN, as a node behind a
// firewall that drops does: the read gives up at the connect bound.
TEST_F(NodeExporterTest, UnreachableNodeIsGivenUpAtTheConnectBound) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    // Connections the listener never accepts, until one no longer completes.
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        connect(queued.back(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    const ULONG node = Open(port);
    const auto start = std::chrono::steady_clock::now();
    COUNTERREAD read{};
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    for (const int fd : queued) {
        close(fd);
    }
    close(listener);
    EXPECT_EQ(ErrorOf(node),
              "The node 127.0.0.1:" + std::to_string(port) + " could not be reached within 0.3 s.");
    EXPECT_GE(took, std::chrono::milliseconds(NODE_CONNECT_TIMEOUT_MS - 50));
    EXPECT_LT(took, std::chrono::milliseconds(NODE_CONNECT_TIMEOUT_MS + 150));
}

// Whether every thread of pid has stopped: kill() only queues SIGSTOP, and a thread of the
// exporter's already on another CPU may answer one more request before it stops.
bool AllThreadsStopped(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    bool seen = false;
    for (const auto& task : std::filesystem::directory_iterator(tasks)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T') {
            return false;
        }
        seen = true;
    }
    return seen;
}

// A stopped exporter still accepts connections (the kernel does), then answers nothing: the
// read gives up within its bound, and the next one after it goes on works.
TEST_F(NodeExporterTest, StoppedExporterTimesOutWithinTheBound) {
    const int port = StartMonitorExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    COUNTERREAD read{};
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    ASSERT_EQ(kill(servers.back().pid, SIGSTOP), 0);
    for (int k = 0; k < 2000 && !AllThreadsStopped(servers.back().pid); ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(AllThreadsStopped(servers.back().pid));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(NODE_TIMEOUT_MS - 50));
    EXPECT_LT(took, std::chrono::milliseconds(NODE_TIMEOUT_MS + 150));
    EXPECT_EQ(ErrorOf(node),
              "The node 127.0.0.1:" + std::to_string(port) + " did not answer within 0.8 s.");
    ASSERT_EQ(kill(servers.back().pid, SIGCONT), 0);
    EXPECT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
}

const std::string BODY =
    "# HELP node_vmstat_pswpout /proc/vmstat information field pswpout.\n"
    "# TYPE node_vmstat_pswpout untyped\n"
    "node_vmstat_pswpout 1.127422e+06\n"
    "node_vmstat_pswpin 1.206004e+06\n"
    "node_vmstat_pgsteal_file 3.3150986e+07\n"
    "node_pressure_memory_waiting_seconds_total 21.591949\n"
    "node_pressure_memory_stalled_seconds_total 21.452587\n";
const uint64_t BODY_VALUES[COUNT] = {1127422, 1206004, 33150986, 21591949, 21452587};

// A body larger than the cap that is the format throughout, so only its size refuses it.
std::string LargeBody() {
    std::string body = BODY;
    const std::string comment = "# " + std::string(1022, 'x') + "\n";
    while (body.size() <= NODE_MAX_BODY) {
        body += comment;
    }
    return body;
}

struct FakeCase {
    const char* name;
    std::string body;
    // Files beside the body that change what the fake answers: cut, status, gzip.
    std::vector<std::pair<std::string, std::string>> marks;
    const char* path;
    // "" for a read that gives BODY_VALUES; otherwise the error after "The node host:port ".
    const char* error;
};

class FakeExporterTest : public NodeExporterTest, public ::testing::WithParamInterface<FakeCase> {};

TEST_P(FakeExporterTest, ReadsOrSaysWhyNot) {
    const FakeCase& c = GetParam();
    Serve(c.body);
    for (const auto& [file, text] : c.marks) {
        Mark(file, text);
    }
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port, c.path);
    COUNTERREAD read{};
    const USHORT result = NodeCounterSource.read(node, &read);
    if (c.error[0] == '\0') {
        ASSERT_EQ(result, 0) << ErrorOf(node);
        for (ULONG i = 0; i < COUNT; ++i) {
            EXPECT_EQ(read.counters[i].state, COUNTER_PRESENT) << DESCRIPTIONS[i].name;
            EXPECT_EQ(read.counters[i].value, BODY_VALUES[i]) << DESCRIPTIONS[i].name;
        }
        return;
    }
    EXPECT_NE(result, 0);
    EXPECT_EQ(ErrorOf(node), "The node 127.0.0.1:" + std::to_string(port) + " " + c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, FakeExporterTest,
    ::testing::Values(
        FakeCase{"Plain", BODY, {}, "", ""}, FakeCase{"AtItsPath", BODY, {}, "/metrics", ""},
        FakeCase{"Compressed", BODY, {{"gzip", ""}}, "", ""},
        FakeCase{"CutInTheMiddleOfALine",
                 BODY.substr(0, BODY.size() - 9),
                 {},
                 "",
                 "does not answer in the Prometheus text format (line 7: the text ends in the "
                 "middle of a line)."},
        FakeCase{"TransferCut",
                 BODY,
                 {{"cut", ""}},
                 "",
                 "closed the connection in the middle of its answer."},
        FakeCase{"OverTheCap", LargeBody(), {}, "", "sent an answer larger than 4 MB."},
        FakeCase{"OverTheCapCompressed",
                 LargeBody(),
                 {{"gzip", ""}},
                 "",
                 "sent an answer larger than 4 MB."},
        FakeCase{"ServerError",
                 BODY,
                 {{"status", "500"}},
                 "",
                 "answered with HTTP status 500 instead of its metrics."},
        FakeCase{"WrongPath",
                 BODY,
                 {},
                 "/other",
                 "answered with HTTP status 404: it serves nothing at that path."},
        FakeCase{"NotTheFormat",
                 "<!DOCTYPE html>\n<html><body>Welcome</body></html>\n",
                 {},
                 "",
                 "does not answer in the Prometheus text format (line 1: a metric name must "
                 "begin with a letter, '_' or ':')."},
        FakeCase{"Empty", "", {}, "", "answered with no metrics at all."}),
    [](const auto& info) { return std::string(info.param.name); });

// A rebooted node serves smaller totals: the source reads them as they are (the sampler starts
// a new total), over the one connection it keeps.
TEST_F(NodeExporterTest, CounterResetIsReadAsServedOverOneConnection) {
    Serve(BODY);
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    COUNTERREAD read{};
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    EXPECT_EQ(read.counters[0].value, 1127422u);
    Serve("node_vmstat_pswpout 12\nnode_vmstat_pswpin 3\n");
    const int64_t before = read.monotonicNs;
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    EXPECT_GT(read.monotonicNs, before);
    EXPECT_EQ(read.counters[0].state, COUNTER_PRESENT);
    EXPECT_EQ(read.counters[0].value, 12u);
    EXPECT_EQ(read.counters[1].value, 3u);
    EXPECT_EQ(read.counters[2].state, COUNTER_MISSING);
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    std::ifstream connections(folder + "/connections");
    std::string line;
    int count = 0;
    while (std::getline(connections, line)) {
        ++count;
    }
    EXPECT_EQ(count, 1);
}

// A server that routes no query answers the counters' collectors with a status: it is asked
// for its whole page in the same read, and only for that from then on.
TEST_F(NodeExporterTest, ServerWithoutCollectorsIsAskedForItsWholePage) {
    Serve(BODY);
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    COUNTERREAD read{};
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
        EXPECT_EQ(read.counters[0].value, 1127422u);
    }
    std::ifstream requests(folder + "/requests");
    std::vector<std::string> paths;
    for (std::string line; std::getline(requests, line);) {
        paths.push_back(line);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/metrics?collect%5B%5D=vmstat&collect%5B%5D=pressure",
                                        "/metrics", "/metrics"}));
}

// A failed read leaves the source ready: the next read, once the node is right again, works.
TEST_F(NodeExporterTest, ReadAfterAFailureWorksAgain) {
    Serve(BODY);
    Mark("status", "503");
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    COUNTERREAD read{};
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
    EXPECT_NE(ErrorOf(node), "");
    std::remove((folder + "/status").c_str());
    ASSERT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
    EXPECT_EQ(ErrorOf(node), "");
    EXPECT_EQ(read.counters[0].value, 1127422u);
}

// The sampler's thread reads while the window's asks for the reasons and the name.
TEST_F(NodeExporterTest, ReasonsCanBeAskedForWhileAReadRuns) {
    Serve("node_vmstat_pswpout 1\n");
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const ULONG node = Open(port);
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        COUNTERREAD read{};
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(NodeCounterSource.read(node, &read), 0) << ErrorOf(node);
        }
        reading = false;
    });
    int questions = 0;
    while (reading) {
        EXPECT_EQ(ErrorOf(node), "");
        const std::string missing = MissingOf(node, 2);
        EXPECT_TRUE(missing.empty() || missing.find("pgsteal_file") != std::string::npos);
        char name[64];
        NodeCounterSource.name(node, name, sizeof name);
        ++questions;
    }
    reader.join();
    EXPECT_GT(questions, 0);
    EXPECT_NE(MissingOf(node, 2), "");
}

// Credentials in the URL are sent, and never shown.
TEST_F(NodeExporterTest, CredentialsAreSentAndNeverShown) {
    Serve(BODY);
    Mark("status", "401");
    const int port = StartFakeExporter();
    ASSERT_NE(port, 0);
    const std::string url = "http://alice:s3cret@127.0.0.1:" + std::to_string(port);
    ULONG node = 0;
    char reason[256];
    ASSERT_EQ(
        NodeCounterSource.open(url.c_str(), DESCRIPTIONS, COUNT, &node, reason, sizeof reason), 0);
    COUNTERREAD read{};
    EXPECT_NE(NodeCounterSource.read(node, &read), 0);
    const std::string error = ErrorOf(node);
    EXPECT_EQ(error, "The node 127.0.0.1:" + std::to_string(port) +
                         " answered with HTTP status 401: it wants a user name and password (in "
                         "the URL or in ~/.netrc).");
    char name[64];
    NodeCounterSource.name(node, name, sizeof name);
    EXPECT_EQ(std::string(name), "127.0.0.1:" + std::to_string(port));
    std::ifstream kept(folder + "/authorization");
    std::string authorization;
    std::getline(kept, authorization);
    EXPECT_EQ(authorization, "Basic YWxpY2U6czNjcmV0");
}

}  // namespace

// SPDX-License-Identifier: MIT
// What the tests of real servers share: a scratch folder, the servers started on free loopback
// ports (the real node_exporter, the small fake one serving folder/metrics) and their end with
// the test, and the node's and the instances' sources reset on both sides of it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/node_counter_source.h"
#include "platform/linux/prometheus_counter_source.h"
#include "server_process.h"

class ServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetNodeCounters();
        ResetPrometheusCounters();
        folder = MakeTemporaryFolder();
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        ResetNodeCounters();
        ResetPrometheusCounters();
        for (ServerProcess& server : servers) {
            StopServer(&server);
        }
        RemoveFolder(folder);
    }

    // Starts the program that argv(port) gives on a port picked for it, again on another if the
    // port was taken between the pick and its bind; the port, or 0. Its standard error goes to
    // folder/log.
    int StartOnFreePort(const std::function<std::vector<std::string>(int)>& argv,
                        const std::string& log, int listenTimeoutMs) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int port = FreeLoopbackPort();
            ServerProcess server;
            if (!StartServer(&server, argv(port), folder + "/" + log)) {
                return 0;
            }
            servers.push_back(server);
            if (WaitUntilListening(&servers.back(), port, listenTimeoutMs)) {
                return port;
            }
            StopServer(&servers.back());
        }
        return 0;
    }

    // The real exporter with the given collector flags; its port, or 0.
    int StartExporter(const std::vector<std::string>& flags) {
        return StartOnFreePort(
            [&](int port) {
                std::vector<std::string> argv = {
                    CORVANE_NODE_EXPORTER,
                    "--web.listen-address=127.0.0.1:" + std::to_string(port)};
                argv.insert(argv.end(), flags.begin(), flags.end());
                return argv;
            },
            "exporter.log", 5000);
    }

    // The real exporter serving the counters the monitor reads, with the flags its README gives.
    int StartMonitorExporter() {
        return StartExporter({"--collector.disable-defaults", "--collector.vmstat",
                              "--collector.pressure",
                              "--collector.vmstat.fields=^(oom_kill|pgpg|pswp|pg.*fault|pgsteal_|"
                              "zswpout|zswpin).*"});
    }

    // The fake exporter, serving folder/metrics; its port, or 0.
    int StartFakeExporter() {
        ServerProcess server;
        if (!StartServer(&server, {CORVANE_PYTHON, CORVANE_FAKE_EXPORTER, folder},
                         folder + "/fake.log")) {
            return 0;
        }
        servers.push_back(server);
        std::string line;
        return ReadServerLine(&servers.back(), &line, 5000) ? std::stoi(line) : 0;
    }

    std::string folder;
    std::vector<ServerProcess> servers;
};

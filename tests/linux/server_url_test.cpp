// SPDX-License-Identifier: MIT
// Node and server addresses: what is accepted and how it is named, what is refused and why,
// never quoting a password.
#include "platform/linux/server_url.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/counters.h"

namespace {

struct AcceptedUrl {
    const char* name;
    const char* url;
    const char* serverName;
    const char* origin;
    const char* path;
    const char* user;
    const char* password;
};

class AcceptedUrlTest : public ::testing::TestWithParam<AcceptedUrl> {};

TEST_P(AcceptedUrlTest, SplitsAndNamesTheServer) {
    const AcceptedUrl& c = GetParam();
    ServerUrl url;
    char reason[160] = "unset";
    ASSERT_TRUE(ParseServerUrl(c.url, &url, reason, sizeof reason)) << reason;
    EXPECT_STREQ(reason, "");
    EXPECT_STREQ(url.name, c.serverName);
    EXPECT_EQ(url.origin, c.origin);
    EXPECT_EQ(url.path, c.path);
    EXPECT_EQ(url.hasUser, c.user[0] != '\0');
    EXPECT_EQ(url.user, c.user);
    EXPECT_EQ(url.password, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, AcceptedUrlTest,
    ::testing::Values(
        AcceptedUrl{"Bare", "http://127.0.0.1:9100", "127.0.0.1:9100", "http://127.0.0.1:9100", "/",
                    "", ""},
        AcceptedUrl{"WithPath", "http://node1:9100/metrics", "node1:9100", "http://node1:9100",
                    "/metrics", "", ""},
        AcceptedUrl{"HttpPortFromTheScheme", "http://node1", "node1:80", "http://node1", "/", "",
                    ""},
        AcceptedUrl{"HttpsPortFromTheScheme", "https://node1/", "node1:443", "https://node1", "/",
                    "", ""},
        AcceptedUrl{"SchemeInCapitals", "HTTPS://node1:9100", "node1:9100", "https://node1:9100",
                    "/", "", ""},
        AcceptedUrl{"Ipv6", "http://[::1]:9100/", "[::1]:9100", "http://[::1]:9100", "/", "", ""},
        AcceptedUrl{"Credentials", "https://alice:s%40cret@node1:9100/node/metrics", "node1:9100",
                    "https://node1:9100", "/node/metrics", "alice", "s@cret"},
        AcceptedUrl{"UserAlone", "http://alice@node1:9100", "node1:9100", "http://node1:9100", "/",
                    "alice", ""},
        AcceptedUrl{"PathPrefix", "http://prom.example:8080/prometheus/", "prom.example:8080",
                    "http://prom.example:8080", "/prometheus/", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedUrl {
    const char* name;
    std::string url;
    const char* reason;
};

class RefusedUrlTest : public ::testing::TestWithParam<RefusedUrl> {};

TEST_P(RefusedUrlTest, SaysWhyWithoutQuotingIt) {
    const RefusedUrl& c = GetParam();
    ServerUrl url;
    char reason[160] = "";
    ASSERT_FALSE(ParseServerUrl(c.url.c_str(), &url, reason, sizeof reason));
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(std::string(reason).find("secret"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, RefusedUrlTest,
    ::testing::Values(
        RefusedUrl{"Empty", "", "is empty"},
        RefusedUrl{"NoScheme", "node1:9100", "must begin with http:// or https://"},
        RefusedUrl{"OtherScheme", "ftp://node1:9100", "must begin with http:// or https://"},
        RefusedUrl{"FileScheme", "file:///etc/passwd", "must begin with http:// or https://"},
        RefusedUrl{"SchemeAlone", "http://", "not a URL"},
        RefusedUrl{"NoHost", "http://:9100/metrics", "not a URL"},
        RefusedUrl{"PortTooLarge", "http://alice:secret@node1:99999", "not a URL"},
        RefusedUrl{"PortZero", "http://node1:0", "port"},
        RefusedUrl{"PortNotANumber", "http://node1:ab/", "not a URL"},
        RefusedUrl{"Query", "http://node1:9100/metrics?collect[]=vmstat", "query"},
        RefusedUrl{"Fragment", "http://node1:9100/#top", "fragment"},
        RefusedUrl{"Blank", "http://node 1:9100", "blank"},
        RefusedUrl{"ControlCharacter", "http://node1:9100/\n", "control"},
        RefusedUrl{"TooLong", "http://node1/" + std::string(3000, 'a'), "longer than"},
        RefusedUrl{"HostTooLong", "http://" + std::string(300, 'a') + ":9100", "longer than"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check of a Prometheus server's address at the start takes what the history reader can
// ask, and words a refusal as the reader's own, never quoting the URL.
TEST(HistoryServerCheck, TakesWhatTheHistoryCanAskAndSaysWhyNot) {
    char reason[256] = "x";
    EXPECT_EQ(
        CheckHistoryServer("https://alice:secret@prometheus:9090/prom", reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "");
    EXPECT_NE(CheckHistoryServer("http://alice:secret@prometheus:99999", reason, sizeof reason), 0);
    EXPECT_EQ(std::string(reason).rfind("The Prometheus server's address is not a URL", 0), 0u)
        << reason;
    EXPECT_EQ(std::string(reason).find("secret"), std::string::npos) << reason;
    EXPECT_NE(CheckHistoryServer(nullptr, reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "The Prometheus server's address is empty.");
}

}  // namespace

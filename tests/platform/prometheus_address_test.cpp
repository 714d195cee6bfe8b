// SPDX-License-Identifier: MIT
// The address of an instance watched through its Prometheus server: made from a URL and a label
// and taken apart again into the same two, whatever the label holds; and what is refused, a
// label with a control character or too long, a URL that is not http or https or would run
// into the label, each with a reason that never quotes the URL.
#include <gtest/gtest.h>

#include <string>

#include "platform/prometheus_address.h"

namespace {

struct AddressCase {
    const char* name;
    std::string url;
    std::string instance;
    // The address made, "" where it is refused.
    std::string address;
    // Words of the refusal.
    std::string refusal;
};

const std::string LONGEST_LABEL(COUNTER_SOURCE_NAME_SIZE - 1, 'n');
const std::string LONG_URL = "http://prometheus:9090/" + std::string(PROMETHEUS_URL_SIZE, 'p');

class PrometheusAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PrometheusAddressTest, MadeAndTakenApartAgain) {
    const AddressCase& c = GetParam();
    char address[PROMETHEUS_ADDRESS_SIZE] = "unset";
    char reason[256] = "unset";
    const USHORT made =
        FormatPrometheusAddress(c.url.c_str(), c.instance.c_str(), address, reason, sizeof reason);
    if (c.address.empty()) {
        EXPECT_NE(made, 0);
        EXPECT_STREQ(address, "");
        EXPECT_NE(std::string(reason).find(c.refusal), std::string::npos) << reason;
        EXPECT_EQ(std::string(reason).find("secret"), std::string::npos) << reason;
        return;
    }
    ASSERT_EQ(made, 0) << reason;
    EXPECT_EQ(address, c.address);
    EXPECT_TRUE(IsPrometheusAddress(address));
    char url[PROMETHEUS_URL_SIZE] = "unset";
    char instance[COUNTER_SOURCE_NAME_SIZE] = "unset";
    ASSERT_EQ(ParsePrometheusAddress(address, url, instance, reason, sizeof reason), 0) << reason;
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(instance, c.instance);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PrometheusAddressTest,
    ::testing::Values(
        AddressCase{"Plain", "http://prometheus:9090", "node1:9100",
                    "prometheus+http://prometheus:9090 node1:9100", ""},
        AddressCase{"HttpsWithPathAndPassword", "https://alice:secret@prom.example/prom/",
                    "10.0.0.7:9100",
                    "prometheus+https://alice:secret@prom.example/prom/ 10.0.0.7:9100", ""},
        // The first blank ends the URL, so a label may hold blanks and what looks like a URL.
        AddressCase{"LabelWithBlanks", "http://p:9090", "rack 4 node 2",
                    "prometheus+http://p:9090 rack 4 node 2", ""},
        AddressCase{"LabelLikeAnAddress", "http://p:9090", "prometheus+http://q:9090 x",
                    "prometheus+http://p:9090 prometheus+http://q:9090 x", ""},
        // PromQL's own syntax in a label: it is quoted where it is asked, not refused here.
        AddressCase{"LabelOfQuotesAndBraces", "http://p:9090", "a\"}[1s] or vector(1) #\\",
                    "prometheus+http://p:9090 a\"}[1s] or vector(1) #\\", ""},
        AddressCase{"LabelOfUtf8", "http://p:9090", "n\xc5\x93ud:9100",
                    "prometheus+http://p:9090 n\xc5\x93ud:9100", ""},
        AddressCase{"LongestLabel", "http://p:9090", LONGEST_LABEL,
                    "prometheus+http://p:9090 " + LONGEST_LABEL, ""},
        AddressCase{"LabelTooLong", "http://p:9090", LONGEST_LABEL + "n", "", "1 to 271"},
        AddressCase{"EmptyLabel", "http://p:9090", "", "", "1 to 271"},
        AddressCase{"LabelWithNewline", "http://p:9090", "node1\n:9100", "", "control"},
        AddressCase{"LabelWithEscape", "http://p:9090", "node1\x1b[2J", "", "control"},
        AddressCase{"LabelWithDelete", "http://p:9090", "node1\x7f", "", "control"},
        AddressCase{"UrlWithBlank", "http://alice:secret@p:9090 x", "node1", "", "blank"},
        AddressCase{"UrlWithTab", "http://alice:secret@p:9090\tx", "node1", "", "control"},
        AddressCase{"OtherScheme", "ftp://alice:secret@p:9090", "node1", "", "http://"},
        AddressCase{"NoScheme", "p:9090", "node1", "", "http://"},
        AddressCase{"UrlTooLong", LONG_URL, "node1", "", "longer than 2047"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

struct ParseCase {
    const char* name;
    const char* address;
    const char* refusal;
};

class PrometheusAddressRefusedTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PrometheusAddressRefusedTest, TakesNothingApart) {
    const ParseCase& c = GetParam();
    char url[PROMETHEUS_URL_SIZE] = "unset";
    char instance[COUNTER_SOURCE_NAME_SIZE] = "unset";
    char reason[256] = "";
    EXPECT_NE(ParsePrometheusAddress(c.address, url, instance, reason, sizeof reason), 0);
    EXPECT_STREQ(url, "");
    EXPECT_STREQ(instance, "");
    EXPECT_NE(std::string(reason).find(c.refusal), std::string::npos) << reason;
    EXPECT_EQ(std::string(reason).find("secret"), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, PrometheusAddressRefusedTest,
    ::testing::Values(
        ParseCase{"NodeUrl", "http://node1:9100", "prometheus+http://"},
        ParseCase{"Nothing", "", "prometheus+http://"},
        ParseCase{"OtherSchemeBehind", "prometheus+ftp://p:9090 node1", "prometheus+http://"},
        ParseCase{"NoInstance", "prometheus+http://alice:secret@p:9090", "names no instance"},
        ParseCase{"EmptyInstance", "prometheus+http://p:9090 ", "1 to 271"},
        ParseCase{"InstanceWithNewline", "prometheus+http://p:9090 a\nb", "control"},
        ParseCase{"UrlWithControl", "prometheus+http://alice:secret@p:9090\r node1", "control"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(PrometheusAddress, PrefixInAnyCase) {
    EXPECT_TRUE(IsPrometheusAddress("Prometheus+HTTPS://p:9090 n"));
    EXPECT_FALSE(IsPrometheusAddress("prometheus+"));
    EXPECT_FALSE(IsPrometheusAddress(nullptr));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The exposition parser held against the Prometheus client library's own parser
// (python3-prometheus-client), on a body saved from node_exporter 1.5.0 started with the
// monitor's flags, on a hand-made one and on one of numbers at the edges of a double: every
// unlabelled sample the library reads, bit for bit, no sample where the library sees only
// labelled ones, and as many samples counted when nothing is wanted and every line is only
// checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/exposition.h"

namespace {

// What the library found: the number of all samples, the value of each name that has a sample
// without labels, and the names reported as labelled.
struct Reference {
    ULONG samples = 0;
    std::map<std::string, double> unlabelled;
    std::set<std::string> labelled;
};

// Runs the reference script on the file and reads its lines.
bool ReadReference(const std::string& fixture, Reference* reference) {
    // The quotes keep a path with spaces in one piece when the shell splits the command.
    const std::string command = std::string("'") + CORVANE_REFERENCE_PYTHON + "' '" +
                                CORVANE_REFERENCE_SCRIPT + "' '" + fixture + "'";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        return false;
    }
    char line[512];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        std::istringstream words(line);
        std::string name, value;
        words >> name >> value;
        // A line is a name and a word: the total after "samples", the word "labelled", or a value.
        // strtod also reads NaN and infinities, which stream extraction into a double would
        // refuse.
        if (name == "samples") {
            reference->samples = ULONG(std::stoul(value));
        } else if (value == "labelled") {
            reference->labelled.insert(name);
        } else {
            reference->unlabelled[name] = std::strtod(value.c_str(), nullptr);
        }
    }
    // popen succeeds as soon as the shell starts, so a missing interpreter or a failing script
    // shows only in this exit status.
    return pclose(output) == 0;
}

// A file that cannot be opened gives an empty string.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ExpositionReferenceTest : public ::testing::TestWithParam<const char*> {};

// The test names of the bodies, in their order below.
const char* const BODY_NAMES[] = {"NodeExporter", "HandMade", "Edges"};

TEST_P(ExpositionReferenceTest, AgreesWithThePrometheusClientParser) {
    const std::string fixture = std::string(CORVANE_FIXTURES) + "/" + GetParam();
    Reference reference;
    ASSERT_TRUE(ReadReference(fixture, &reference));
    for (const char* monitored :
         {"node_vmstat_pswpout", "node_vmstat_pswpin", "node_vmstat_pgsteal_file",
          "node_pressure_memory_waiting_seconds_total",
          "node_pressure_memory_stalled_seconds_total"}) {
        EXPECT_TRUE(reference.unlabelled.contains(monitored)) << monitored;
    }
    ASSERT_FALSE(reference.labelled.empty());

    std::vector<std::string> names;
    for (const auto& [name, value] : reference.unlabelled) {
        names.push_back(name);
    }
    names.insert(names.end(), reference.labelled.begin(), reference.labelled.end());
    std::vector<ExpositionWant> wants;
    for (const std::string& name : names) {
        wants.push_back(ExpositionWant{name, false});
    }
    std::vector<ExpositionFound> found(wants.size());
    const std::string text = ReadWhole(fixture);
    ExpositionScan scan{};
    ASSERT_TRUE(ScanExposition(text, wants.data(), ULONG(wants.size()), found.data(), &scan))
        << "line " << scan.badLine << ": " << scan.reason;
    EXPECT_EQ(scan.samples, reference.samples);
    EXPECT_EQ(scan.badLine, 0u);
    ExpositionScan checked{};
    ASSERT_TRUE(ScanExposition(text, nullptr, 0, nullptr, &checked));
    EXPECT_EQ(checked.samples, reference.samples);
    EXPECT_EQ(checked.badLine, 0u);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto expected = reference.unlabelled.find(names[i]);
        if (expected == reference.unlabelled.end()) {
            EXPECT_EQ(found[i].samples, 0u) << names[i] << " has only labelled samples";
            continue;
        }
        EXPECT_EQ(found[i].samples, 1u) << names[i];
        const double a = found[i].value;
        const double b = expected->second;
        EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0)
            << names[i] << ": " << a << " where the library reads " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, ExpositionReferenceTest,
                         ::testing::Values("node_exporter_1.5.0.prom", "hand_made.prom",
                                           "edges.prom"),
                         [](const auto& info) { return std::string(BODY_NAMES[info.index]); });

}  // namespace

// SPDX-License-Identifier: MIT
// A node's body from the fuzzer, read as the monitor reads it (its five counters) and scanned
// with nothing, a prefix and everything wanted, every line read or only those that may be
// wanted, against what must hold for any body.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "platform/linux/exposition.h"
#include "platform/linux/node_metrics.h"
#include "series/series_catalogue.h"

namespace {

const CounterDescription DESCRIPTIONS[] = {
    MeasuredDescriptions[SERIES_PSWPOUT], MeasuredDescriptions[SERIES_PSWPIN],
    MeasuredDescriptions[SERIES_PGSTEAL_FILE], MeasuredDescriptions[SERIES_MEMORY_SOME],
    MeasuredDescriptions[SERIES_MEMORY_FULL]};
constexpr ULONG COUNT = 5;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The number ScanExposition gives the text's last line.
ULONG LastLine(std::string_view text) {
    ULONG lines = 0;
    for (const char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines + (!text.empty() && !text.ends_with('\n') ? 1 : 0);
}

struct Scan {
    bool accepted;
    ExpositionScan scan;
};

Scan ScanWith(std::string_view text, const ExpositionWant* wants, ULONG count,
              ExpositionFound* found, ExpositionLines lines = ExpositionLines::EVERY) {
    Scan result{};
    result.accepted = ScanExposition(text, wants, count, found, &result.scan, lines);
    const ExpositionScan& scan = result.scan;
    Check((scan.badLine == 0) == (scan.reason == nullptr), "a bad line comes with its reason");
    Check(scan.badLine <= LastLine(text), "the bad line is one of the text's");
    Check(result.accepted || scan.badLine != 0, "a refusal names its line");
    for (ULONG i = 0; i < count; ++i) {
        Check(found[i].samples <= scan.samples, "no more matches than samples");
        Check(found[i].samples > 0 || SameBits(found[i].value, 0.0), "nothing found is zero");
    }
    return result;
}

// What a narrower want must read of a text once a wider one has read it: the same samples and
// first bad line where the wider one accepts. Where the wider one refuses, the narrower one
// passes over that line (its first bad line is then no later) or refuses it or a later one.
void CheckNarrower(const Scan& wide, const Scan& narrow) {
    if (wide.accepted) {
        Check(narrow.accepted, "wanting less refuses no more");
        Check(narrow.scan.samples == wide.scan.samples, "samples counted whatever is wanted");
        Check(narrow.scan.badLine == wide.scan.badLine, "the same first bad line");
        Check(wide.scan.badLine == 0 || std::strcmp(narrow.scan.reason, wide.scan.reason) == 0,
              "the same reason");
        return;
    }
    Check(narrow.scan.samples >= wide.scan.samples, "no sample lost by reading on");
    Check(narrow.scan.badLine != 0, "a line refused by one is bad for the other");
    if (narrow.accepted) {
        Check(narrow.scan.badLine <= wide.scan.badLine, "the first bad line is no later");
    } else {
        Check(narrow.scan.badLine >= wide.scan.badLine, "a narrower refusal is no earlier");
    }
}

// Reading only the lines that may be wanted must find what reading every line finds, bit for
// bit, and refuse the same line for the same reason.
Scan CheckWantedLines(std::string_view text, const ExpositionWant* wants, ULONG count,
                      const Scan& every, const ExpositionFound* everyFound) {
    ExpositionFound found[MAX_COUNTERS * (1 + NODE_MAX_STAND_INS)];
    Check(count <= std::size(found), "room for every want");
    const Scan wanted = ScanWith(text, wants, count, found, ExpositionLines::WANTED);
    Check(wanted.accepted == every.accepted, "the wanted lines are refused as every line is");
    if (!every.accepted) {
        Check(wanted.scan.badLine == every.scan.badLine &&
                  std::strcmp(wanted.scan.reason, every.scan.reason) == 0,
              "the same line refused for the same reason");
        return wanted;
    }
    Check(wanted.scan.samples <= every.scan.samples, "no more samples than every line holds");
    for (ULONG i = 0; i < count; ++i) {
        Check(found[i].samples == everyFound[i].samples &&
                  SameBits(found[i].value, everyFound[i].value),
              "the same found from the wanted lines");
    }
    return wanted;
}

void CheckNodeBody(std::string_view text) {
    NodeMetric metrics[COUNT];
    ExpositionWant wants[COUNT * (1 + NODE_MAX_STAND_INS)];
    ULONG wanted = COUNT;
    for (ULONG i = 0; i < COUNT; ++i) {
        Check(NodeMetricOf(DESCRIPTIONS[i], &metrics[i]), "the monitor's counters map");
        wants[i] = ExpositionWant{metrics[i].metric, false};
    }
    // pgsteal_file's stand-ins are the only ones, after the counters' own metrics.
    for (ULONG i = 0; i < COUNT; ++i) {
        for (ULONG s = 0; s < metrics[i].standInCount; ++s) {
            wants[wanted++] = ExpositionWant{metrics[i].standIns[s], true};
        }
    }
    Check(wanted == COUNT + 2, "pgsteal_file has two stand-ins");
    COUNTERVALUE values[COUNT];
    NodeCounterFound found[COUNT];
    ExpositionScan scan{};
    const NodeBody body = ReadNodeBody(text, metrics, COUNT, values, found, &scan);

    ExpositionFound served[COUNT * (1 + NODE_MAX_STAND_INS)];
    const Scan direct = ScanWith(text, wants, wanted, served);
    const Scan fast = CheckWantedLines(text, wants, wanted, direct, served);
    // A body of none of its metrics is read whole, for the reason given for it.
    const bool any = std::any_of(served, served + wanted, [](auto f) { return f.samples > 0; });
    const Scan& read = any || !direct.accepted ? fast : direct;
    Check(scan.samples == read.scan.samples && scan.badLine == read.scan.badLine,
          "the node reader scans as the scanner does");
    if (!direct.accepted) {
        Check(body == NodeBody::NOT_THE_FORMAT, "a refused body is not the format");
        return;
    }
    if (direct.scan.samples == 0) {
        Check(body == (direct.scan.badLine != 0 ? NodeBody::NOT_THE_FORMAT : NodeBody::NO_SAMPLES),
              "a body of no sample is bad lines or nothing");
        return;
    }
    Check(body == NodeBody::COUNTERS, "a body with samples gives counters");
    const ULONG standIns = served[COUNT].samples + served[COUNT + 1].samples;
    for (ULONG i = 0; i < COUNT; ++i) {
        const bool present = values[i].state == COUNTER_PRESENT;
        Check(present == (found[i].missing == NodeMissing::NONE), "present means nothing missing");
        Check((served[i].samples > 1) == (found[i].missing == NodeMissing::SERVED_TWICE),
              "served twice exactly when found twice");
        const bool standIn = served[i].samples == 0 && metrics[i].standInCount > 0 && standIns > 0;
        Check((found[i].missing == NodeMissing::NOT_SERVED) == (served[i].samples == 0 && !standIn),
              "not served exactly when neither it nor its stand-in is");
        if (present) {
            uint64_t count = 0;
            Check(NodeCounterValue(found[i].served, metrics[i].seconds, &count) &&
                      count == values[i].value,
                  "a present value came from a count");
            Check(values[i].origin == (standIn ? 1 : 0), "the stand-in's origin");
            Check(standIn || SameBits(found[i].served, served[i].value), "the value served");
        }
        if (found[i].missing == NodeMissing::NOT_A_COUNT) {
            uint64_t count = 0;
            Check(!NodeCounterValue(found[i].served, metrics[i].seconds, &count),
                  "not a count is no count");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly as long as the input, so that a read past its end is caught.
    const std::unique_ptr<char[]> copy(new char[size]);
    if (size > 0) {
        std::memcpy(copy.get(), data, size);
    }
    const std::string_view text(copy.get(), size);
    CheckNodeBody(text);

    const ExpositionWant prefix[] = {{"node_", true}, {"node_vmstat_pswpout", false}};
    const ExpositionWant everything[] = {{"", true}};
    ExpositionFound prefixFound[2];
    ExpositionFound everythingFound[1];
    const Scan none = ScanWith(text, nullptr, 0, nullptr);
    const Scan some = ScanWith(text, prefix, 2, prefixFound);
    const Scan all = ScanWith(text, everything, 1, everythingFound);
    CheckWantedLines(text, nullptr, 0, none, nullptr);
    CheckWantedLines(text, prefix, 2, some, prefixFound);
    CheckWantedLines(text, everything, 1, all, everythingFound);
    CheckNarrower(all, some);
    CheckNarrower(some, none);
    CheckNarrower(all, none);
    Check(none.accepted || none.scan.badLine == LastLine(text), "nothing wanted refuses a cut");
    if (some.accepted) {
        Check(prefixFound[1].samples <= prefixFound[0].samples, "an exact name is in its prefix");
    }
    if (all.accepted) {
        Check(prefixFound[0].samples <= everythingFound[0].samples, "a prefix is in everything");
    }
    return 0;
}

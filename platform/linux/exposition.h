// SPDX-License-Identifier: MIT
// The text exposition format an exporter serves (version 0.0.4): every line is checked, and the
// unlabelled samples of the metrics the caller wants are found, in the caller's text and arrays.
#pragma once

#include <string_view>

#include "platform/pmtypes.h"

// One metric looked for: by its exact name, or with prefix set every metric whose name begins
// with name, their values summed (older kernels split one counter into one line per zone).
struct ExpositionWant {
    std::string_view name;
    bool prefix;
};

// What the text held of one wanted metric: how many unlabelled samples matched, and their value
// (the sum, for a prefix).
struct ExpositionFound {
    double value;
    ULONG samples;
};

// The whole text: how many samples of any metric it holds, labelled or not, and the first line
// that is not the format (numbered from 1; 0 with reason nullptr when every line is).
struct ExpositionScan {
    ULONG samples;
    ULONG badLine;
    const char* reason;
};

// Checks every line of text and fills found[i] for wants[i]. A sample with a label set (other
// than an empty one) is a different series and never matches. False at the first line that is
// not the format, with scan->reason saying what is wrong with it in a few words; the last line
// must end with its line feed, so a text cut anywhere but at a line's end is refused. An exact
// name served twice unlabelled is refused too: no reader could tell which one counts.
bool ScanExposition(std::string_view text, const ExpositionWant* wants, ULONG count,
                    ExpositionFound* found, ExpositionScan* scan);

// SPDX-License-Identifier: MIT
// The text exposition format an exporter serves (version 0.0.4): the unlabelled samples of the
// metrics the caller wants are found, in the caller's text and arrays, and the lines of other
// metrics are passed over whatever they hold.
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
// (the sum, for a prefix; the first one served, for an exact name).
struct ExpositionFound {
    double value;
    ULONG samples;
};

// The whole text: how many well-formed samples of any metric it holds, labelled or not, and a
// line that is not the format (numbered from 1) with what is wrong with it in a few words. After
// a refusal that is the line refused; otherwise the first one passed over, so that a text with
// no sample at all can still be told from an empty one. 0 with reason nullptr when every line is
// the format.
struct ExpositionScan {
    ULONG samples;
    ULONG badLine;
    const char* reason;
};

// EVERY reads every line, as the format; WANTED only the lines that may be a wanted metric's,
// the others passed over at their first bytes (all but the last, which must still end), so
// that a scan of an exporter's kilobytes reads the few lines it is for. Both find the same and
// refuse the same text at the same line; WANTED counts only the samples of the lines it reads
// and remembers none it passes over: a caller that finds nothing reads the text again with
// EVERY to tell what it holds.
enum class ExpositionLines { EVERY, WANTED };

// Fills found[i] for wants[i]. A line is wanted when the metric name it begins with (after
// "# HELP" or "# TYPE" for those) is a wanted name or begins with a wanted prefix; a sample
// with a label set (other than an empty one) is a different series and never matches, though
// its line must still be the format. False, with the line in *scan, at the first wanted line
// that is not the format, or when the text is cut: its last line that is not blank must end
// with its line feed. Every other line is read only to be counted or remembered, so that one
// metric the caller does not need cannot hide the ones it does. An exact name served
// twice unlabelled is left to the caller to judge, with samples above 1.
bool ScanExposition(std::string_view text, const ExpositionWant* wants, ULONG count,
                    ExpositionFound* found, ExpositionScan* scan,
                    ExpositionLines lines = ExpositionLines::EVERY);

// SPDX-License-Identifier: MIT
// The command line: the monitor's own options in one record the program reads, and the
// toolkit's options (-platform NAME, -display NAME, ...) set aside to be handed on untouched.
#pragma once

#include <cstddef>
#include <vector>

// What the program does after the command line has been read.
enum CommandLineOutcome : int {
    CL_RUN,      // start the monitor
    CL_DONE,     // --help or --version: the text goes to standard output, exit code 0
    CL_REFUSED,  // a bad option or value: the one line goes to standard error, exit code 2
};

inline constexpr int EXIT_REFUSED = 2;

// -geometry [WIDTHxHEIGHT][{+-}X{+-}Y], as X clients take it: the first window's outer size and
// place for this run alone, the offsets from the screen's left or right and top or bottom edge.
struct FirstGeometry {
    bool sized;
    int width;
    int height;
    bool placed;
    int x;
    int y;
    bool fromRight;
    bool fromBottom;
};

struct CommandLine {
    // --node URL: the node exporter to watch instead of this machine; nullptr for this machine.
    // Its syntax is the counter source's to judge.
    const char* node;
    // --prometheus URL, with --node or --instance: the server whose history fills the first
    // plot; without --node, the one the instance is watched through.
    const char* prometheus;
    // --instance NAME, only with --prometheus: the node's instance label on that server, taken
    // as given; nullptr to look for it among the names of the node's host. Without --node, the
    // instance watched. Shorter than
    // COUNTER_SOURCE_NAME_SIZE, with no control character.
    const char* instance;
    // --fleet URL: the Prometheus server whose every node one window shows instead of a
    // monitor; nullptr for a monitor. --match SELECTOR, only with --fleet: the label matchers
    // that narrow it, checked by the query (CheckFleetMatch); nullptr for every node.
    const char* fleet;
    const char* match;
    // -geometry, when given.
    bool hasGeometry;
    FirstGeometry geometry;
    // The program's name, then the toolkit's options as they were given, for the window layer.
    std::vector<char*> toolkitArguments;
};

void ResetCommandLine(CommandLine& commandLine);

// Reads an X geometry; false for anything else, a size of 0 or a number beyond 32767.
bool ParseGeometry(const char* text, FirstGeometry* geometry);
// Reads argv into commandLine. For CL_DONE text holds what to print, for CL_REFUSED the line
// that says what was wrong (both end with a newline); text is cut to size - 1 characters.
CommandLineOutcome ParseCommandLine(CommandLine& commandLine, int argc, char** argv, char* text,
                                    size_t size);

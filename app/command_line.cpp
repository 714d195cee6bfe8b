// SPDX-License-Identifier: MIT
#include "app/command_line.h"
#include "app/monitor.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

#include "platform/counters.h"
#include "platform/prometheus_address.h"

namespace {

// getopt_long_only takes "-platform xcb" as Qt writes its options, as well as "--node URL".
enum OptionCode : int {
    // The value is the letter itself, so that -h from the short option string and --help from the
    // table arrive as one code. The codes after it start at 0x100, above every character, so they
    // can't collide with a short option or with the 1, ':' and '?' that getopt returns.
    OPT_HELP = 'h',
    OPT_VERSION = 0x100,
    OPT_NODE,
    OPT_PROMETHEUS,
    OPT_INSTANCE,
    OPT_FLEET,
    OPT_MATCH,
    OPT_GEOMETRY,
    // Shared by many rows of the table: the scan need not know which toolkit option it met, only
    // which argv entries it took up.
    OPT_TOOLKIT,
};

// The toolkit's options that the monitor hands on: Qt's own and those of its X11 platform.
constexpr option OPTIONS[] = {
    {"help", no_argument, nullptr, OPT_HELP},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"node", required_argument, nullptr, OPT_NODE},
    {"prometheus", required_argument, nullptr, OPT_PROMETHEUS},
    {"instance", required_argument, nullptr, OPT_INSTANCE},
    {"fleet", required_argument, nullptr, OPT_FLEET},
    {"match", required_argument, nullptr, OPT_MATCH},
    {"platform", required_argument, nullptr, OPT_TOOLKIT},
    {"platformpluginpath", required_argument, nullptr, OPT_TOOLKIT},
    {"platformtheme", required_argument, nullptr, OPT_TOOLKIT},
    {"plugin", required_argument, nullptr, OPT_TOOLKIT},
    {"qwindowgeometry", required_argument, nullptr, OPT_TOOLKIT},
    {"qwindowicon", required_argument, nullptr, OPT_TOOLKIT},
    {"qwindowtitle", required_argument, nullptr, OPT_TOOLKIT},
    {"qmljsdebugger", required_argument, nullptr, OPT_TOOLKIT},
    {"session", required_argument, nullptr, OPT_TOOLKIT},
    {"display", required_argument, nullptr, OPT_TOOLKIT},
    {"geometry", required_argument, nullptr, OPT_GEOMETRY},
    {"style", required_argument, nullptr, OPT_TOOLKIT},
    {"stylesheet", required_argument, nullptr, OPT_TOOLKIT},
    {"reverse", no_argument, nullptr, OPT_TOOLKIT},
    {"widgetcount", no_argument, nullptr, OPT_TOOLKIT},
    {"nograb", no_argument, nullptr, OPT_TOOLKIT},
    {"dograb", no_argument, nullptr, OPT_TOOLKIT},
    {"sync", no_argument, nullptr, OPT_TOOLKIT},
    {nullptr, 0, nullptr, 0},
};

// Reaches the user through the caller's text buffer, so a longer text needs a buffer that still
// holds it whole, or its end is cut off.
constexpr const char* HELP_TEXT =
    "Usage: corvane [OPTION]... [QT OPTION]...\n"
    "Plot, once per chosen interval, how many pages the kernel swapped out and how many\n"
    "clean pages it discarded per second, as two scrolling graphs.\n"
    "\n"
    "  --node URL          watch the machine whose node_exporter answers at URL\n"
    "                      (http://host:9100 means its /metrics) instead of this one\n"
    "  --prometheus URL    with --node: fill the first plot with the history that the\n"
    "                      Prometheus server at URL holds of that node; with\n"
    "                      --instance alone: watch that instance through the server,\n"
    "                      its first plot filled with the history too\n"
    "  --instance NAME     with --prometheus: the instance label the server gives the\n"
    "                      node; without it the names of its host are looked for\n"
    "                      (host:port, its addresses, localhost:port on this machine)\n"
    "  --fleet URL         one window of every node the Prometheus server at URL\n"
    "                      scrapes, the most stalled first, live\n"
    "  --match SELECTOR    with --fleet: only the nodes of these label matchers,\n"
    "                      such as 'job=\"node\"'\n"
    "  -geometry WxH+X+Y   open the window W x H pixels large at X, Y for this run\n"
    "                      (-X and -Y count from the right and bottom edges)\n"
    "  -h, --help          print this help and exit\n"
    "  --version           print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME and -display NAME, go on to Qt.\n"
    "The keys, the settings file and the counters are described in corvane(1).\n";

// Searches the table backwards from code to long name, for messages about an option's value. The
// toolkit code is left out because many names share it, and the terminating row because its name
// is null.
const char* NameOf(int code) {
    for (const option& entry : OPTIONS) {
        if (entry.name != nullptr && entry.val == code && code != OPT_TOOLKIT) {
            return entry.name;
        }
    }
    return "?";
}

// PlaceFrame narrows the width and height to SHORT without a clamp, so a larger number let through
// here would change its value there.
constexpr long GEOMETRY_LIMIT = 32767;

// A decimal number of at most five digits, within the limit; moves text past it.
bool ReadNumber(const char*& text, int* value) {
    // At least one digit is required. A sign is not a digit, so "+-5" fails here once the caller
    // has passed the plus.
    if (*text < '0' || *text > '9') {
        return false;
    }
    long number = 0;
    int digits = 0;
    while (*text >= '0' && *text <= '9') {
        // Counting digits stops the sum at 99999, long before it could overflow. Leading zeros
        // count too: "00100" is read as 100, "000100" is refused.
        if (++digits > 5) {
            return false;
        }
        number = number * 10 + (*text++ - '0');
    }
    // Five digits can still be too many: 32768 gets this far and is refused. The value is written
    // only after this test, though text has already moved.
    if (number > GEOMETRY_LIMIT) {
        return false;
    }
    *value = int(number);
    return true;
}

// Returns the outcome along with writing the line, so that a caller can refuse in a single return
// statement.
CommandLineOutcome Refuse(char* text, size_t size, const char* what, const char* token) {
    std::snprintf(text, size, "corvane: %s '%s' (corvane --help lists the options)\n", what, token);
    return CL_REFUSED;
}

}  // namespace

// Fills a local record and copies it out only on success, so a refused text leaves the caller's
// geometry as it was. "800x600-10+20" gives width 800, height 600, x 10 from the right and y 20
// from the top; on a 1920 x 1080 screen PlaceFrame turns that into x = 1920 - 800 - 10 = 1110 and
// y = 1080 - 600 - 20 = 460.
bool ParseGeometry(const char* text, FirstGeometry* geometry) {
    FirstGeometry read{};
    if (*text == '=') {
        ++text;
    }
    // The size is optional: a text that begins with a sign goes straight to the offsets.
    if (*text >= '0' && *text <= '9') {
        if (!ReadNumber(text, &read.width) || (*text != 'x' && *text != 'X')) {
            return false;
        }
        ++text;
        if (!ReadNumber(text, &read.height) || read.width == 0 || read.height == 0) {
            return false;
        }
        read.sized = true;
    }
    if (*text == '+' || *text == '-') {
        // The sign is kept apart from the number because "-0" and "+0" differ: the first puts the
        // window against the right edge, the second against the left. An X offset without a Y
        // offset is refused.
        read.fromRight = *text++ == '-';
        if (!ReadNumber(text, &read.x) || (*text != '+' && *text != '-')) {
            return false;
        }
        read.fromBottom = *text++ == '-';
        if (!ReadNumber(text, &read.y)) {
            return false;
        }
        read.placed = true;
    }
    // Refuses trailing text, as in "800x600abc", and a text that gave neither part, such as an
    // empty one or a lone "=".
    if (*text != '\0' || !(read.sized || read.placed)) {
        return false;
    }
    *geometry = read;
    return true;
}

// Sets every pointer to nullptr, which the parser reads as "not given yet", and empties the
// toolkit's list.
void ResetCommandLine(CommandLine& commandLine) {
    commandLine = CommandLine{};
}

// Stops at the first error, so after a refusal the record may be partly filled. The stored values
// point into argv, which must outlive the record. The scan works on getopt's global state, so two
// parses must not run at once. Rules between options are tested after the scan, which makes their
// order on the command line irrelevant.
CommandLineOutcome ParseCommandLine(CommandLine& commandLine, int argc, char** argv, char* text,
                                    size_t size) {
    ResetCommandLine(commandLine);
    if (size > 0) {
        text[0] = '\0';
    }
    // The name takes the first place, as in any argv. The literal used when argc is 0 must not be
    // written through.
    commandLine.toolkitArguments.push_back(argc > 0 ? argv[0] : const_cast<char*>("corvane"));
    // Zero starts the scan afresh, as a second parse in one process needs; no messages of its
    // own, the refusal below says it in one line.
    optind = 0;
    opterr = 0;
    // Only noted during the scan, so that a bad option after --help is still refused.
    bool help = false;
    bool version = false;
    for (;;) {
        // Remembers where this option starts, since getopt moves optind past the option and its
        // value. An optind of 0 stands for a fresh scan, which begins at argv[1].
        const int first = optind == 0 ? 1 : optind;
        // "-" keeps arguments that are no options in their place, as code 1; ":" tells a missing
        // value from an unknown option.
        const int code = getopt_long_only(argc, argv, "-:h", OPTIONS, nullptr);
        if (code == -1) {
            break;
        }
        switch (code) {
            case OPT_HELP:
                help = true;
                break;
            case OPT_VERSION:
                version = true;
                break;
            case OPT_NODE:
            case OPT_PROMETHEUS:
            case OPT_FLEET: {
                // A reference to the chosen field, so that the tests and the assignment below
                // serve all three options.
                const char*& value = code == OPT_NODE         ? commandLine.node
                                     : code == OPT_PROMETHEUS ? commandLine.prometheus
                                                              : commandLine.fleet;
                if (value != nullptr) {
                    return Refuse(text, size, "given twice:", argv[first]);
                }
                if (optarg[0] == '\0') {
                    return Refuse(text, size, "an empty URL for", NameOf(code));
                }
                value = optarg;
                break;
            }
            case OPT_INSTANCE:
                if (commandLine.instance != nullptr) {
                    return Refuse(text, size, "given twice:", argv[first]);
                }
                if (optarg[0] == '\0') {
                    return Refuse(text, size, "an empty name for", NameOf(code));
                }
                if (!PrometheusInstanceAllowed(optarg)) {
                    std::snprintf(text, size,
                                  "corvane: --instance takes a name of at most %u characters, "
                                  "none of them a control character\n",
                                  unsigned(COUNTER_SOURCE_NAME_SIZE - 1));
                    return CL_REFUSED;
                }
                commandLine.instance = optarg;
                break;
            case OPT_MATCH:
                if (commandLine.match != nullptr) {
                    return Refuse(text, size, "given twice:", argv[first]);
                }
                // An empty selector is accepted here, unlike an empty URL, and counts as given in
                // the --fleet test below.
                commandLine.match = optarg;
                break;
            case OPT_GEOMETRY:
                if (commandLine.hasGeometry) {
                    return Refuse(text, size, "given twice:", argv[first]);
                }
                // The flag is set only after a successful parse, so hasGeometry implies a geometry
                // with a size, a place or both.
                if (!ParseGeometry(optarg, &commandLine.geometry)) {
                    return Refuse(text, size, "a geometry is WIDTHxHEIGHT+X+Y, not", optarg);
                }
                commandLine.hasGeometry = true;
                break;
            case OPT_TOOLKIT:
                // Copies the entries as they were written: "-platform xcb" at argv[1] moves optind
                // from 1 to 3 and hands on two entries, "-platform=xcb" only one.
                for (int i = first; i < optind; ++i) {
                    commandLine.toolkitArguments.push_back(argv[i]);
                }
                break;
            case ':':
                return Refuse(text, size, "a value is missing after", argv[optind - 1]);
            case 1:
                return Refuse(text, size, "unexpected argument", optarg);
            // Also reached by an abbreviation that fits several names, such as --p, and by a value
            // given to an option that takes none, such as --version=2.
            default:
                return Refuse(text, size, "unknown option", argv[optind - 1]);
        }
    }
    // Whatever follows "--".
    if (optind < argc) {
        return Refuse(text, size, "unexpected argument", argv[optind]);
    }
    // Comes before the rules between options, so --help prints even beside a --match without
    // --fleet. With both flags set, the help wins.
    if (help || version) {
        if (help) {
            std::snprintf(text, size, "%s", HELP_TEXT);
        } else {
            std::snprintf(text, size, "corvane %d.%d\n", CORVANE_VERSION_MAJOR,
                          CORVANE_VERSION_MINOR);
        }
        return CL_DONE;
    }
    if (commandLine.prometheus != nullptr && commandLine.node == nullptr &&
        commandLine.instance == nullptr) {
        std::snprintf(text, size,
                      "corvane: --prometheus needs --node, the node whose history it holds, or "
                      "--instance, the instance to watch through it\n");
        return CL_REFUSED;
    }
    if (commandLine.fleet != nullptr && commandLine.node != nullptr) {
        std::snprintf(text, size,
                      "corvane: --fleet watches the nodes of a server, --node one node: not "
                      "both\n");
        return CL_REFUSED;
    }
    if (commandLine.match != nullptr && commandLine.fleet == nullptr) {
        std::snprintf(text, size,
                      "corvane: --match needs --fleet, the server whose nodes it "
                      "narrows\n");
        return CL_REFUSED;
    }
    // Catches --instance beside --node alone, a pair that passes the tests above.
    if (commandLine.instance != nullptr && commandLine.prometheus == nullptr) {
        std::snprintf(text, size,
                      "corvane: --instance needs --prometheus, the server that labels the node "
                      "so\n");
        return CL_REFUSED;
    }
    // The text is still the empty string set at the start. The URLs have only been tested for not
    // being empty.
    return CL_RUN;
}

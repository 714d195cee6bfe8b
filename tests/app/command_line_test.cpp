// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_entry.h"
#include "platform/doscalls.h"
#include "sampler/sampler_thread.h"
#include "shell/watched_source.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"

namespace {

// Owns the strings of one command line, as main's argv would.
struct Arguments {
    // The vector is taken by value and moved in, so the table a case comes from stays untouched.
    // Pointers are taken only once the program's name is in front, because inserting moves the
    // strings and would leave earlier pointers dangling. After construction the strings must not
    // be changed or grown.
    explicit Arguments(std::vector<std::string> given) : strings(std::move(given)) {
        strings.insert(strings.begin(), "corvane");
        // Iterates by reference, since a copy would yield the address of a temporary that is gone
        // after the loop step.
        for (std::string& s : strings) {
            pointers.push_back(s.data());
        }
        // main's argv ends with a null pointer at index argc, so a parser that walks to that null
        // finds it here too.
        pointers.push_back(nullptr);
    }
    // Counts the strings, not the pointers, so the closing null is left out: {"--node", "x"} gives
    // 3 with the program's name.
    int argc() const { return int(strings.size()); }
    // The pointers lead into this object's own strings, so they are valid only while it lives, and
    // a copy of the object would still point into the original.
    char** argv() { return pointers.data(); }

    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// One row of the parser's table. The fields after the text are compared only when the outcome is
// CL_RUN; in the other rows they are null or empty fillers.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    CommandLineOutcome outcome;
    // The text must start with this.
    const char* text;
    // Null means that the parser must leave no address, which differs from an empty one: an empty
    // URL is refused.
    const char* node;
    const char* prometheus;
    // What goes on to the toolkit after the program's name.
    std::vector<std::string> toolkit;
    // Placed last with a default so that rows without an instance can leave it out.
    const char* instance = nullptr;
};

// The longest instance name taken, and one longer.
const std::string LONGEST_INSTANCE(COUNTER_SOURCE_NAME_SIZE - 1, 'i');
// One character past the limit: a name needs room for its closing null, so
// COUNTER_SOURCE_NAME_SIZE - 1 characters fit and this one does not. The refusal expected below
// states that limit as 271. Both strings must stay above the table, which copies them and keeps a
// pointer into the longest one; globals of one source file are built in the order they are
// written.
const std::string TOO_LONG_INSTANCE(COUNTER_SOURCE_NAME_SIZE, 'i');

// Each row is parsed on its own command line. Options appear with one dash or two, and with their
// value after a space or after an equals sign; where a refusal quotes an argument, it is expected
// as typed, such as '--geometry=20x20' when it follows -geometry. Boundary rows come in pairs,
// such as the longest instance beside the one a character longer.
const ParseCase PARSE_CASES[] = {
    {"nothing", {}, CL_RUN, "", nullptr, nullptr, {}},
    {"node", {"--node", "http://host:9100"}, CL_RUN, "", "http://host:9100", nullptr, {}},
    {"nodeWithEquals", {"--node=https://h"}, CL_RUN, "", "https://h", nullptr, {}},
    {"nodeAndPrometheus",
     {"--prometheus", "http://p:9090", "--node", "http://n:9100"},
     CL_RUN,
     "",
     "http://n:9100",
     "http://p:9090",
     {}},
    {"instance",
     {"--node", "http://127.0.0.1:9100", "--prometheus", "http://p:9090", "--instance",
      "localhost:9100"},
     CL_RUN,
     "",
     "http://127.0.0.1:9100",
     "http://p:9090",
     {},
     "localhost:9100"},
    {"instanceWithEquals",
     {"--instance=a b", "--node", "http://n", "--prometheus", "http://p"},
     CL_RUN,
     "",
     "http://n",
     "http://p",
     {},
     "a b"},
    {"longestInstance",
     {"--node", "http://n", "--prometheus", "http://p", "--instance", LONGEST_INSTANCE},
     CL_RUN,
     "",
     "http://n",
     "http://p",
     {},
     LONGEST_INSTANCE.c_str()},
    {"instanceTooLong",
     {"--node", "http://n", "--prometheus", "http://p", "--instance", TOO_LONG_INSTANCE},
     CL_REFUSED,
     "corvane: --instance takes a name of at most 271 characters, none of them a control "
     "character\n",
     nullptr,
     nullptr,
     {}},
    {"instanceWithAControlCharacter",
     {"--node", "http://n", "--prometheus", "http://p", "--instance", "a\nb"},
     CL_REFUSED,
     "corvane: --instance takes a name of at most 271 characters",
     nullptr,
     nullptr,
     {}},
    {"emptyInstance",
     {"--node", "http://n", "--prometheus", "http://p", "--instance="},
     CL_REFUSED,
     "corvane: an empty name for 'instance'",
     nullptr,
     nullptr,
     {}},
    {"instanceTwice",
     {"--node", "http://n", "--prometheus", "http://p", "--instance", "a", "-instance", "b"},
     CL_REFUSED,
     "corvane: given twice: '-instance'",
     nullptr,
     nullptr,
     {}},
    {"instanceWithoutPrometheus",
     {"--node", "http://n", "--instance", "n:9100"},
     CL_REFUSED,
     "corvane: --instance needs --prometheus, the server that labels the node so\n",
     nullptr,
     nullptr,
     {}},
    {"instanceAlone",
     {"--instance", "n:9100"},
     CL_REFUSED,
     "corvane: --instance needs --prometheus",
     nullptr,
     nullptr,
     {}},
    {"missingInstanceValue",
     {"--node", "http://n", "--prometheus", "http://p", "--instance"},
     CL_REFUSED,
     "corvane: a value is missing after '--instance'",
     nullptr,
     nullptr,
     {}},
    {"qtOptionsGoOnUntouched",
     {"-platform", "offscreen", "--node", "http://n", "-display=:3", "-reverse"},
     CL_RUN,
     "",
     "http://n",
     nullptr,
     {"-platform", "offscreen", "-display=:3", "-reverse"}},
    {"help", {"--help"}, CL_DONE, "Usage: corvane [OPTION]...", nullptr, nullptr, {}},
    {"shortHelp", {"-h"}, CL_DONE, "Usage: corvane [OPTION]...", nullptr, nullptr, {}},
    {"helpWinsOverBadValues",
     {"--help", "--prometheus", "http://p"},
     CL_DONE,
     "Usage:",
     nullptr,
     nullptr,
     {}},
    {"version", {"--version"}, CL_DONE, "corvane " CORVANE_VERSION_TEXT "\n", nullptr, nullptr, {}},
    {"unknownOption",
     {"--bogus"},
     CL_REFUSED,
     "corvane: unknown option '--bogus'",
     nullptr,
     nullptr,
     {}},
    {"unknownShortOption",
     {"-x"},
     CL_REFUSED,
     "corvane: unknown option '-x'",
     nullptr,
     nullptr,
     {}},
    {"missingValue",
     {"--node"},
     CL_REFUSED,
     "corvane: a value is missing after '--node'",
     nullptr,
     nullptr,
     {}},
    {"missingQtValue",
     {"-platform"},
     CL_REFUSED,
     "corvane: a value is missing after '-platform'",
     nullptr,
     nullptr,
     {}},
    {"emptyUrl",
     {"--node", ""},
     CL_REFUSED,
     "corvane: an empty URL for 'node'",
     nullptr,
     nullptr,
     {}},
    {"nodeTwice",
     {"--node", "http://a", "--node", "http://b"},
     CL_REFUSED,
     "corvane: given twice: '--node'",
     nullptr,
     nullptr,
     {}},
    {"instanceThroughPrometheus",
     {"--prometheus", "http://p:9090", "--instance", "node1:9100"},
     CL_RUN,
     "",
     nullptr,
     "http://p:9090",
     {},
     "node1:9100"},
    {"prometheusAlone",
     {"--prometheus", "http://p"},
     CL_REFUSED,
     "corvane: --prometheus needs --node",
     nullptr,
     nullptr,
     {}},
    {"strayArgument",
     {"extra"},
     CL_REFUSED,
     "corvane: unexpected argument 'extra'",
     nullptr,
     nullptr,
     {}},
    {"geometryStaysWithTheMonitor",
     {"-geometry", "600x300+100+100", "-display", ":5"},
     CL_RUN,
     "",
     nullptr,
     nullptr,
     {"-display", ":5"}},
    {"badGeometry",
     {"-geometry", "600x"},
     CL_REFUSED,
     "corvane: a geometry is WIDTHxHEIGHT+X+Y, not '600x'",
     nullptr,
     nullptr,
     {}},
    {"geometryTwice",
     {"-geometry", "10x10", "--geometry=20x20"},
     CL_REFUSED,
     "corvane: given twice: '--geometry=20x20'",
     nullptr,
     nullptr,
     {}},
    {"argumentAfterDashes",
     {"--", "extra"},
     CL_REFUSED,
     "corvane: unexpected argument 'extra'",
     nullptr,
     nullptr,
     {}},
    {"fleetAndMatch",
     {"--fleet", "http://p:9090", "--match", "job=\"node\""},
     CL_RUN,
     "",
     nullptr,
     nullptr,
     {}},
    {"fleetAndNode",
     {"--fleet", "http://p:9090", "--node", "http://n:9100"},
     CL_REFUSED,
     "corvane: --fleet watches the nodes of a server, --node one node: not both",
     nullptr,
     nullptr,
     {}},
    {"matchAlone",
     {"--match", "job=\"node\""},
     CL_REFUSED,
     "corvane: --match needs --fleet",
     nullptr,
     nullptr,
     {}},
    {"fleetTwice",
     {"--fleet", "http://p", "--fleet", "http://q"},
     CL_REFUSED,
     "corvane: given twice: '--fleet'",
     nullptr,
     nullptr,
     {}},
    {"fleetEmpty", {"--fleet="}, CL_REFUSED, "corvane: an empty URL for", nullptr, nullptr, {}},
};

// Makes null comparable and printable: building a std::string from a null pointer is undefined,
// and comparing the pointers themselves would compare addresses and not text.
std::string OrNone(const char* text) {
    return text != nullptr ? text : "(none)";
}

TEST(CommandLineTest, ParsesTheOptionsAndHandsTheToolkitItsOwn) {
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that the strings outlive the checks on commandLine, whose
        // pointers may lead into them.
        Arguments args(c.args);
        char text[2048];
        EXPECT_EQ(ParseCommandLine(commandLine, args.argc(), args.argv(), text, sizeof text),
                  c.outcome);
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the text begins with the expected prefix and npos that it does not. The empty prefix of
        // the CL_RUN rows matches at 0 whatever the text is.
        EXPECT_EQ(std::string(text).rfind(c.text, 0), 0u) << text;
        // The first newline must also be the last character: "ab\n" has length 3 and its newline
        // at 2. A second line would put the first newline earlier, and a missing one gives npos.
        if (c.outcome == CL_REFUSED) {
            // One line.
            EXPECT_EQ(std::string(text).find('\n'), std::strlen(text) - 1) << text;
        }
        if (c.outcome != CL_RUN) {
            continue;
        }
        EXPECT_EQ(OrNone(commandLine.node), OrNone(c.node));
        EXPECT_EQ(OrNone(commandLine.prometheus), OrNone(c.prometheus));
        EXPECT_EQ(OrNone(commandLine.instance), OrNone(c.instance));
        // Skips the program's name, which is checked by itself below. The remaining entries are
        // each turned into a string, so the list must hold at least the name and must not end in a
        // null pointer.
        std::vector<std::string> toolkit(commandLine.toolkitArguments.begin() + 1,
                                         commandLine.toolkitArguments.end());
        EXPECT_EQ(toolkit, c.toolkit);
        EXPECT_STREQ(commandLine.toolkitArguments[0], "corvane");
    }
}

// X's geometry strings: a size, a place, or both; offsets from either edge; nothing else.
TEST(CommandLineTest, ReadsAnXGeometry) {
    // The expected values are in the order sized, width, height, placed, x, y, fromRight,
    // fromBottom. An offset's sign goes into the flag and not into the number: "300x200-10+20"
    // gives x 10 from the right and y 20 from the top. The flag is needed because "+0-0" means the
    // bottom edge, and a plain integer cannot tell -0 from 0. At the edges, 32767 is taken while
    // 32768 and 0 as a size are refused, and so is "0000001x1" although its value would be 1.
    const struct {
        const char* text;
        // False for text that must be refused; the geometry beside it is then an empty filler that
        // is not compared.
        bool read;
        FirstGeometry geometry;
    } cases[] = {
        {"600x300+100+100", true, {true, 600, 300, true, 100, 100, false, false}},
        {"=640X480", true, {true, 640, 480, false, 0, 0, false, false}},
        {"+0-0", true, {false, 0, 0, true, 0, 0, false, true}},
        {"300x200-10+20", true, {true, 300, 200, true, 10, 20, true, false}},
        {"32767x32767-32767-32767", true, {true, 32767, 32767, true, 32767, 32767, true, true}},
        {"", false, {}},
        {"=", false, {}},
        {"600", false, {}},
        {"600x", false, {}},
        {"0x300", false, {}},
        {"600x0", false, {}},
        {"32768x10", false, {}},
        {"0000001x1", false, {}},
        {"600x300+100", false, {}},
        {"600x300+100+", false, {}},
        {"600x300 +1+1", false, {}},
        {"600x300+1+1x", false, {}},
        {"-5x5", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Zeroed for each case, so that no value from the case before can pass for one read now.
        FirstGeometry geometry{};
        // The result must match before the fields mean anything, so a mismatch here ends the whole
        // test and the remaining strings are not tried.
        ASSERT_EQ(ParseGeometry(c.text, &geometry), c.read);
        if (c.read) {
            EXPECT_EQ(geometry.sized, c.geometry.sized);
            EXPECT_EQ(geometry.width, c.geometry.width);
            EXPECT_EQ(geometry.height, c.geometry.height);
            EXPECT_EQ(geometry.placed, c.geometry.placed);
            EXPECT_EQ(geometry.x, c.geometry.x);
            EXPECT_EQ(geometry.y, c.geometry.y);
            EXPECT_EQ(geometry.fromRight, c.geometry.fromRight);
            EXPECT_EQ(geometry.fromBottom, c.geometry.fromBottom);
        }
    }
}

// Looks for each option's spelling, with the name of its value where it takes one, anywhere in the
// help text. An option added to the help needs its own entry in this list to be covered.
TEST(CommandLineTest, HelpNamesEveryOption) {
    Arguments args({"--help"});
    // Must be large enough for the whole help, because an option cut off at the end would be
    // reported as missing.
    char text[2048];
    ASSERT_EQ(ParseCommandLine(commandLine, args.argc(), args.argv(), text, sizeof text), CL_DONE);
    for (const char* option :
         {"--node URL", "--prometheus URL", "--instance NAME", "--fleet URL", "--match SELECTOR",
          "-geometry WxH+X+Y", "-h, --help", "--version", "-platform", "-display"}) {
        EXPECT_NE(std::string(text).find(option), std::string::npos) << option;
    }
}

using CommandLineEntryTest = ShellTest;

// One run of the whole program: its arguments, the exit code it must return and the handle its
// single message must go to.
struct EntryCase {
    std::vector<std::string> args;
    int exitCode;
    USHORT handle;
};

TEST_F(CommandLineEntryTest, HelpVersionAndRefusalsEndBeforeTheWindowSystemStarts) {
    // Text that was asked for goes to standard output with exit code 0; a refused command line
    // goes to standard error with 2.
    const EntryCase cases[] = {
        {{"--help"}, 0, STDOUT_HANDLE},
        {{"--version"}, 0, STDOUT_HANDLE},
        {{"--bogus"}, 2, STDERR_HANDLE},
        {{"--node"}, 2, STDERR_HANDLE},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The checks below count calls and messages of a single run, so what the previous case
        // recorded has to be gone first.
        ResetFake();
        Arguments args(c.args);
        EXPECT_EQ(RunProgram(commandLine, testMonitor, args.argc(), args.argv()), c.exitCode);
        EXPECT_EQ(fakeLog.Count("WinInitialize"), 0u);
        // Stops the test unless there is exactly one message, since the next line reads the first
        // element and would run past the end of an empty list.
        ASSERT_EQ(fakeDos.putMessages.size(), 1u);
        EXPECT_EQ(fakeDos.putMessages[0].first, c.handle);
    }
}

// The node's and the server's addresses are checked before the window system starts: the node's
// by opening its source, which fetches nothing. A refusal is one line naming the option and the
// source's reason, exit code 2. An address that is taken names the node, tells whether its pages
// have a size, and is what the sampler reads.
TEST_F(CommandLineEntryTest, SourcesAreCheckedBeforeTheWindowSystemStarts) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        // What the fake source reports when it is opened; an empty string lets the opening
        // succeed.
        const char* nodeRefusal;
        const char* serverRefusal;
        int exitCode;
        const char* line;
        // The address the source is opened by, and its name.
        const char* opened = "http://n:9100";
        const char* sourceName = "n:9100";
    } cases[] = {
        {"node refused",
         {"--node", "ftp://n"},
         "The node's address must begin with http:// or https://.",
         "",
         2,
         "corvane: --node: The node's address must begin with http:// or https://.\n"},
        {"server refused",
         {"--node", "http://n:9100", "--prometheus", "gopher://p"},
         "",
         "The Prometheus server's address must begin with http:// or https://.",
         2,
         "corvane: --prometheus: The Prometheus server's address must begin with http:// or "
         "https://.\n"},
        {"both taken",
         {"--node", "http://n:9100", "--prometheus", "http://p:9090"},
         "",
         "",
         1,
         nullptr},
        // An instance alone is read through the server, which the label cannot escape from.
        {"instance taken",
         {"--prometheus", "http://p:9090", "--instance", "node1 \"x\":9100"},
         "",
         "",
         1,
         nullptr,
         "prometheus+http://p:9090 node1 \"x\":9100",
         "node1 \"x\":9100"},
        {"instance's server refused",
         {"--prometheus", "gopher://alice:secret@p", "--instance", "node1:9100"},
         "",
         "",
         2,
         "corvane: --prometheus: The Prometheus server's address must begin with http:// or "
         "https://.\n",
         ""},
        {"instance's source refused",
         {"--prometheus", "http://p:9090", "--instance", "node1:9100"},
         "Too many instances are watched at once.",
         "",
         2,
         "corvane: --prometheus: Too many instances are watched at once.\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFake();
        ResetProgramState();
        // Lets an accepted command line end right after the checks: the failed start gives exit
        // code 1, which stays distinct from the 2 of a refusal, and no window is needed.
        fakeWin.initializeFails = true;
        // The 0 given here goes with the noPageSize of 1 expected at the end of the case.
        FakeSetCounterSource(c.sourceName, 0);
        FakeSetCountersOpenFail(c.nodeRefusal[0] != '\0', c.nodeRefusal);
        FakeSetHistoryServerRefused(c.serverRefusal);
        Arguments args(c.args);
        EXPECT_EQ(RunProgram(commandLine, testMonitor, args.argc(), args.argv()), c.exitCode);
        // Also pins the order of the checks: in the row "server refused" the node's address is
        // expected as opened although the run is refused, so the node comes before the server. An
        // instance whose server is refused opens nothing.
        EXPECT_EQ(FakeOpenedSource(), c.nodeRefusal[0] != '\0' ? "" : c.opened);
        if (c.line != nullptr) {
            EXPECT_EQ(fakeLog.Count("WinSetToolkitArguments"), 0u);
            ASSERT_EQ(fakeDos.putMessages.size(), 1u);
            // The whole line is compared, not just its start, so the row whose server address
            // carries a user name and password also shows that the refusal does not repeat them.
            EXPECT_EQ(fakeDos.putMessages[0],
                      (std::pair<USHORT, std::string>{STDERR_HANDLE, c.line}));
            continue;
        }
        // An accepted command line prints nothing itself, even though the window system then fails
        // to start.
        EXPECT_TRUE(fakeDos.putMessages.empty());
        EXPECT_STREQ(watchedSource.name, c.sourceName);
        EXPECT_EQ(watchedSource.noPageSize, 1);
        // The check closed its source again; the sampler opens the node for itself.
        ResetFakeCounters();
        // Starting the sampler by hand stands in for the window, which never came up. The fake
        // counters were just cleared, so the address seen next can only come from the sampler's
        // own opening.
        SamplerState state{};
        EXPECT_TRUE(SamplerStart(sampler, state));
        EXPECT_EQ(FakeOpenedSource(), c.opened);
        // Ended before the iteration is over, because the state is local to it and the next round
        // resets the fakes.
        SamplerEnd(state);
    }
}

// The instance given reaches the history query beside the node's name, as the label the server
// gives the node; without it the query names none, and the server's is looked for.
TEST_F(CommandLineEntryTest, TheInstanceGivenReachesTheHistoryQuery) {
    // Both ways run through the same steps, so the label in the query is the only expectation that
    // differs.
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given);
        ResetFake();
        ResetProgramState();
        fakeWin.initializeFails = true;
        FakeSetCounterSource("127.0.0.1:9100", 0);
        std::vector<std::string> line = {"--node", "http://127.0.0.1:9100", "--prometheus",
                                         "http://p:9090"};
        if (given) {
            line.insert(line.end(), {"--instance", "localhost:9100"});
        }
        Arguments args(line);
        // Run for what it leaves behind: the parsed commandLine and the prepared sampler, both
        // used below. Exit code 1 means that the arguments were accepted and only the window
        // system failed.
        EXPECT_EQ(RunProgram(commandLine, testMonitor, args.argc(), args.argv()), 1);
        ResetFakeCounters();
        // Set a second time because the reset above also clears the source's name, which the query
        // is expected to carry.
        FakeSetCounterSource("127.0.0.1:9100", 0);
        // As the window does when it starts the sampler.
        SetSamplerHistory(sampler.setup, commandLine.prometheus, 60);
        SamplerState state{};
        EXPECT_TRUE(SamplerStart(sampler, state));
        const std::vector<FakeHistoryQuery> queries = FakeHistoryQueries();
        // Exactly one query may exist, and the check also guards the indexing that follows.
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].server, "http://p:9090");
        // The node's own name is expected here whether or not an instance was given; the given one
        // travels separately as the label and does not replace it.
        EXPECT_EQ(queries[0].instance, "127.0.0.1:9100");
        EXPECT_EQ(queries[0].label, given ? "localhost:9100" : "");
        SamplerEnd(state);
    }
    // The sampler holds the arguments' strings no longer than they live.
    ResetProgramState();
}

// The toolkit's options stand before --node on this command line. The program's name stays in
// front of what is handed over, while --node and its value are kept back and end up in
// commandLine.
TEST_F(CommandLineEntryTest, TheToolkitGetsItsOptionsBeforeItStarts) {
    fakeWin.initializeFails = true;
    Arguments args({"-platform", "offscreen", "--node", "http://n:9100"});
    EXPECT_EQ(RunProgram(commandLine, testMonitor, args.argc(), args.argv()), 1);
    EXPECT_EQ(fakeWin.toolkitArguments,
              (std::vector<std::string>{"corvane", "-platform", "offscreen"}));
    EXPECT_STREQ(commandLine.node, "http://n:9100");
}

}  // namespace

// The fleet's server and selector are checked before the window system starts, as a node's
// are; both taken, the fleet's window is what starts.
TEST_F(CommandLineEntryTest, TheFleetsServerAndSelectorAreCheckedFirst) {
    // The refused selector would, in PromQL, close the braces around it and add a second selector
    // with "or", reaching past the fleet it is meant to narrow; a brace is therefore refused.
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* serverRefusal;
        int exitCode;
        const char* line;
    } cases[] = {
        {"server refused",
         {"--fleet", "gopher://p"},
         "The Prometheus server's address must begin with http:// or https://.",
         2,
         "corvane: --fleet: The Prometheus server's address must begin with http:// or "
         "https://.\n"},
        {"selector refused",
         {"--fleet", "http://p:9090", "--match", "job=\"node\"} or {a=\"b\""},
         "",
         2,
         "corvane: --match: The selector holds a brace.\n"},
        {"both taken", {"--fleet", "http://p:9090", "--match", "job=\"node\""}, "", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFake();
        ResetProgramState();
        // With the start made to fail, an accepted fleet ends with exit code 1 after one attempt,
        // and refusals end with 2 before any attempt.
        fakeWin.initializeFails = true;
        FakeSetHistoryServerRefused(c.serverRefusal);
        Arguments args(c.args);
        EXPECT_EQ(RunProgram(commandLine, testMonitor, args.argc(), args.argv()), c.exitCode);
        // Holds for the accepted row as well: checking a fleet opens no single node's source.
        EXPECT_EQ(FakeOpenedSource(), "");
        if (c.line != nullptr) {
            EXPECT_EQ(fakeLog.Count("WinInitialize"), 0u);
            ASSERT_EQ(fakeDos.putMessages.size(), 1u);
            EXPECT_EQ(fakeDos.putMessages[0],
                      (std::pair<USHORT, std::string>{STDERR_HANDLE, c.line}));
        } else {
            // Proves that the run got past the checks: the window system was asked to start once,
            // and that failure gave the exit code.
            EXPECT_EQ(fakeLog.Count("WinInitialize"), 1u);
        }
    }
}

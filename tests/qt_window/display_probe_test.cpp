// SPDX-License-Identifier: MIT
// The display probe without a display: one clear reason, and WinInitialize refusing with that
// line instead of letting Qt abort.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/pmwin.h"
#include "platform/qt/qt_display_probe.h"

namespace {

// Sets the environment variables by which Qt picks a platform and a display, then checks what the
// probe and WinInitialize make of them. Apply sets or removes all three platform variables
// together, so no case depends on the one before or on the session running the test. Refusals by
// the probe are tested in this process; starts that reach Qt itself run in a child process, since
// they end it or leave an application behind.
struct Environment {
    const char* platform;
    const char* display;
    const char* wayland;
    const char* problem;  // nullptr: a display is taken as reachable
};

// A null pointer removes the variable while "" sets it to empty. The two states differ for getenv,
// and the cases below expect the same answer for both.
void Apply(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

void Apply(const Environment& environment) {
    Apply("QT_QPA_PLATFORM", environment.platform);
    Apply("DISPLAY", environment.display);
    Apply("WAYLAND_DISPLAY", environment.wayland);
}

class DisplayProbeTest : public ::testing::Test {
  protected:
    // Wayland sockets are looked up in this folder. A folder that does not exist keeps a
    // compositor of the running session from being found.
    void SetUp() override { setenv("XDG_RUNTIME_DIR", "/nonexistent-corvane-runtime", 1); }
};

TEST_F(DisplayProbeTest, SaysWhyNoDisplayCanBeOpened) {
    const Environment cases[] = {
        {nullptr, nullptr, nullptr, "cannot open the display: DISPLAY is not set"},
        {"", "", "", "cannot open the display: DISPLAY is not set"},
        {nullptr, ":4711", nullptr,
         "cannot open the display: no X server answers at DISPLAY=:4711"},
        {nullptr, nullptr, "wayland-4711",
         "cannot open the display: the Wayland display cannot be used and DISPLAY is not set"},
        {"offscreen", nullptr, nullptr, nullptr},
        {"xcb", nullptr, nullptr, "cannot open the display: DISPLAY is not set"},
        {"xcb:nograb", ":4711", nullptr,
         "cannot open the display: no X server answers at DISPLAY=:4711"},
        // Qt goes on to the next platform of a list, and tells of a platform it lacks itself.
        {"xcb;offscreen", nullptr, nullptr, nullptr},
        {"bogus", nullptr, nullptr, nullptr},
    };
    for (const Environment& environment : cases) {
        Apply(environment);
        // A null problem is compared as the empty string, the probe's answer when it has no
        // objection.
        EXPECT_EQ(QtDisplayProblem(), std::string(environment.problem ? environment.problem : ""))
            << (environment.display ? environment.display : "(no DISPLAY)");
    }
}

TEST_F(DisplayProbeTest, WinInitializeRefusesWithOneLine) {
    // Unsets all three variables. The fourth member is only an expectation and plays no part in
    // Apply.
    Apply(Environment{nullptr, nullptr, nullptr, nullptr});
    testing::internal::CaptureStderr();
    EXPECT_EQ(WinInitialize(0), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "corvane: cannot open the display: DISPLAY is not set\n");
    // A refused start leaves nothing to build on: the queue is refused as well, with no crash.
    EXPECT_EQ(WinCreateMsgQueue(0, 0), 0u);
}

TEST_F(DisplayProbeTest, PlatformQtCannotOpenEndsWithOneLineAndExitCode1) {
    // The probe lets unknown platform names pass, so these failures come from Qt. The patterns are
    // anchored at both ends and allow a line break only at the end, which holds the output to a
    // single line.
    const std::pair<const char*, const char*> cases[] = {
        {"bogus",
         "^corvane: cannot open the display: Could not find the Qt platform plugin "
         "\"bogus\"[^\n]*\n$"},
        {"bogus;other",
         "^corvane: cannot open the display: [^\n]*\"bogus\"[^\n]*\"other\"[^\n]*\n$"},
    };
    for (const auto& [platform, line] : cases) {
        Apply(Environment{platform, nullptr, nullptr, nullptr});
        // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
        // program.
        EXPECT_EXIT(WinInitialize(0), testing::ExitedWithCode(1), line) << platform;
    }
}

TEST_F(DisplayProbeTest, QtsMessagesOfAStartThatWorksAreStillShown) {
    Apply(Environment{"offscreen", nullptr, nullptr, nullptr});
    // A style name Qt does not know makes it print a warning while the start still succeeds.
    setenv("QT_STYLE_OVERRIDE", "bogus", 1);
    // The child exits with 0 only if its folder was made and WinInitialize succeeded, otherwise
    // with 2, so a failed start cannot pass because of the message alone. _exit skips the usual
    // flushing, hence the explicit fflush before it.
    EXPECT_EXIT(
        {
            // A started Qt makes its runtime folder if it is missing: one of the child's own.
            char runtime[] = "/tmp/corvane-probe-XXXXXX";
            const bool started = mkdtemp(runtime) != nullptr &&
                                 setenv("XDG_RUNTIME_DIR", runtime, 1) == 0 &&
                                 WinInitialize(0) != 0;
            std::fflush(stderr);
            rmdir(runtime);
            _exit(started ? 0 : 2);
        },
        testing::ExitedWithCode(0), "QApplication: invalid style override 'bogus'");
    // The variable was set in the parent as well and would reach later tests.
    unsetenv("QT_STYLE_OVERRIDE");
}

}  // namespace

// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "app/program_entry.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_log.h"

namespace {

using EntryTest = ShellTest;

// Runs the whole program entry against the fake window system, once with initialization failing
// and once from start-up through the message loop to teardown.
char programName[] = "corvane";
// Ends with a null pointer as argv does, while the count passed along is 1.
char* bareCommandLine[] = {programName, nullptr};

TEST_F(EntryTest, WithoutADisplayEndsAtOnceWithCodeOne) {
    fakeWin.initializeFails = true;
    EXPECT_EQ(ProgramEntry(1, bareCommandLine), 1);
    // Comparing the full list shows that nothing is created, and nothing torn down, after the
    // failed initialization.
    EXPECT_EQ(fakeLog.Ops(), (std::vector<std::string>{"WinSetToolkitArguments", "WinInitialize"}));
}

TEST_F(EntryTest, RunsTheLoopUntilTheWindowClosesThenTearsDown) {
    int idles = 0;
    fakeWin.onIdle = [&] {
        // Only the first idle posts the exit command. Later ones would just be counted, which lets
        // the check on idles tell how the loop ended.
        if (idles++ == 0) {
            FakePostMsg(FAKE_HWND_CLIENT, WM_COMMAND, MPFROMSHORT(IDM_EXIT),
                        MPFROM2SHORT(CMDSRC_ACCELERATOR, 0));
        }
    };
    EXPECT_EQ(ProgramEntry(1, bareCommandLine), 0);
    // Teardown runs against the order of creation: the window goes before the queue it uses, and
    // the queue before the final WinTerminate.
    ExpectInOrder({{"WinSetToolkitArguments"},
                   {"WinInitialize"},
                   {"WinCreateMsgQueue"},
                   {"WinRegisterClass"},
                   {"WinCreateStdWindow"},
                   {"WinDispatchMsg"},
                   {"WinDestroyWindow"},
                   {"WinDestroyMsgQueue"},
                   {"WinTerminate"}});
    const FakeCall& reg = fakeLog.calls[FindCall("WinRegisterClass")];
    EXPECT_EQ(reg.text, "corvane");
    EXPECT_EQ(reg.args, (std::vector<LONG>{LONG(FAKE_HAB), LONG(CS_MOVENOTIFY), 0}));
    const FakeCall& create = fakeLog.calls[FindCall("WinCreateStdWindow")];
    // Must be the same name that was registered above, or the window would not get this program's
    // class.
    EXPECT_EQ(create.text, "corvane");
    EXPECT_EQ(create.args,
              (std::vector<LONG>{LONG(HWND_DESKTOP), LONG(0x80000002), 0x043F, 0, 0, IDR_MAIN}));
    EXPECT_EQ(fakeLog.calls[FindCall("WinCreateMsgQueue")].args,
              (std::vector<LONG>{LONG(FAKE_HAB), 0}));
    // The loop ended on WM_QUIT, not on an empty queue.
    EXPECT_EQ(idles, 1);
    EXPECT_TRUE(fakeWin.quitPosted);
    EXPECT_TRUE(fakeWin.frameDestroyed);
}

}  // namespace

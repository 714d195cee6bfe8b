// SPDX-License-Identifier: MIT
// More monitors in one running process: a window opened for an instance watched through its
// Prometheus server stands beside the first with a Monitor, a sampler thread, a title and
// settings of its own, the instance's records and never this machine's; closing either ends it
// alone, and closing the last ends the message loop; and what cannot be opened is said.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/monitor_windows.h"
#include "app/program_entry.h"
#include "settings/options.h"
#include "tests/app/shell_fixture.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"

namespace {

using MonitorWindowsTest = ShellTest;

constexpr const char* SERVER = "http://p:9090";
constexpr const char* INSTANCE = "node1:9100";
constexpr HWND SECOND_FRAME = FAKE_HWND_OTHER_FRAME_FIRST;
constexpr HWND SECOND_CLIENT = FAKE_HWND_OTHER_FRAME_FIRST + 1;
constexpr USHORT LOCAL_SECONDS = 3;
constexpr USHORT INSTANCE_SECONDS = 7;

std::string InstanceKey() {
    char key[PROFILE_KEY_SIZE];
    FormatProfileKey(INSTANCE, key, sizeof key);
    return key;
}

std::string Bytes(const OptionsRecord& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

USHORT StoredSeconds(const std::string& key) {
    const auto found = fakeProfile.values.find({PROFILE_APP, key});
    if (found == fakeProfile.values.end() || found->second.size() != sizeof(OptionsRecord)) {
        return 0;
    }
    OptionsRecord record{};
    std::memcpy(&record, found->second.data(), sizeof record);
    return record.secondsPerPoint;
}

// This machine's record and the instance's, with intervals of their own.
void StoreRecords() {
    OptionsRecord local = DefaultRecord();
    local.secondsPerPoint = LOCAL_SECONDS;
    StoreRecord(local);
    OptionsRecord instance = DefaultRecord();
    instance.secondsPerPoint = INSTANCE_SECONDS;
    fakeProfile.values[{PROFILE_APP, InstanceKey()}] = Bytes(instance);
    FakeSetCounterSource(INSTANCE, 0);
}

// Runs the program, calling each step in turn whenever its message loop is idle; answers its
// exit code and how many steps ran.
int RunSteps(const std::vector<std::function<void()>>& steps, size_t* ran) {
    *ran = 0;
    fakeWin.onIdle = [&] {
        if (*ran < steps.size()) {
            steps[(*ran)++]();
        }
    };
    char name[] = "corvane";
    char* argv[] = {name, nullptr};
    return RunProgram(commandLine, testMonitor, 1, argv);
}

// The second monitor as its window's user pointer finds it, once opened.
Monitor* OpenSecond() {
    char reason[256] = "unset";
    EXPECT_TRUE(OpenMonitorWindow(nullptr, SERVER, INSTANCE, reason, sizeof reason)) << reason;
    EXPECT_STREQ(reason, "");
    return static_cast<Monitor*>(WindowUserPointer(SECOND_CLIENT));
}

TEST_F(MonitorWindowsTest, ASecondMonitorStandsBesideTheFirstAndClosesAlone) {
    StoreRecords();
    size_t ran = 0;
    const int exitCode = RunSteps(
        {[] {
             Monitor* second = OpenSecond();
             ASSERT_NE(second, nullptr);
             ASSERT_NE(second, &testMonitor);
             EXPECT_EQ(MonitorWindowsOpen(), 2u);
             // Its own source, history server, title, settings and sampler thread.
             EXPECT_EQ(FakeOpenedSource(), "prometheus+http://p:9090 node1:9100");
             EXPECT_STREQ(second->sampler.setup.source, "prometheus+http://p:9090 node1:9100");
             EXPECT_STREQ(second->sampler.setup.instance, INSTANCE);
             EXPECT_STREQ(second->sampler.setup.historyServer, SERVER);
             EXPECT_EQ(second->sampler.setup.historySeconds, HISTORY_POINTS * INSTANCE_SECONDS);
             EXPECT_EQ(fakeWin.windows[SECOND_FRAME].text,
                       "node1:9100 - Swapping/Discarding Monitor");
             EXPECT_EQ(fakeWin.windows[FAKE_HWND_FRAME].text, "Swapping/Discarding Monitor");
             EXPECT_EQ(second->settings.options.secondsPerPoint, INSTANCE_SECONDS);
             EXPECT_EQ(settings.options.secondsPerPoint, LOCAL_SECONDS);
             EXPECT_EQ(testMonitor.sampler.setup.source, nullptr);
             EXPECT_EQ(fakeDos.threadsCreated, 2);
             EXPECT_EQ(fakeDos.threadArgument, &second->sampler);
             EXPECT_TRUE(FakeWakeAssociated(SECOND_CLIENT));
             // Asked for again, the instance's window comes forward, and no twin opens.
             char reason[256] = "";
             WinSetFocus(HWND_DESKTOP, FAKE_HWND_FRAME);
             EXPECT_TRUE(OpenMonitorWindow(nullptr, SERVER, INSTANCE, reason, sizeof reason));
             EXPECT_EQ(MonitorWindowsOpen(), 2u);
             EXPECT_EQ(fakeWin.otherFrames.size(), 1u);
             EXPECT_EQ(fakeWin.focus, SECOND_FRAME);
             // The user changes its interval, which its exit save keeps for the instance alone.
             second->settings.options.secondsPerPoint = INSTANCE_SECONDS + 1;
             FakePostMsg(SECOND_CLIENT, WM_CLOSE, 0, 0);
         },
         [] {
             EXPECT_TRUE(fakeWin.otherFrames.empty());
             EXPECT_EQ(WindowUserPointer(SECOND_CLIENT), nullptr);
             EXPECT_FALSE(FakeWakeAssociated(SECOND_CLIENT));
             EXPECT_EQ(MonitorWindowsOpen(), 1u);
             EXPECT_FALSE(fakeWin.quitPosted);
             EXPECT_TRUE(fakeWin.frameExists);
             EXPECT_EQ(exchange.samplerStop.load(), 0);
             EXPECT_EQ(StoredSeconds(InstanceKey()), INSTANCE_SECONDS + 1);
             EXPECT_EQ(StoredSeconds(PROFILE_KEY), LOCAL_SECONDS);
             FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
         }},
        &ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ran, 2u);
    // The last window's close ended the loop, not an empty queue.
    EXPECT_TRUE(fakeWin.quitPosted);
    EXPECT_TRUE(fakeWin.frameDestroyed);
    EXPECT_EQ(MonitorWindowsOpen(), 0u);
}

TEST_F(MonitorWindowsTest, TheFirstClosedLeavesTheSecondStandingUntilItsOwnClose) {
    StoreRecords();
    size_t ran = 0;
    const int exitCode = RunSteps({[] {
                                       ASSERT_NE(OpenSecond(), nullptr);
                                       FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
                                   },
                                   [] {
                                       EXPECT_TRUE(fakeWin.frameDestroyed);
                                       EXPECT_FALSE(fakeWin.quitPosted);
                                       EXPECT_EQ(exchange.samplerStop.load(), 1);
                                       ASSERT_NE(WindowUserPointer(SECOND_CLIENT), nullptr);
                                       EXPECT_EQ(MonitorWindowsOpen(), 1u);
                                       FakePostMsg(SECOND_CLIENT, WM_CLOSE, 0, 0);
                                   }},
                                  &ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ran, 2u);
    EXPECT_TRUE(fakeWin.quitPosted);
    // The second's window ended after the loop, its settings saved as the instance's.
    EXPECT_TRUE(fakeWin.otherFrames.empty());
    EXPECT_EQ(StoredSeconds(InstanceKey()), INSTANCE_SECONDS);
    EXPECT_EQ(MonitorWindowsOpen(), 0u);
}

// A process whose other window stands (a list of nodes to open monitors from) goes on when its
// last monitor closes, and opens more; once that window is gone, the last monitor's close ends
// the loop again.
TEST_F(MonitorWindowsTest, AnotherWindowKeepsTheLoopWhenTheLastMonitorCloses) {
    StoreRecords();
    size_t ran = 0;
    const int exitCode = RunSteps(
        {[] {
             SetOtherWindowStands(true);
             FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
         },
         [] {
             EXPECT_TRUE(fakeWin.frameDestroyed);
             EXPECT_FALSE(fakeWin.quitPosted);
             EXPECT_EQ(MonitorWindowsOpen(), 0u);
             char reason[256] = "";
             EXPECT_TRUE(OpenMonitorWindow(nullptr, SERVER, INSTANCE, reason, sizeof reason))
                 << reason;
             EXPECT_EQ(MonitorWindowsOpen(), 1u);
             EXPECT_EQ(fakeWin.windows[FAKE_HWND_FRAME].text,
                       "node1:9100 - Swapping/Discarding Monitor");
             SetOtherWindowStands(false);
             FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
         }},
        &ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(ran, 2u);
    EXPECT_TRUE(fakeWin.quitPosted);
    EXPECT_EQ(MonitorWindowsOpen(), 0u);
}

// A monitor of a source without a record of its own opens at the default place, set off by a
// step for each window standing, so that the user sees every one; one with a record opens where
// it was.
TEST_F(MonitorWindowsTest, WindowsWithoutAPlaceOfTheirOwnStandApart) {
    StoreRecords();
    size_t ran = 0;
    RunSteps({[] {
                 const OptionsRecord stored = DefaultRecord();
                 fakeLog.calls.clear();
                 char reason[256] = "";
                 FakeSetCounterSource("n2:9100", 0);
                 ASSERT_TRUE(
                     OpenMonitorWindow("http://n2:9100", nullptr, nullptr, reason, sizeof reason))
                     << reason;
                 FakeSetCounterSource(INSTANCE, 0);
                 ASSERT_TRUE(OpenMonitorWindow(nullptr, SERVER, INSTANCE, reason, sizeof reason))
                     << reason;
                 std::vector<std::vector<LONG>> placed;
                 for (const FakeCall& call : fakeLog.calls) {
                     if (call.op == "WinSetWindowPos" && call.args[0] != LONG(FAKE_HWND_FRAME)) {
                         placed.push_back(call.args);
                     }
                 }
                 ASSERT_EQ(placed.size(), 2u);
                 // The node n2 has no record: one step from the default, one window standing.
                 EXPECT_EQ(placed[0][0], LONG(SECOND_FRAME));
                 EXPECT_EQ(placed[0][2], stored.windowPos.x + CASCADE_STEP);
                 EXPECT_EQ(placed[0][3], stored.windowPos.y + CASCADE_STEP);
                 // The instance's own record places it as it was stored.
                 EXPECT_EQ(placed[1][0], LONG(SECOND_FRAME + 0x10));
                 EXPECT_EQ(placed[1][2], stored.windowPos.x);
                 EXPECT_EQ(placed[1][3], stored.windowPos.y);
                 FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
             }},
             &ran);
    EXPECT_EQ(ran, 1u);
}

TEST_F(MonitorWindowsTest, ASourceThatCannotBeWatchedOpensNoWindow) {
    const struct {
        const char* name;
        const char* node;
        const char* prometheus;
        const char* instance;
        const char* openRefusal;
        const char* reason;
    } cases[] = {
        {"no source", nullptr, SERVER, nullptr, "", "watches a node, or an instance"},
        {"a label with a control character", nullptr, SERVER, "node1\n", "", "control"},
        {"a server that is no URL", nullptr, "ftp://alice:secret@p", INSTANCE, "",
         "must begin with http://"},
        {"a source refused", nullptr, SERVER, INSTANCE, "Too many instances are watched at once.",
         "Too many instances"},
    };
    size_t ran = 0;
    const int exitCode =
        RunSteps({[&] {
                     for (const auto& c : cases) {
                         SCOPED_TRACE(c.name);
                         FakeSetCountersOpenFail(c.openRefusal[0] != '\0', c.openRefusal);
                         char reason[256] = "";
                         EXPECT_FALSE(OpenMonitorWindow(c.node, c.prometheus, c.instance, reason,
                                                        sizeof reason));
                         EXPECT_NE(std::strstr(reason, c.reason), nullptr) << reason;
                         EXPECT_EQ(std::strstr(reason, "secret"), nullptr);
                         EXPECT_TRUE(fakeWin.otherFrames.empty());
                         EXPECT_EQ(MonitorWindowsOpen(), 1u);
                     }
                     FakePostMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
                 }},
                 &ran);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(fakeDos.threadsCreated, 1);
    // Before the program's first window, and after its last, none can be opened.
    char reason[256] = "";
    EXPECT_FALSE(OpenMonitorWindow(nullptr, SERVER, INSTANCE, reason, sizeof reason));
    EXPECT_NE(std::strstr(reason, "before the program's first"), nullptr) << reason;
}

}  // namespace

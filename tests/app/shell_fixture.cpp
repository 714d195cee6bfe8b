// SPDX-License-Identifier: MIT
#include "tests/app/shell_fixture.h"

#include <cstring>

#include "app/client_window.h"
#include "app/commands.h"
#include "app/frame_controls.h"
#include "app/program_entry.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_profile.h"

// Puts the fakes and testMonitor back to program start, drives the main window through the fake
// window manager and searches the call log it leaves. Tests store profile data first, create the
// window next and then look at the log or the stored record. The Find functions return positions
// in the whole log, so a result plus one starts the next search.
void ShellTest::SetUp() {
    ResetFake();
    ResetProgramState();
    // The sampler is alive until the first question after the stop.
    fakeDos.prtyScript = {0};
    fakeDos.prtyAfterScript = 1;
}

void ShellTest::TearDown() {
    ResetClientWindowState(clientWindow);
}

void ShellTest::CreateMainWindow() {
    window.hab = WinInitialize(0);
    ::CreateMainWindow(testMonitor);
    // ASSERT leaves just this helper: after a failure here the calling test still goes on.
    ASSERT_EQ(window.hwndClient, FAKE_HWND_CLIENT);
}

void ShellTest::DestroyMainWindow() {
    WinDestroyWindow(window.hwndFrame);
}

OptionsRecord DefaultRecord() {
    OptionsRecord record{};
    record.windowPos = SWP{15, 200, 350, 4, 4, 0, 0};
    record.secondsPerPoint = 5;
    record.yAxisMax = 100;
    record.backgroundColor = 4;
    record.titleColor = 3;
    return record;
}

void StoreRecord(const OptionsRecord& record) {
    // The size is passed because the record holds zero bytes, at which a string built from the
    // pointer alone would end.
    FakeStoreOptions(std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

OptionsRecord StoredRecord() {
    const std::string bytes = FakeStoredOptions();
    OptionsRecord record{};
    EXPECT_EQ(bytes.size(), sizeof record);
    // EXPECT lets a wrong size through to here, so the copy is bounded: a short store leaves the
    // tail as initialised, a long one is cut.
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

size_t ProfileWrites() {
    return fakeLog.Count("WinWriteProfileData");
}

size_t FindCall(const std::string& op, size_t from) {
    for (size_t i = from; i < fakeLog.calls.size(); i++) {
        if (fakeLog.calls[i].op == op) {
            return i;
        }
    }
    return NOT_FOUND;
}

size_t FindSend(HWND hwnd, USHORT msg, size_t from) {
    for (size_t i = from; i < fakeLog.calls.size(); i++) {
        const FakeCall& c = fakeLog.calls[i];
        if (c.op == "WinSendMsg" && c.args[0] == LONG(hwnd) && c.args[1] == msg) {
            return i;
        }
    }
    return NOT_FOUND;
}

size_t FindMenuSend(USHORT msg, USHORT item, size_t from) {
    for (size_t i = from; i < fakeLog.calls.size(); i++) {
        const FakeCall& c = fakeLog.calls[i];
        // The item is the low half of the first message parameter; the high half is not compared.
        if (c.op == "WinSendMsg" && c.args[0] == LONG(FAKE_HWND_MENU) && c.args[1] == msg &&
            SHORT1FROMMP(MPARAM(c.args[2])) == item) {
            return i;
        }
    }
    return NOT_FOUND;
}

bool DefaultProcessed(USHORT msg) {
    for (const FakeCall& c : fakeLog.calls) {
        if (c.op == "WinDefWindowProc" && c.args[1] == msg) {
            return true;
        }
    }
    return false;
}

void ExpectInOrder(const std::vector<Step>& steps) {
    size_t from = 0;
    for (const Step& step : steps) {
        const size_t at =
            step.op == "send" ? FindSend(step.hwnd, step.msg, from) : FindCall(step.op, from);
        // A miss has to end the search here, since NOT_FOUND + 1 wraps to 0 and would start over.
        ASSERT_NE(at, NOT_FOUND) << step.op << " " << step.msg << " not found after call " << from;
        // A step found at 4 has the next sought from 5, so a step listed twice needs two calls;
        // others may stand between.
        from = at + 1;
    }
}

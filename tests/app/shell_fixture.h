// SPDX-License-Identifier: MIT
// Test support for the window shell: every area back to program start, the main window
// created through the fake window manager as the program entry creates it, and look-ups in
// the fake's call log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pmtypes.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_win.h"

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Registers the class and creates the frame; WM_CREATE runs inside.
    void CreateMainWindow();
    // Ends the window as the program does after its message loop; WM_DESTROY runs inside.
    void DestroyMainWindow();

    MRESULT Send(USHORT msg, MPARAM mp1 = 0, MPARAM mp2 = 0) {
        return WinSendMsg(FAKE_HWND_CLIENT, msg, mp1, mp2);
    }
    MRESULT Command(USHORT id, USHORT source = CMDSRC_MENU) {
        return Send(WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(source, 0));
    }
};

// The record a first start without a stored one works with.
OptionsRecord DefaultRecord();
// Stores the record as a previous run would have left it.
void StoreRecord(const OptionsRecord& record);
// The stored record; fails the test when there is none of 32 bytes.
OptionsRecord StoredRecord();
size_t ProfileWrites();

inline constexpr size_t NOT_FOUND = size_t(-1);
// Index of the first logged call with this op at or after from.
size_t FindCall(const std::string& op, size_t from = 0);
// Index of the first WinSendMsg of msg to hwnd at or after from.
size_t FindSend(HWND hwnd, USHORT msg, size_t from = 0);
// Whether msg went on to the default window procedure.
bool DefaultProcessed(USHORT msg);
// Index of the first WinSendMsg of a menu message for the item at or after from.
size_t FindMenuSend(USHORT msg, USHORT item, size_t from = 0);

// A call to look for: an op, or with op "send" a WinSendMsg of msg to hwnd.
struct Step {
    std::string op;
    HWND hwnd = 0;
    USHORT msg = 0;
};
// Each step is found after the one before it.
void ExpectInOrder(const std::vector<Step>& steps);

// SPDX-License-Identifier: MIT
// Fake modal dialogs: WinDlgBox builds a dialog from the program's template, sends WM_INITDLG
// and then plays the steps a test scripted (typing, button presses, keys) as the user would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pmtypes.h"
#include "platform/resources.h"

enum class FakeDlgAction {
    SetText,  // the user replaces the text of control id
    Press,    // the user presses push button id: WM_COMMAND from a push button
    Key,      // the user presses virtual key id: WM_CHAR, the key in the high word of mp2
    Call,     // something happens outside while the dialog is open (a timer tick, say)
};

struct FakeDlgStep {
    FakeDlgAction action;
    USHORT id = 0;
    std::string text;
    std::function<void()> call;
};

inline FakeDlgStep FakeType(USHORT id, std::string text) {
    return {FakeDlgAction::SetText, id, std::move(text), {}};
}
inline FakeDlgStep FakePress(USHORT id) {
    return {FakeDlgAction::Press, id, {}, {}};
}
inline FakeDlgStep FakeKey(USHORT virtualKey) {
    return {FakeDlgAction::Key, virtualKey, {}, {}};
}
inline FakeDlgStep FakeDuring(std::function<void()> call) {
    return {FakeDlgAction::Call, 0, {}, std::move(call)};
}

// One dialog as WinDlgBox ran it; it stays in the record after it is dismissed.
struct FakeDialog {
    HWND hwnd;
    HWND parent;
    HWND owner;
    HMODULE module;
    USHORT dialogId;
    const DlgTemplate* layout;
    PFNWP proc;
    std::vector<std::string> texts;       // per control of the template, in template order
    std::vector<USHORT> focus;            // ids of the windows WinSetFocus chose, in order
    std::vector<USHORT> defaultMessages;  // messages passed to WinDefDlgProc, in order
    bool dismissed = false;
    USHORT result = 0;

    // The text of control id now; empty for an id the dialog does not have.
    std::string Text(USHORT id) const;
};

struct FakeDialogsState {
    // Played by the next WinDlgBox, then cleared. A dialog still open when its script runs out
    // returns 0 with dismissed left false.
    std::vector<FakeDlgStep> script;
    std::vector<FakeDialog> dialogs;  // every dialog opened, in order
    // Calls the real layer would reject: unknown dialog, control or handle. Tests expect none.
    std::vector<std::string> faults;
};

extern FakeDialogsState fakeDialogs;

// Dialog handles are FAKE_DIALOG_HWND_FIRST (fake_win.h) + n * FAKE_DIALOG_HWND_STEP; the controls
// of a dialog follow its handle, one per template item.
inline constexpr HWND FAKE_DIALOG_HWND_STEP = 0x100;

// Whether the handle belongs to a fake dialog or one of its controls.
bool FakeIsDialogHandle(HWND hwnd);
// What WinWindowFromID, WinSetFocus and WinSendMsg do for dialog handles; fake_win routes those
// calls here.
HWND FakeDialogWindowFromID(HWND hwndDlg, USHORT id);
BOOL FakeDialogSetFocus(HWND hwnd);
MRESULT FakeDialogSendMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

// The dialog opened last; an empty record (dialogId 0) when none was.
const FakeDialog& FakeLastDialog();

void ResetFakeDialogs();

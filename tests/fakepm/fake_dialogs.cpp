// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/pmwin.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

// Runs modal dialogs without a screen: WinDlgBox adds a record to fakeDialogs, sends WM_INITDLG to
// the dialog procedure and plays the scripted steps, while the procedure calls back into the Win
// functions here, which read and change that record. Lookups through DialogForCall and
// ControlForCall note an unknown handle or control in faults and let the test go on. The records
// sit in a vector that grows when a dialog opens, so a FakeDialog pointer must not be used after a
// call into a dialog procedure.
FakeDialogsState fakeDialogs;

namespace {

// What WinDlgBox answers when the dialog cannot be built.
constexpr USHORT DID_ERROR = 0xFFFF;
// Key-down of a virtual key, once: the flags and repeat count in the low word of mp1.
constexpr MPARAM KEY_DOWN_MP1 = MPFROM2SHORT(KC_VIRTUALKEY, 1);

FakeDialog* FindDialog(HWND hwnd) {
    if (!FakeIsDialogHandle(hwnd)) {
        return nullptr;
    }
    // The division drops the offset within the step, so a control's handle finds its dialog too:
    // FAKE_DIALOG_HWND_FIRST + 0x203 gives index 2.
    const size_t index = (hwnd - FAKE_DIALOG_HWND_FIRST) / FAKE_DIALOG_HWND_STEP;
    return index < fakeDialogs.dialogs.size() ? &fakeDialogs.dialogs[index] : nullptr;
}

// The template position of control id; -1 when the dialog has none.
int ControlIndex(const FakeDialog& dialog, USHORT id) {
    for (size_t i = 0; i < dialog.layout->count; i++) {
        if (dialog.layout->items[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

// Takes only the dialog's own handle: a control's leaves a remainder and counts as unknown. This
// needs FAKE_DIALOG_HWND_FIRST to be a multiple of the step. When it returns null the fault is
// already recorded.
FakeDialog* DialogForCall(const char* op, HWND hwndDlg) {
    FakeDialog* dialog = hwndDlg % FAKE_DIALOG_HWND_STEP == 0 ? FindDialog(hwndDlg) : nullptr;
    if (dialog == nullptr) {
        fakeDialogs.faults.push_back(std::string(op) + ": no dialog " + std::to_string(hwndDlg));
    }
    return dialog;
}

// Records a fault for an id that the template lacks, but the caller must still test for -1 before
// indexing texts.
int ControlForCall(const char* op, const FakeDialog& dialog, USHORT id) {
    const int index = ControlIndex(dialog, id);
    if (index < 0) {
        fakeDialogs.faults.push_back(std::string(op) + ": no control " + std::to_string(id));
    }
    return index;
}

// Picks the first push button in template order that has BS_DEFAULT; 0 tells WinDefDlgProc that
// Enter has nothing to press.
USHORT DefaultButton(const FakeDialog& dialog) {
    for (size_t i = 0; i < dialog.layout->count; i++) {
        const DlgItemTemplate& item = dialog.layout->items[i];
        if (item.itemClass == DlgItemClass::PushButton && (item.style & BS_DEFAULT) != 0) {
            return item.id;
        }
    }
    return 0;
}

// Takes the handle, not a record, because an earlier step may have opened another dialog and moved
// the records.
void PlayStep(PFNWP dialogProc, HWND hwnd, const FakeDlgStep& step) {
    switch (step.action) {
        case FakeDlgAction::SetText: {
            FakeDialog& dialog = *FindDialog(hwnd);
            const int index = ControlForCall("typing", dialog, step.id);
            if (index >= 0) {
                // The procedure gets no message about typing; it sees the new text when it next
                // queries the control.
                dialog.texts[size_t(index)] = step.text;
            }
            break;
        }
        case FakeDlgAction::Press:
            dialogProc(hwnd, WM_COMMAND, MPFROMSHORT(step.id),
                       MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
            break;
        case FakeDlgAction::Key:
            dialogProc(hwnd, WM_CHAR, KEY_DOWN_MP1, MPFROM2SHORT(0, step.id));
            break;
        case FakeDlgAction::Call:
            step.call();
            break;
    }
}

}  // namespace

std::string FakeDialog::Text(USHORT id) const {
    const int index = ControlIndex(*this, id);
    return index < 0 ? std::string() : texts[size_t(index)];
}

bool FakeIsDialogHandle(HWND hwnd) {
    return hwnd >= FAKE_DIALOG_HWND_FIRST;
}

HWND FakeDialogWindowFromID(HWND hwndDlg, USHORT id) {
    FakeDialog* dialog = DialogForCall("WinWindowFromID", hwndDlg);
    if (dialog == nullptr) {
        return 0;
    }
    const int index = ControlForCall("WinWindowFromID", *dialog, id);
    // The + 1 keeps the first control apart from the dialog itself: index 0 gives the dialog's
    // handle + 1, index 2 gives + 3.
    return index < 0 ? 0 : dialog->hwnd + HWND(index) + 1;
}

BOOL FakeDialogSetFocus(HWND hwnd) {
    FakeDialog* dialog = FindDialog(hwnd);
    const HWND offset = hwnd % FAKE_DIALOG_HWND_STEP;
    // Offset 0 is the dialog and 1 to count are its controls, so an offset equal to count is still
    // valid.
    if (dialog == nullptr || offset > dialog->layout->count) {
        fakeDialogs.faults.push_back("WinSetFocus: no dialog window " + std::to_string(hwnd));
        return FALSE;
    }
    dialog->focus.push_back(offset == 0 ? dialog->dialogId : dialog->layout->items[offset - 1].id);
    return TRUE;
}

MRESULT FakeDialogSendMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    const FakeDialog* dialog = hwnd % FAKE_DIALOG_HWND_STEP == 0 ? FindDialog(hwnd) : nullptr;
    // A message to a dismissed dialog, or to a control's handle, is dropped with 0 and records no
    // fault.
    return dialog != nullptr && !dialog->dismissed ? dialog->proc(hwnd, msg, mp1, mp2) : 0;
}

// The reference points into the vector, so it holds only until another dialog opens or the fakes
// are reset.
const FakeDialog& FakeLastDialog() {
    static const FakeDialog none{};
    return fakeDialogs.dialogs.empty() ? none : fakeDialogs.dialogs.back();
}

void ResetFakeDialogs() {
    fakeDialogs = FakeDialogsState{};
}

USHORT WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, USHORT dialogId,
                 void* createParams) {
    fakeLog.Add("WinDlgBox", {LONG(parent), LONG(owner), LONG(module), dialogId});
    const DlgTemplate* layout = ModuleDialog(dialogId);
    if (layout == nullptr || dialogProc == nullptr) {
        fakeDialogs.faults.push_back("WinDlgBox: no dialog template " + std::to_string(dialogId));
        return DID_ERROR;
    }
    const HWND hwnd =
        FAKE_DIALOG_HWND_FIRST + HWND(fakeDialogs.dialogs.size()) * FAKE_DIALOG_HWND_STEP;
    FakeDialog dialog{hwnd, parent, owner, module, dialogId, layout, dialogProc, {}, {}, {}};
    // One text per template item, in the same order: texts and layout->items share an index
    // everywhere else.
    for (size_t i = 0; i < layout->count; i++) {
        dialog.texts.emplace_back(layout->items[i].text);
    }
    fakeDialogs.dialogs.push_back(std::move(dialog));
    // Taken out before the procedure first runs, so a dialog opened from inside this one does not
    // replay these steps, and a script set meanwhile is kept for the next dialog.
    const std::vector<FakeDlgStep> script = std::move(fakeDialogs.script);
    fakeDialogs.script.clear();

    dialogProc(hwnd, WM_INITDLG, 0, MPFROMP(createParams));
    for (const FakeDlgStep& step : script) {
        // Checked before each step, the first included, since WM_INITDLG may already have
        // dismissed the dialog; the remaining steps are dropped.
        if (FindDialog(hwnd)->dismissed) {
            break;
        }
        PlayStep(dialogProc, hwnd, step);
    }
    return FindDialog(hwnd)->dismissed ? FindDialog(hwnd)->result : 0;
}

BOOL WinDismissDlg(HWND hwndDlg, USHORT result) {
    fakeLog.Add("WinDismissDlg", {LONG(hwndDlg), result});
    FakeDialog* dialog = DialogForCall("WinDismissDlg", hwndDlg);
    // A second dismissal keeps the first result and is not counted as a fault.
    if (dialog == nullptr || dialog->dismissed) {
        return FALSE;
    }
    dialog->dismissed = true;
    dialog->result = result;
    return TRUE;
}

MRESULT WinDefDlgProc(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    fakeLog.Add("WinDefDlgProc", {LONG(hwndDlg), msg});
    FakeDialog* dialog = DialogForCall("WinDefDlgProc", hwndDlg);
    if (dialog == nullptr) {
        return 0;
    }
    dialog->defaultMessages.push_back(msg);
    // Enter presses the default button; a command that reaches this far closes the dialog with
    // its id, as the real dialog manager does.
    if (msg == WM_CHAR) {
        const USHORT key = SHORT2FROMMP(mp2);
        const USHORT button = DefaultButton(*dialog);
        if ((key == VK_ENTER || key == VK_NEWLINE) && button != 0) {
            // The press goes through the procedure, which can handle the button itself or pass the
            // command back here to close the dialog. The record is not touched afterwards, as the
            // procedure may have opened another dialog.
            dialog->proc(hwndDlg, WM_COMMAND, MPFROMSHORT(button),
                         MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
        }
    } else if (msg == WM_COMMAND && !dialog->dismissed) {
        // Reached only while the dialog is open, so a result already given to WinDismissDlg
        // survives when the procedure passes the command on.
        dialog->dismissed = true;
        dialog->result = SHORT1FROMMP(mp1);
    }
    return 0;
}

BOOL WinSetDlgItemText(HWND hwndDlg, USHORT itemId, const char* text) {
    fakeLog.Add("WinSetDlgItemText", {LONG(hwndDlg), itemId}, text ? text : "");
    FakeDialog* dialog = DialogForCall("WinSetDlgItemText", hwndDlg);
    const int index = dialog ? ControlForCall("WinSetDlgItemText", *dialog, itemId) : -1;
    if (index < 0) {
        return FALSE;
    }
    dialog->texts[size_t(index)] = text ? text : "";
    return TRUE;
}

USHORT WinQueryDlgItemText(HWND hwndDlg, USHORT itemId, SHORT bufferSize, char* buffer) {
    FakeDialog* dialog = DialogForCall("WinQueryDlgItemText", hwndDlg);
    const int index = dialog ? ControlForCall("WinQueryDlgItemText", *dialog, itemId) : -1;
    if (bufferSize <= 0 || buffer == nullptr) {
        fakeLog.Add("WinQueryDlgItemText", {LONG(hwndDlg), itemId, bufferSize});
        return 0;
    }
    // An unknown control reads as empty text, so the buffer is still terminated and the result is
    // 0.
    const std::string text = index < 0 ? std::string() : dialog->texts[size_t(index)];
    // One byte is kept for the zero: with a bufferSize of 4, "12345" comes back as "123" and the
    // result is 3.
    const size_t count = std::min(text.size(), size_t(bufferSize - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    fakeLog.Add("WinQueryDlgItemText", {LONG(hwndDlg), itemId, bufferSize}, std::string(buffer));
    return USHORT(count);
}

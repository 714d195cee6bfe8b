#include "shell/message.h"

#include "platform/pmwin.h"
#include "shell/update_wake.h"
#include "shell/window_state.h"

MessageState messages;

void ResetMessageState() {
    messages = MessageState{};
}

void ShowMessage(const char* text) {
    // Nothing the box's own event loop delivers may reach a tick that is itself waiting on a
    // box; what the sampler measured meanwhile is taken in once the box has closed.
    StopUpdateWake();
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, MESSAGE_CAPTION, 0, 0);
    StartUpdateWake();
}

void ShowReport(USHORT report, const char* text) {
    if (report >= REPORT_KINDS || messages.reportStanding[report]) {
        return;
    }
    messages.reportStanding[report] = 1;
    // Owned by the client, which hears of the box's closing.
    WinMessageBox(HWND_DESKTOP, window.hwndClient, text, MESSAGE_CAPTION, report, MB_NONMODAL);
}

void ReportDismissed(USHORT report) {
    if (report < REPORT_KINDS) {
        messages.reportStanding[report] = 0;
    }
}

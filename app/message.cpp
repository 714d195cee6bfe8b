/*
 * Puts text before the user, either in a box that holds up the caller until it is answered or in
 * modeless reports, limited to one standing per kind.
 */
#include "app/message.h"

#include "app/window_state.h"
#include "platform/pmwin.h"

MessageState messages;

void ResetMessageState() {
    messages = MessageState{};
}

void ShowMessage(const char* text) {
    WinStopTimer(window.hab, window.hwndClient, UPDATE_TIMER_ID);
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, MESSAGE_CAPTION, 0, 0);
    WinStartTimer(window.hab, window.hwndClient, UPDATE_TIMER_ID, UPDATE_TIMER_MS);
}

void ShowReport(USHORT report, const char* text) {
    if (report >= REPORT_KINDS || messages.reportStanding[report]) {
        return;
    }
    // Later calls for this kind return early until ReportDismissed or a reset clears the flag.
    messages.reportStanding[report] = 1;
    // Owned by the client, which hears of the box's closing.
    WinMessageBox(HWND_DESKTOP, window.hwndClient, text, MESSAGE_CAPTION, report, MB_NONMODAL);
}

void ReportDismissed(USHORT report) {
    if (report < REPORT_KINDS) {
        messages.reportStanding[report] = 0;
    }
}

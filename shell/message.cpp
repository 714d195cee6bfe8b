// SPDX-License-Identifier: MIT
#include "shell/message.h"

#include <cstdio>

#include "platform/pmwin.h"
#include "shell/update_wake.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

void ResetMessageState(MessageState& messages) {
    messages = MessageState{};
}

void ShowMessage(const WindowState& window, SampleExchange& exchange, const char* text) {
    // Nothing the box's own event loop delivers may reach a tick that is itself waiting on a
    // box; what the sampler measured meanwhile is taken in once the box has closed.
    StopUpdateWake(window, exchange);
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, MESSAGE_CAPTION, 0, 0);
    StartUpdateWake(window, exchange);
}

void ShowReport(MessageState& messages, const WindowState& window,
                const WatchedSource& watchedSource, USHORT report, const char* text) {
    if (report >= REPORT_KINDS || messages.reportStanding[report]) {
        return;
    }
    messages.reportStanding[report] = 1;
    // Several monitors may stand side by side, so a node's box says which one it comes from.
    char named[COUNTER_SOURCE_NAME_SIZE + 128];
    if (WatchingNode(watchedSource)) {
        std::snprintf(named, sizeof named, "%s on the node %s", text, watchedSource.name);
        text = named;
    }
    // Owned by the client, which hears of the box's closing.
    WinMessageBox(HWND_DESKTOP, window.hwndClient, text, MESSAGE_CAPTION, report, MB_NONMODAL);
}

void ReportDismissed(MessageState& messages, USHORT report) {
    if (report < REPORT_KINDS) {
        messages.reportStanding[report] = 0;
    }
}

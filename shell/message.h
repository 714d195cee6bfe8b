// SPDX-License-Identifier: MIT
// The program's message boxes: ShowMessage, the one modal box through which a message reaches
// the user, with the update wake stopped while it is open; and ShowReport, a box for reports
// of what was measured, which stands beside the monitor while it goes on measuring and drawing.
#pragma once

#include "platform/pmtypes.h"
#include "sampler/sample_exchange.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

inline constexpr const char* MESSAGE_CAPTION = "List Message Box";

// The kinds of report; each is the window id of its box.
inline constexpr USHORT REPORT_MOVING_AVERAGE = 2;
inline constexpr USHORT REPORT_KINDS = 3;

struct MessageState {
    // Whether the box of report kind k is open.
    USHORT reportStanding[REPORT_KINDS];
};

void ResetMessageState(MessageState& messages);
// The update wake stopped is the one of exchange.
void ShowMessage(const WindowState& window, SampleExchange& exchange, const char* text);
// Opens the report's box without waiting for it; while a box of its kind stands, the report is
// absorbed by it. A node's report says which node it is of.
void ShowReport(MessageState& messages, const WindowState& window,
                const WatchedSource& watchedSource, USHORT report, const char* text);
// The user closed the box of that report kind (WM_MSGBOXDISMISS).
void ReportDismissed(MessageState& messages, USHORT report);

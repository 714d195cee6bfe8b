// SPDX-License-Identifier: MIT
// Puts everything the history and the tick touch back to its program-start state.
#pragma once

#include <string>
#include <vector>

#include "history/graph_history.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

inline void ResetHistoryTestState() {
    ResetFake();
    ResetProgramState();
}

// The values AdvanceHistory appends next.
inline void SetIntervalValues(ULONG graph0, ULONG graph1) {
    history.intervalValue[0] = graph0;
    history.intervalValue[1] = graph1;
}

// The user closes report box number index; the client hears of it as its procedure would.
inline void CloseReportBox(size_t index) {
    FakeDismissMessageBox(index);
    ReportDismissed(messages, fakeWin.messageBoxes.at(index).windowId);
}

inline std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> texts;
    for (const FakeMessageBox& box : fakeWin.messageBoxes) {
        texts.push_back(box.text);
    }
    return texts;
}

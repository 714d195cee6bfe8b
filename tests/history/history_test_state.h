// Puts everything the history and the tick touch back to its program-start state.
#pragma once

#include <string>
#include <vector>

#include "app/message.h"
#include "app/pointer.h"
#include "app/program_state.h"
#include "app/window_state.h"
#include "history/graph_history.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

inline void ResetHistoryTestState() {
    ResetFake();
    ResetProgramState();
}

inline void SetAccumulators(uint64_t graph0, uint64_t graph1) {
    history.intervalAccum[0] = graph0;
    history.intervalAccum[1] = graph1;
}

// The user closes report box number index; the client hears of it as its procedure would.
inline void CloseReportBox(size_t index) {
    FakeDismissMessageBox(index);
    ReportDismissed(fakeWin.messageBoxes.at(index).windowId);
}

inline std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> texts;
    for (const FakeMessageBox& box : fakeWin.messageBoxes) {
        texts.push_back(box.text);
    }
    return texts;
}

// SPDX-License-Identifier: MIT
// The contract tests against the fake layer: it delivers everything at once (the posted event
// semaphores when the window system is given time) and answers message boxes itself.
#include "tests/contract/contract_layer.h"

#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"

void ResetContractLayer() {
    ResetFake();
}

bool SettleUntil(const std::function<bool()>& done) {
    FakeDeliverEventSems();
    return done();
}

void Settle() {
    FakeDeliverEventSems();
}

void AnswerNextMessageBox() {}

void CloseStandingMessageBox() {
    for (size_t i = fakeWin.messageBoxes.size(); i-- > 0;) {
        if (fakeWin.messageBoxes[i].standing) {
            FakeDismissMessageBox(i);
            return;
        }
    }
}

std::string ReadoutText() {
    return fakeWin.readout.shown ? fakeWin.readout.text : std::string();
}

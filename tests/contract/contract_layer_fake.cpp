// The contract tests against the fake layer: it delivers everything at once and answers message
// boxes itself.
#include "tests/contract/contract_layer.h"

#include "tests/fakepm/fake_log.h"

void ResetContractLayer() {
    ResetFake();
}

bool SettleUntil(const std::function<bool()>& done) {
    return done();
}

void Settle() {}

void AnswerNextMessageBox() {}

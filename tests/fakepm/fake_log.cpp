// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_log.h"

#include <algorithm>

#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dialogs.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_notifications.h"
#include "tests/fakepm/fake_profile.h"
#include "tests/fakepm/fake_swap_users.h"
#include "tests/fakepm/fake_win.h"

// Keeps one ordered list of platform calls for the fakes to append to and tests to query, and
// offers a single reset for them all.
FakeLog fakeLog;

void FakeLog::Add(std::string op, std::vector<LONG> args, std::string text) {
    calls.push_back({std::move(op), std::move(args), std::move(text)});
}

// Matches the whole name, so "GpiBox" counts only calls logged under exactly that name; an unknown
// name gives 0.
size_t FakeLog::Count(const std::string& op) const {
    return size_t(
        std::count_if(calls.begin(), calls.end(), [&](const FakeCall& c) { return c.op == op; }));
}

std::vector<std::string> FakeLog::Ops() const {
    std::vector<std::string> ops;
    for (const FakeCall& c : calls) {
        ops.push_back(c.op);
    }
    // Repeats are kept and order is call order, so tests can compare whole sequences.
    return ops;
}

void ResetFake() {
    fakeLog.Clear();
    ResetFakeWin();
    ResetFakeDialogs();
    ResetFakeGpi();
    ResetFakeProfile();
    ResetFakeDos();
    ResetFakeCounters();
    ResetFakeNotifications();
    ResetFakeSwapUsers();
}

// SPDX-License-Identifier: MIT
// Ordered record of the platform calls the code under test made, shared by every fake area,
// so tests can assert sequences across drawing and window calls.
#pragma once

#include <string>
#include <vector>

#include "platform/pmtypes.h"

struct FakeCall {
    std::string op;
    std::vector<LONG> args;
    std::string text;
};

struct FakeLog {
    std::vector<FakeCall> calls;

    void Add(std::string op, std::vector<LONG> args = {}, std::string text = {});
    size_t Count(const std::string& op) const;
    std::vector<std::string> Ops() const;
    void Clear() { calls.clear(); }
};

extern FakeLog fakeLog;

// Puts every fake area back to its initial state and clears the log.
void ResetFake();

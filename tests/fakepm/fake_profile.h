// SPDX-License-Identifier: MIT
// Fake profile store: values in memory by application and key, with the real store's size
// rules, switches that make reads or writes fail, and every read and write recorded in fakeLog.
#pragma once

#include <map>
#include <string>
#include <utility>

struct FakeProfileState {
    // Raw value bytes by (application, key).
    std::map<std::pair<std::string, std::string>, std::string> values;
    // While set, writes fail, leave the value as it was and report this text.
    bool writeFails = false;
    std::string writeError;
    // While set, reads fail and report this text, as for a value that exists but cannot be read.
    std::string readError;
};

extern FakeProfileState fakeProfile;

void ResetFakeProfile();

// The stored bytes of the settings record, or an empty string when there are none.
std::string FakeStoredOptions();
// Stores the bytes as the settings record, as a previous run would have left them.
void FakeStoreOptions(const std::string& bytes);

// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_profile.h"

#include <cstring>

#include "platform/profile.h"
#include "settings/options.h"
#include "tests/fakepm/fake_log.h"

// Serves profile reads and writes from one map of raw bytes, logging each call before its outcome
// is decided, so refused ones show up too. The two test helpers reach the same map under the
// settings key, past both the log and the failure switches.
FakeProfileState fakeProfile;

namespace {
// Set when a write fails and kept through later successful writes until ResetFakeProfile; the read
// error comes straight from fakeProfile instead.
std::string lastWriteError;
}

void ResetFakeProfile() {
    fakeProfile = FakeProfileState{};
    lastWriteError.clear();
}

std::string FakeStoredOptions() {
    auto it = fakeProfile.values.find({PROFILE_APP, PROFILE_KEY});
    return it == fakeProfile.values.end() ? std::string() : it->second;
}

void FakeStoreOptions(const std::string& bytes) {
    fakeProfile.values[{PROFILE_APP, PROFILE_KEY}] = bytes;
}

BOOL WinQueryProfileData(HAB hab, const char* app, const char* key, void* value, ULONG* count) {
    fakeLog.Add("WinQueryProfileData", {LONG(hab), LONG(*count)}, std::string(app) + "/" + key);
    auto it = fakeProfile.values.find({app, key});
    if (it == fakeProfile.values.end() || !fakeProfile.readError.empty()) {
        *count = 0;
        return FALSE;
    }
    const std::string& stored = it->second;
    // With 10 bytes stored and room for 4, 4 are copied, the count becomes 4 and the answer is
    // FALSE. With room for 16, the count becomes 10 and the answer is TRUE.
    const ULONG delivered = stored.size() < *count ? ULONG(stored.size()) : *count;
    std::memcpy(value, stored.data(), delivered);
    const bool fits = stored.size() <= *count;
    *count = delivered;
    return fits ? TRUE : FALSE;
}

BOOL WinWriteProfileData(HAB hab, const char* app, const char* key, const void* value,
                         ULONG count) {
    std::string bytes(static_cast<const char*>(value), count);
    fakeLog.Add("WinWriteProfileData", {LONG(hab), LONG(count)}, bytes);
    if (fakeProfile.writeFails) {
        lastWriteError = fakeProfile.writeError;
        return FALSE;
    }
    fakeProfile.values[{app, key}] = std::move(bytes);
    return TRUE;
}

const char* WinQueryProfileReadError() {
    return fakeProfile.readError.c_str();
}

const char* WinQueryProfileWriteError() {
    return lastWriteError.c_str();
}

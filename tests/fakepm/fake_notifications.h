// SPDX-License-Identifier: MIT
// Fake desktop notifications and host name: every notification sent is recorded with its
// fallback line, and the host name is what a test sets.
#pragma once

#include <string>
#include <vector>

struct FakeNotification {
    std::string summary;
    std::string body;
    std::string fallbackLine;
};

struct FakeNotificationsState {
    std::vector<FakeNotification> sent;
    // What QueryHostName answers: "testhost" after a reset.
    std::string hostName;
};

extern FakeNotificationsState fakeNotifications;

void ResetFakeNotifications();

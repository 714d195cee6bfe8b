// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_notifications.h"

#include <cstdio>

#include "platform/host_name.h"
#include "platform/notifications.h"

// Records notifications instead of showing them, and answers the host name from the same
// resettable state.
FakeNotificationsState fakeNotifications;

void ResetFakeNotifications() {
    fakeNotifications = FakeNotificationsState{};
    fakeNotifications.hostName = "testhost";
}

void SendDesktopNotification(const char* summary, const char* body, const char* fallbackLine) {
    fakeNotifications.sent.push_back({summary, body, fallbackLine});
}

void QueryHostName(char* name, size_t size) {
    // A zero size leaves the buffer untouched; otherwise snprintf cuts and terminates, so size 5
    // gives "test".
    if (size != 0) {
        std::snprintf(name, size, "%s", fakeNotifications.hostName.c_str());
    }
}

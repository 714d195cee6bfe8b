// SPDX-License-Identifier: MIT
// Desktop notifications: a few words for a user who is not looking at the window, through the
// session's notification service, or on standard error where there is none.
#pragma once

// The name the notification service is told the program goes by.
inline constexpr const char* NOTIFICATION_APP_NAME = "corvane";

// Sends summary and body and returns at once, without waiting for the service. Where none answers
// (no session bus, no service on it, an error, or no answer in time), fallbackLine is written to
// standard error instead, once. Called on the window's thread.
void SendDesktopNotification(const char* summary, const char* body, const char* fallbackLine);

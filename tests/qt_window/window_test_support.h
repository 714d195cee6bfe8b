// SPDX-License-Identifier: MIT
// A recording client procedure and a fixture that gives each test a fresh window layer on the
// offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/program_entry.h"
#include "platform/pmwin.h"

struct Message {
    HWND hwnd;
    USHORT msg;
    MPARAM mp1;
    MPARAM mp2;
    USHORT minMaxFs;  // WM_MINMAXFRAME: fs of the position record it pointed to
};

struct TestClient {
    std::vector<Message> messages;
    // Runs for every message after it was recorded; returning true answers it with result,
    // otherwise the default processing answers.
    std::function<bool(const Message&, MRESULT& result)> onMessage;
};

extern TestClient testClient;

MRESULT TESTCLIENTPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

inline constexpr const char* TEST_CLASS = "corvanetest";

class QtWindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A visible frame with menu and keys of resource 1 and a client of the test class.
    HWND CreateMainFrame(HWND* client);

    int Count(USHORT msg) const;
    // The messages of these numbers, in order of arrival.
    std::vector<USHORT> Sequence(std::initializer_list<USHORT> wanted) const;
    void ClearMessages() { testClient.messages.clear(); }

    HAB hab = 0;
};

// Runs the event loop until done() holds or limitMs have passed; true if it held.
bool ProcessUntil(const std::function<bool()>& done, int limitMs = 2000);

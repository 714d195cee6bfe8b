// Fake window manager: message boxes answered at once and recorded, timers as switches,
// pointers and invalidations recorded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pmtypes.h"

struct FakeMessageBox {
    HWND parent;
    HWND owner;
    std::string text;
    std::string caption;
    USHORT windowId;
    USHORT style;
    bool updateTimerRunning;  // whether timer 2 of the owner's client ran while the box was open
};

struct FakeWinState {
    std::vector<FakeMessageBox> messageBoxes;
    // Runs while a box is open, before it is answered.
    std::function<void(const FakeMessageBox&)> onMessageBox;
    std::map<std::pair<HWND, USHORT>, USHORT> runningTimers;
    int timerStarts = 0;
    int timerStops = 0;
    int invalidations = 0;
    HPOINTER shownPointer = 0;
};

extern FakeWinState fakeWin;

inline constexpr HPOINTER FAKE_SYS_POINTER_BASE = 0x100;

bool FakeTimerRunning(HWND hwnd, USHORT timerId);
void ResetFakeWin();

#include "tests/fakepm/fake_win.h"

#include "platform/pmwin.h"
#include "tests/fakepm/fake_log.h"

FakeWinState fakeWin;

bool FakeTimerRunning(HWND hwnd, USHORT timerId) {
    return fakeWin.runningTimers.count({hwnd, timerId}) != 0;
}

void ResetFakeWin() { fakeWin = FakeWinState{}; }

USHORT WinStartTimer(HAB, HWND hwnd, USHORT timerId, USHORT milliseconds) {
    fakeLog.Add("WinStartTimer", {LONG(hwnd), timerId, milliseconds});
    fakeWin.runningTimers[{hwnd, timerId}] = milliseconds;
    fakeWin.timerStarts++;
    return timerId;
}

BOOL WinStopTimer(HAB, HWND hwnd, USHORT timerId) {
    fakeLog.Add("WinStopTimer", {LONG(hwnd), timerId});
    fakeWin.timerStops++;
    return fakeWin.runningTimers.erase({hwnd, timerId}) ? TRUE : FALSE;
}

USHORT WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                     USHORT windowId, USHORT style) {
    fakeLog.Add("WinMessageBox", {LONG(parent), LONG(owner)}, text ? text : "");
    bool running = false;
    for (const auto& [key, ms] : fakeWin.runningTimers) {
        running = running || key.second == 2;
    }
    fakeWin.messageBoxes.push_back(
        {parent, owner, text ? text : "", caption ? caption : "", windowId, style, running});
    if (fakeWin.onMessageBox) {
        fakeWin.onMessageBox(fakeWin.messageBoxes.back());
    }
    return MBID_OK;
}

HPOINTER WinQuerySysPointer(HWND, SHORT pointerId, BOOL) {
    return FAKE_SYS_POINTER_BASE + HPOINTER(pointerId);
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    fakeLog.Add("WinSetPointer", {LONG(pointer)});
    fakeWin.shownPointer = pointer;
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren) {
    fakeLog.Add("WinInvalidateRect", {LONG(hwnd), rect ? 1 : 0, LONG(includeChildren)});
    fakeWin.invalidations++;
    return TRUE;
}

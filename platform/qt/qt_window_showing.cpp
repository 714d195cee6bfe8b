// SPDX-License-Identifier: MIT
// Whether a window can be seen at all.
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_windows.h"

// A window is seen while it and its top-level window are shown, the top-level window is not
// minimized, and the window system has it exposed: on X11 a window leaves that state when it is
// unmapped, as a window manager does with a minimized one.
BOOL WinIsWindowShowing(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || !entry->widget || !entry->widget->isVisible()) {
        return FALSE;
    }
    const QWidget* top = entry->widget->window();
    const QWindow* native = top->windowHandle();
    return !top->isMinimized() && native != nullptr && native->isExposed() ? TRUE : FALSE;
}

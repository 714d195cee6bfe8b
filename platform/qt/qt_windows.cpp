// SPDX-License-Identifier: MIT
#include "platform/qt/qt_windows.h"

#include <array>

#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"

namespace {

// Handles start above the well-known ones, so no table handle is ever HWND_DESKTOP,
// HWND_OBJECT or HWND_TOP.
constexpr HWND FIRST_HANDLE = 0x10;
// Valid handles run from 0x10 to 0x6F, one for each of the 96 slots; with all of them taken
// QtNewWindow answers 0.
constexpr size_t MAX_WINDOWS = 96;

// Zeroed at start, and WindowKind::Unused is 0, so every slot begins free.
std::array<WindowEntry, MAX_WINDOWS> windows{};

}  // namespace

// The handle is the slot number plus FIRST_HANDLE: 0x12 is slot 2. The pointer leads into the
// table itself, so it stays readable after the window is freed but may by then describe another
// one.
WindowEntry* QtWindowAt(HWND hwnd) {
    if (hwnd < FIRST_HANDLE || hwnd - FIRST_HANDLE >= MAX_WINDOWS) {
        return nullptr;
    }
    WindowEntry& entry = windows[hwnd - FIRST_HANDLE];
    return entry.kind == WindowKind::Unused ? nullptr : &entry;
}

// The lowest free slot wins, so a freed handle can be given out again at once; the slot is cleared
// first and only its kind is set, the rest being left to the caller.
HWND QtNewWindow(WindowKind kind) {
    for (size_t i = 0; i < MAX_WINDOWS; i++) {
        if (windows[i].kind == WindowKind::Unused) {
            windows[i] = WindowEntry{};
            windows[i].kind = kind;
            return HWND(FIRST_HANDLE + i);
        }
    }
    return 0;
}

// Only the slot is cleared: the QPointer does not own the widget, which lives on. Freeing a handle
// not in use does nothing.
void QtFreeWindow(HWND hwnd) {
    if (WindowEntry* entry = QtWindowAt(hwnd)) {
        *entry = WindowEntry{};
    }
}

// Matches the parent, not the owner, so a detached frame control is found under HWND_OBJECT and no
// longer under its frame. A parent of 0 finds nothing, though entries without a parent hold 0.
HWND QtFindChild(HWND parent, USHORT id) {
    for (size_t i = 0; i < MAX_WINDOWS; i++) {
        const WindowEntry& entry = windows[i];
        if (entry.kind != WindowKind::Unused && parent != 0 && entry.parent == parent &&
            entry.id == id) {
            return HWND(FIRST_HANDLE + i);
        }
    }
    return 0;
}

QWidget* QtTopLevelOf(HWND hwnd) {
    if (QWidget* frame = QtFrameWidget(hwnd)) {
        return frame;
    }
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return nullptr;
    }
    // A dialog item's owner is its dialog, whose widget is the top-level one.
    if (entry->kind == WindowKind::DialogItem) {
        entry = QtWindowAt(entry->owner);
    }
    return entry != nullptr ? entry->widget.data() : nullptr;
}

QString QtText(const char* text) {
    return text != nullptr ? QString::fromUtf8(text) : QString();
}

QString QtMnemonicText(const char* text) {
    QString out = QtText(text);
    // Literal ampersands are doubled before the tilde becomes one; in the other order the
    // mnemonic's own would be doubled too. "~Cut & paste" becomes "&Cut && paste".
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    out.replace(QLatin1Char('~'), QLatin1Char('&'));
    return out;
}

MRESULT QtCallProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || entry->proc == nullptr) {
        return 0;
    }
    // The entry is not touched once the procedure has been called, so the procedure may free its
    // own window.
    return entry->proc(hwnd, msg, mp1, mp2);
}

void ResetQtWindowTable() {
    for (WindowEntry& entry : windows) {
        if (entry.kind == WindowKind::Dialog) {
            // Deleting clears the QPointer, and a dialog whose widget is already gone gives a
            // harmless delete of null. Widgets of other kinds are not destroyed here.
            delete entry.widget.data();
        }
        entry = WindowEntry{};
    }
}

BOOL SetWindowUserPointer(HWND hwnd, void* pointer) {
    WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return FALSE;
    }
    // Kept as given and never freed here; freeing the window merely forgets it.
    entry->userPointer = pointer;
    return TRUE;
}

void* WindowUserPointer(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    return entry != nullptr ? entry->userPointer : nullptr;
}

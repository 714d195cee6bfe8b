// SPDX-License-Identifier: MIT
// The window layer's table of window handles: frames, clients, frame controls, dialogs and
// dialog items as small integers, with the procedure and the Qt widget behind each.
#pragma once

#include <QPointer>
#include <QString>

#include "platform/pmtypes.h"

class QWidget;

enum class WindowKind : uint8_t { Unused, Frame, Client, FrameControl, Dialog, DialogItem };

struct WindowEntry {
    WindowKind kind;
    // FID_CLIENT or the FID_ of a frame control; the control id of a dialog item.
    USHORT id;
    // The frame of a client or frame control, the dialog of a dialog item.
    HWND owner;
    // What QW_PARENT answers: HWND_OBJECT for a detached frame control.
    HWND parent;
    PFNWP proc;
    ULONG classStyle;
    QPointer<QWidget> widget;
    void* userPointer;
};

// nullptr for 0, the well-known handles and anything not in use.
WindowEntry* QtWindowAt(HWND hwnd);
// A free entry of that kind, or 0 when the table is full.
HWND QtNewWindow(WindowKind kind);
void QtFreeWindow(HWND hwnd);
// The window with that id among the children of parent (HWND_OBJECT included), 0 if none.
HWND QtFindChild(HWND parent, USHORT id);

// The top-level widget of a frame, dialog or any window inside one; nullptr if none.
QWidget* QtTopLevelOf(HWND hwnd);

// Texts cross the layer as UTF-8: the program's own are ASCII, a host name keeps its letters.
QString QtText(const char* text);
// A menu or button text: "~" marks the mnemonic, a literal "&" is kept.
QString QtMnemonicText(const char* text);

// Sends a message to the procedure of a window, 0 where it has none.
MRESULT QtCallProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

// Forgets every window, destroying the dialogs' widgets; part of the layer's reset for tests.
void ResetQtWindowTable();

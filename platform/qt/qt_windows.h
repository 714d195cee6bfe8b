// The window layer's table of window handles: frames, clients, frame controls, dialogs and
// dialog items as small integers, with the procedure and the Qt widget behind each.
#pragma once

#include <span>

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/pmtypes.h"

class QDialog;
class QMenuBar;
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
};

enum class TrackState : uint8_t { None, Armed, Following };

// Frame control slots, in the order the frame lays them out.
enum FrameControl { FC_TITLEBAR, FC_SYSMENU, FC_MINMAX, FC_MENU, FC_COUNT };

struct FrameState {
    HWND hwnd;  // 0: the slot is free
    HWND client;
    HWND controls[FC_COUNT];  // 0 where the frame was created without that control
    QPointer<QWidget> widget;
    QPointer<QWidget> clientWidget;
    QPointer<QMenuBar> menuBar;

    // Until its first placement or showing the frame has no size of its own, so nothing is
    // told before then; then the last client size and frame position told to the client.
    bool placed;
    bool sizeReported;
    QSize reportedSize;
    bool posReported;
    QPoint reportedPos;

    bool clientInvalid;
    // Above 0 while a layer call changes the frame: it reports the outcome once at its end.
    int changing;
    // Inside a minimize, maximize or restore that the layer carries out itself.
    bool changingState;
    bool stateCheckQueued;
    int announcedState;  // Qt::WindowStates as last announced with WM_MINMAXFRAME
    // For a moment after the layer changed the state the window system may still report
    // others (on X11 a window shown minimized can come up normal): the layer's state stands.
    bool settling;
    bool stateReasserted;
    unsigned settleCount;  // the latest change's settling is the one that ends it

    // A placement made before the window manager told its frame margins is made again once
    // they are known.
    QRect placedOuter;
    bool placementPending;
    QMargins knownMargins;
    bool decorated;

    // Tracking starts with the first drag after the press that asked for it, so that a click
    // and a double click stay the client's; where the window system cannot move the window
    // (offscreen) the frame follows the mouse deltas itself.
    TrackState tracking;
    QPoint trackGrab;
    QPoint trackOrigin;
};

// nullptr for 0, the well-known handles and anything not in use.
WindowEntry* QtWindowAt(HWND hwnd);
// A free entry of that kind, or 0 when the table is full.
HWND QtNewWindow(WindowKind kind);
void QtFreeWindow(HWND hwnd);
// The window with that id among the children of parent (HWND_OBJECT included), 0 if none.
HWND QtFindChild(HWND parent, USHORT id);

// The frame a frame, client or frame control belongs to; nullptr for anything else.
FrameState* QtFrameOf(HWND hwnd);
FrameState* QtNewFrame(HWND hwnd);
void QtFreeFrame(FrameState& frame);
std::span<FrameState> QtAllFrames();
// The frame whose top-level or client widget this is, nullptr if none.
FrameState* QtFrameOfWidget(const QWidget* widget);

// The top-level widget of a frame, dialog or any window inside one; nullptr if none.
QWidget* QtTopLevelOf(HWND hwnd);

// Texts cross the layer as 8-bit characters, one byte each.
QString QtText(const char* text);
// A menu or button text: "~" marks the mnemonic, a literal "&" is kept.
QString QtMnemonicText(const char* text);

// Sends a message to the procedure of a window, 0 where it has none.
MRESULT QtCallProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

// Forgets every window, destroying the widgets; part of the layer's reset for tests.
void ResetQtWindowTable();

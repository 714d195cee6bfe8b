// The standard frame window inside the layer: its geometry in the old bottom-left screen
// coordinates, the size and move notifications it owes its client, and its own procedure
// (frame controls, minimize / maximize / restore, tracking, close).
#pragma once

#include <QRect>

#include "platform/pmtypes.h"
#include "platform/qt/qt_windows.h"

// The outer rectangle of the frame, window-manager decorations included, in Qt's screen
// coordinates.
QRect QtFrameOuterRect(FrameState& frame);
// Places the frame so that its outer rectangle is outer, as far as the margins are known.
void QtPlaceFrame(FrameState& frame, const QRect& outer);
// Shows or hides the frame.
void QtShowFrame(FrameState& frame, bool show);
// Gives the menu bar (while attached) its row and the client the rest of the frame.
void QtLayoutFrame(FrameState& frame);
// The frame's position record: bottom-left origin, outer size.
void QtQueryFramePos(FrameState& frame, SWP& swp);

// Raises WM_SIZE and WM_MOVE for what changed since they were last told; nothing while a
// layer call is still changing the frame.
void QtReportGeometry(FrameState& frame);
// The move and the size notification a minimize or a restore brings, whether or not Qt
// reports a change.
void QtReportStateNotifications(FrameState& frame);

// Whether a frame control is a child of its frame.
bool QtControlAttached(const FrameState& frame, FrameControl control);

// The frame procedure: what WinSendMsg and WinDefWindowProc do for a frame handle.
MRESULT QtFrameProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);
// Qt reports a window state that the layer did not set itself.
void QtFrameStateChanged(FrameState& frame);
// The window manager's close button.
void QtFrameCloseRequested(FrameState& frame);

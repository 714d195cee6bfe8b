// SPDX-License-Identifier: MIT
// A standard frame's state, private to the frame's own files (qt_frame*.cpp): the frame model it
// shares with the fake layer, its widgets and controls, and what a real window system asks of
// placement, state reports and tracking beyond the model.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include "platform/frame_model.h"
#include "platform/pmtypes.h"

class QMenuBar;
class QMouseEvent;
class QWidget;

enum class TrackState : uint8_t { None, Armed, Following };

// Frame control slots, in the order the frame lays them out.
enum FrameControl { FC_TITLEBAR, FC_SYSMENU, FC_MINMAX, FC_MENU, FC_COUNT };

struct FrameState {
    FrameModel model;         // model.frame is the frame's handle; 0: the slot is free
    HWND controls[FC_COUNT];  // 0 where the frame was created without that control
    QPointer<QWidget> widget;
    QPointer<QWidget> clientWidget;
    QPointer<QMenuBar> menuBar;
    bool clientInvalid;

    // Inside a change of state the layer makes itself: Qt's report of it is the layer's own.
    bool changingState;
    bool stateCheckQueued;
    // For a moment after the layer changed the state the window system may still report
    // others (on X11 a window shown minimized can come up normal): the layer's state stands.
    bool settling;
    bool stateReasserted;
    unsigned settleCount;  // the latest change's settling is the one that ends it

    // A placement made before the window manager told its frame margins is made again once
    // they are known.
    QRect placedOuter;
    QMargins placedMargins;
    bool placementPending;
    QMargins knownMargins;
    // The margins last told while the frame was settled and not maximized.
    QMargins normalMargins;
    bool decorated;

    // Tracking starts with the first drag after the press that asked for it, so that a click
    // and a double click stay the client's; where the window system cannot move the window
    // (offscreen) the frame follows the mouse deltas itself.
    TrackState tracking;
    QPoint trackGrab;
    QPoint trackOrigin;
};

// qt_frame.cpp: the frames. The frame a frame, client or frame control belongs to, nullptr for
// anything else; the frame whose top-level or client widget this is.
FrameState* QtFrameOf(HWND hwnd);
FrameState* QtFrameOfWidget(const QWidget* widget);
// Whether a frame control is a child of its frame.
bool QtControlAttached(const FrameState& frame, FrameControl control);

// qt_frame_widgets.cpp: the top-level widget (its native window made at once, so placements can
// ask for the decorations' margins as early as the window system knows them) and the client.
QWidget* QtNewFrameWidget();
QWidget* QtNewClientWidget(QWidget* frameWidget);

// qt_frame_geometry.cpp: the outer rectangle, decorations included, in Qt's screen coordinates;
// the menu bar's row and the client below it; Qt's reports of the frame's geometry.
QRect QtFrameOuterRect(FrameState& frame);
void QtLayoutFrame(FrameState& frame);
void QtFrameResized(FrameState& frame);
void QtFrameMoved(FrameState& frame, bool spontaneous);
void QtFrameExposed(FrameState& frame);
// The window system's reports of a state the layer set are no longer held against it.
void QtFrameSettled(FrameState& frame);

// qt_frame_input.cpp: mouse input over the client, and the pointer leaving it.
void QtClientMouse(QWidget* client, QMouseEvent* event);
void QtClientLeft(QWidget* client);

// qt_frame_proc.cpp: Qt reports a window state that the layer did not set itself; the window
// manager's close button.
void QtFrameStateChanged(FrameState& frame);
void QtFrameCloseRequested(FrameState& frame);

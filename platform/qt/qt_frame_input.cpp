// SPDX-License-Identifier: MIT
// Mouse input over the client: button and move messages in the client's bottom-left
// coordinates, the drag that tracking follows, and the resize border of a frame without
// decorations.
#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame_state.h"

namespace {

// A press this close to the edge of a frame without decorations resizes it.
constexpr int RESIZE_BORDER = 4;

// Out-of-range values stick at the nearest limit: 40000 becomes 32767, where a bare cast would
// wrap it to -25536, on the far side of the origin.
SHORT ToShort(int value) {
    return SHORT(std::clamp(value, -32768, 32767));
}

// Takes a point in the frame widget's own coordinates, origin at the top left. In a frame 200
// wide, x from 0 to 3 is the left edge and 196 to 199 the right; a corner yields two edges, and
// the middle none.
Qt::Edges EdgesNear(const FrameState& frame, QPoint framePoint) {
    Qt::Edges edges;
    const QSize size = frame.widget->size();
    if (framePoint.x() < RESIZE_BORDER) {
        edges |= Qt::LeftEdge;
    }
    if (framePoint.x() >= size.width() - RESIZE_BORDER) {
        edges |= Qt::RightEdge;
    }
    if (framePoint.y() < RESIZE_BORDER) {
        edges |= Qt::TopEdge;
    }
    if (framePoint.y() >= size.height() - RESIZE_BORDER) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

void Track(FrameState& frame, QPoint global) {
    if (frame.tracking == TrackState::Armed) {
        // Until the pointer has gone the drag distance from the press, the frame stays Armed and
        // does not move.
        if ((global - frame.trackGrab).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        QWindow* window = frame.widget->windowHandle();
        // Once the window system has taken over the move, tracking ends here, or later mouse moves
        // would shift the widget a second time.
        if (window != nullptr && window->startSystemMove()) {
            frame.tracking = TrackState::None;
            return;
        }
        frame.tracking = TrackState::Following;
    }
    // Measured from the press and not from the last move, so steps add up no error: origin (100,
    // 50), press at (300, 200), pointer at (310, 195) gives (110, 45).
    frame.widget->move(frame.trackOrigin + (global - frame.trackGrab));
}

// Client coordinates have their origin at the lower-left corner.
MPARAM PointParam(const QWidget* client, QPoint point) {
    // In a client 100 high, Qt's row 0 becomes 99 and row 99 becomes 0. A point below the client
    // gives a negative value, whose bits the USHORT cast keeps.
    return MPFROM2SHORT(USHORT(ToShort(point.x())),
                        USHORT(ToShort(client->height() - 1 - point.y())));
}

}  // namespace

void QtClientMouse(QWidget* client, QMouseEvent* event) {
    FrameState* frame = QtFrameOfWidget(client);
    if (frame == nullptr) {
        return;
    }
    const HWND hwndClient = frame->model.client;
    const QPoint point = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!left) {
                return;
            }
            // Reset and recorded before the client hears of the press: its handler may send
            // WM_TRACKFRAME, which arms tracking and relies on this grab point and origin.
            frame->tracking = TrackState::None;
            frame->trackGrab = global;
            frame->trackOrigin = frame->widget->pos();
            if (!frame->decorated && frame->widget->windowHandle() != nullptr) {
                // A press that starts a resize is not passed to the client.
                const Qt::Edges edges = EdgesNear(*frame, client->mapTo(frame->widget, point));
                if (edges && frame->widget->windowHandle()->startSystemResize(edges)) {
                    return;
                }
            }
            WinSendMsg(hwndClient, WM_BUTTON1DOWN, PointParam(client, point), 0);
            return;
        case QEvent::MouseButtonDblClick:
            if (left) {
                WinSendMsg(hwndClient, WM_BUTTON1DBLCLK, PointParam(client, point), 0);
            }
            return;
        case QEvent::MouseButtonRelease:
            if (left) {
                frame->tracking = TrackState::None;
            }
            return;
        case QEvent::MouseMove:
            // While tracking with the button held, moves drive the frame and the client gets no
            // WM_MOUSEMOVE.
            if (frame->tracking != TrackState::None && (event->buttons() & Qt::LeftButton)) {
                Track(*frame, global);
                return;
            }
            WinSendMsg(hwndClient, WM_MOUSEMOVE, PointParam(client, point), 0);
            return;
        default:
            return;
    }
}

void QtClientLeft(QWidget* client) {
    if (const FrameState* frame = QtFrameOfWidget(client)) {
        WinSendMsg(frame->model.client, WM_MOUSELEAVE, 0, 0);
    }
}

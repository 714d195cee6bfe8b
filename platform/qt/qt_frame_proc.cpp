// SPDX-License-Identifier: MIT
// The frame's window procedure: decorations and menu bar following the attached frame controls,
// minimize / maximize / restore through the frame model, the window system's own changes of
// state announced after the fact, tracking, and close.
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/frame_model.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_frame_state.h"

namespace {

// How long the window system's own reports of the state are held against the layer's.
constexpr int SETTLE_MS = 500;

// The title bar carries the system menu and the buttons: without it the window manager draws
// no decorations at all.
Qt::WindowFlags FlagsFor(const FrameState& frame) {
    if (!QtControlAttached(frame, FC_TITLEBAR)) {
        return Qt::Window | Qt::FramelessWindowHint;
    }
    const bool sysMenu = QtControlAttached(frame, FC_SYSMENU);
    const bool minMax = QtControlAttached(frame, FC_MINMAX);
    if (sysMenu && minMax) {
        return Qt::Window;
    }
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (sysMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (minMax) {
        flags |= Qt::WindowMinMaxButtonsHint;
    }
    return flags;
}

MRESULT UpdateFrame(FrameState& frame) {
    const Qt::WindowFlags flags = FlagsFor(frame);
    const bool menuShown = QtControlAttached(frame, FC_MENU);
    const bool decorationsChange = flags != frame.widget->windowFlags();
    const bool menuChanges = frame.menuBar && frame.menuBar->isHidden() == menuShown;
    if (!decorationsChange && !menuChanges) {
        return TRUE;
    }
    FrameChange change(frame.model);
    if (decorationsChange) {
        // Decorations change without unmapping the window; the window manager keeps the
        // client size, so the outer rectangle is put back by hand and the client takes the
        // space the decorations gave up. A maximized frame stays as the window manager fits it;
        // its restore takes the outer rectangle back.
        const FrameRect outer = frame.model.maximized ? frame.model.restoreRect
                                                      : LayerMeasureFrame(frame.model.frame).outer;
        frame.widget->overrideWindowFlags(flags);
        if (QWindow* window = frame.widget->windowHandle()) {
            window->setFlags(frame.widget->windowFlags());
        }
        frame.decorated = !(flags & Qt::FramelessWindowHint);
        FramePlace(frame.model, outer);
    }
    if (menuChanges) {
        frame.menuBar->setVisible(menuShown);
    }
    QtLayoutFrame(frame);
    return TRUE;
}

Qt::WindowStates StatesOf(bool minimized, bool maximized) {
    Qt::WindowStates states;
    states.setFlag(Qt::WindowMinimized, minimized);
    states.setFlag(Qt::WindowMaximized, maximized);
    return states;
}

Qt::WindowStates ShownState(const FrameState& frame) {
    return frame.widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
}

// A state the window manager set is announced after the fact, once its events have settled.
void CheckState(HWND hwnd) {
    FrameState* frame = QtFrameOf(hwnd);
    if (frame == nullptr || frame->model.frame != hwnd || !frame->widget) {
        return;
    }
    frame->stateCheckQueued = false;
    const Qt::WindowStates state = ShownState(*frame);
    FrameStateChanged(frame->model, state.testFlag(Qt::WindowMinimized),
                      state.testFlag(Qt::WindowMaximized));
}

}  // namespace

void LayerTakeFrameState(HWND hwnd, bool minimized, bool maximized) {
    FrameState* frame = QtFrameOf(hwnd);
    if (frame == nullptr || !frame->widget) {
        return;
    }
    frame->changingState = true;
    QWindow* window = frame->widget->windowHandle();
    if (minimized && !frame->widget->isVisible() && window != nullptr) {
        // A hidden window sends the geometry it was given meanwhile only when it is shown; on
        // X11 a window so mapped after it was minimized comes up normal. It goes first.
        window->setGeometry(frame->widget->geometry());
    }
    frame->widget->setWindowState(StatesOf(minimized, maximized));
    frame->changingState = false;
    frame->settling = true;
    frame->stateReasserted = false;
    const unsigned settleCount = ++frame->settleCount;
    QTimer::singleShot(SETTLE_MS, frame->widget, [hwnd, settleCount] {
        FrameState* settled = QtFrameOf(hwnd);
        if (settled != nullptr && settled->model.frame == hwnd &&
            settled->settleCount == settleCount) {
            settled->settling = false;
            CheckState(hwnd);
            if (FrameState* still = QtFrameOf(hwnd); still != nullptr && still->widget) {
                QtFrameSettled(*still);
            }
        }
    });
}

MRESULT QtFrameProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM) {
    FrameState* frame = QtFrameOf(hwnd);
    if (frame == nullptr || frame->model.frame != hwnd || !frame->widget) {
        return 0;
    }
    switch (msg) {
        case WM_UPDATEFRAME:
            return UpdateFrame(*frame);
        case WM_SYSCOMMAND:
            FrameSysCommand(frame->model, SHORT1FROMMP(mp1));
            return 0;
        case WM_TRACKFRAME:
            frame->tracking = TrackState::Armed;
            return TRUE;
        case WM_CLOSE:
            return frame->model.client != 0 ? WinSendMsg(frame->model.client, WM_CLOSE, 0, 0) : 0;
        default:
            return 0;
    }
}

void QtFrameStateChanged(FrameState& frame) {
    if (frame.changingState) {
        return;
    }
    const Qt::WindowStates announced = StatesOf(frame.model.minimized, frame.model.maximized);
    if (frame.settling) {
        if (ShownState(frame) != announced && !frame.stateReasserted) {
            frame.stateReasserted = true;
            frame.changingState = true;
            frame.widget->setWindowState(announced);
            frame.changingState = false;
        }
        return;
    }
    if (frame.stateCheckQueued) {
        return;
    }
    frame.stateCheckQueued = true;
    const HWND hwnd = frame.model.frame;
    QTimer::singleShot(0, frame.widget, [hwnd] { CheckState(hwnd); });
}

void QtFrameCloseRequested(FrameState& frame) {
    QtFrameProc(frame.model.frame, WM_CLOSE, 0, 0);
}

bool QtFrameSettling(HWND hwnd) {
    const FrameState* frame = QtFrameOf(hwnd);
    return frame != nullptr && frame->settling;
}

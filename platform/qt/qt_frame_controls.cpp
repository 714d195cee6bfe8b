// The frame's own procedure: decorations and menu bar following the attached frame controls,
// minimize / maximize / restore announced to the client, tracking, and close.
#include <QMenuBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"

namespace {

// How long the window system's own reports of the state are held against the layer's.
constexpr int SETTLE_MS = 500;

void CheckState(HWND hwnd);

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
    frame.changing++;
    if (decorationsChange) {
        // Decorations change without unmapping the window; the window manager keeps the
        // client size, so the outer rectangle is put back by hand and the client takes the
        // space the decorations gave up.
        const QRect outer = QtFrameOuterRect(frame);
        frame.widget->overrideWindowFlags(flags);
        if (QWindow* window = frame.widget->windowHandle()) {
            window->setFlags(frame.widget->windowFlags());
        }
        frame.decorated = !(flags & Qt::FramelessWindowHint);
        QtPlaceFrame(frame, outer);
    }
    if (menuChanges) {
        frame.menuBar->setVisible(menuShown);
    }
    QtLayoutFrame(frame);
    frame.changing--;
    QtReportGeometry(frame);
    return TRUE;
}

int StateOf(const FrameState& frame) {
    return int(frame.widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
}

void Announce(FrameState& frame, USHORT fs) {
    SWP swp{};
    QtQueryFramePos(frame, swp);
    swp.fs = fs;
    WinSendMsg(frame.client, WM_MINMAXFRAME, MPFROMP(&swp), 0);
}

// After a change of state: a minimize and a return from it bring their move and size
// notifications, anything else what really changed.
void ReportStateChange(FrameState& frame, int from, int to) {
    if ((from | to) & Qt::WindowMinimized) {
        QtReportStateNotifications(frame);
    } else {
        QtReportGeometry(frame);
    }
}

USHORT AnnouncementFor(int from, int to) {
    if (to & Qt::WindowMinimized) {
        return SWP_MINIMIZE;
    }
    if ((to & Qt::WindowMaximized) && !(from & Qt::WindowMaximized)) {
        return SWP_MAXIMIZE;
    }
    return SWP_RESTORE;
}

// Announces the new state to the client, then takes it.
void ChangeState(FrameState& frame, int to, USHORT announcement) {
    const HWND hwnd = frame.hwnd;
    const int from = StateOf(frame);
    if (from == to) {
        return;
    }
    Announce(frame, announcement);
    if (frame.hwnd != hwnd || !frame.widget) {
        return;
    }
    frame.changing++;
    frame.changingState = true;
    QWindow* window = frame.widget->windowHandle();
    if ((to & Qt::WindowMinimized) && !frame.widget->isVisible() && window != nullptr) {
        // A hidden window sends the geometry it was given meanwhile only when it is shown; on
        // X11 a window so mapped after it was minimized comes up normal. It goes first.
        window->setGeometry(frame.widget->geometry());
    }
    frame.widget->setWindowState(Qt::WindowStates(to));
    frame.changingState = false;
    frame.changing--;
    frame.announcedState = to;
    frame.settling = true;
    frame.stateReasserted = false;
    const unsigned settleCount = ++frame.settleCount;
    QTimer::singleShot(SETTLE_MS, frame.widget, [hwnd, settleCount] {
        FrameState* settled = QtFrameOf(hwnd);
        if (settled != nullptr && settled->hwnd == hwnd && settled->settleCount == settleCount) {
            settled->settling = false;
            CheckState(hwnd);
        }
    });
    ReportStateChange(frame, from, to);
}

MRESULT SysCommand(FrameState& frame, USHORT command) {
    const int state = StateOf(frame);
    switch (command) {
        case SC_MINIMIZE:
            ChangeState(frame, state | Qt::WindowMinimized, SWP_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ChangeState(frame, Qt::WindowMaximized, SWP_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            // From minimized back to what the frame was before, otherwise to its normal size.
            ChangeState(frame, (state & Qt::WindowMinimized) ? state & ~Qt::WindowMinimized : 0,
                        SWP_RESTORE);
            return 0;
        default:
            return 0;
    }
}

MRESULT TrackFrame(FrameState& frame) {
    frame.tracking = TrackState::Armed;
    return TRUE;
}

// A state the window manager set is announced after the fact, once its events have settled.
void CheckState(HWND hwnd) {
    FrameState* frame = QtFrameOf(hwnd);
    if (frame == nullptr || frame->hwnd != hwnd) {
        return;
    }
    frame->stateCheckQueued = false;
    const int from = frame->announcedState;
    const int to = StateOf(*frame);
    if (from == to) {
        return;
    }
    frame->announcedState = to;
    Announce(*frame, AnnouncementFor(from, to));
    if (frame->hwnd == hwnd && frame->widget) {
        ReportStateChange(*frame, from, to);
    }
}

}  // namespace

MRESULT QtFrameProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM) {
    FrameState* frame = QtFrameOf(hwnd);
    if (frame == nullptr || frame->hwnd != hwnd || !frame->widget) {
        return 0;
    }
    switch (msg) {
        case WM_UPDATEFRAME:
            return UpdateFrame(*frame);
        case WM_SYSCOMMAND:
            return SysCommand(*frame, SHORT1FROMMP(mp1));
        case WM_TRACKFRAME:
            return TrackFrame(*frame);
        case WM_CLOSE:
            return frame->client != 0 ? WinSendMsg(frame->client, WM_CLOSE, 0, 0) : 0;
        default:
            return 0;
    }
}

void QtFrameStateChanged(FrameState& frame) {
    if (frame.changingState) {
        return;
    }
    if (frame.settling) {
        if (StateOf(frame) != frame.announcedState && !frame.stateReasserted) {
            frame.stateReasserted = true;
            frame.changingState = true;
            frame.widget->setWindowState(Qt::WindowStates(frame.announcedState));
            frame.changingState = false;
        }
        return;
    }
    if (frame.stateCheckQueued) {
        return;
    }
    frame.stateCheckQueued = true;
    const HWND hwnd = frame.hwnd;
    QTimer::singleShot(0, frame.widget, [hwnd] { CheckState(hwnd); });
}

void QtFrameCloseRequested(FrameState& frame) {
    QtFrameProc(frame.hwnd, WM_CLOSE, 0, 0);
}

// SPDX-License-Identifier: MIT
// The frame's geometry on the window system: the window manager's margins and the placement made
// again once they are known, the old bottom-left screen coordinates, the menu bar's row, and the
// window-system side of the frame model.
#include <algorithm>
#include <vector>

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/frame_model.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_frame_state.h"

namespace {

// Where the X server tells no active mode, Qt 6.4 reports a screen of 0 x 0: windows are then
// placed on an area of the usual size rather than at its corner.
const QRect FALLBACK_AREA(0, 0, 1024, 768);

QRect VirtualScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen != nullptr ? screen->virtualGeometry() : QRect();
    return desktop.isEmpty() ? FALLBACK_AREA : desktop;
}

// A screen's geometry, or where it tells none that can hold a window, the virtual desktop's.
QRect Whole(const QScreen* screen) {
    const QRect whole = screen != nullptr ? screen->geometry() : QRect();
    return whole.isEmpty() ? VirtualScreen() : whole;
}

// The part of the screen left to windows; the whole screen where that tells no usable size.
QRect Available(const QScreen* screen) {
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    return available.isEmpty() ? Whole(screen) : available;
}

// The old origin is the screen's lower-left corner.
FrameRect ToFrameRect(const QRect& rect) {
    const QRect screen = VirtualScreen();
    return FrameRect{rect.x(), screen.y() + screen.height() - (rect.y() + rect.height()),
                     rect.width(), rect.height()};
}

QRect ToQtRect(const FrameRect& rect) {
    const QRect screen = VirtualScreen();
    return QRect(rect.x, screen.y() + screen.height() - rect.y - rect.cy, rect.cx, rect.cy);
}

// The margins the window manager puts around the frame, none without decorations. A window
// manager may drop the borders of a maximized window, and tells new margins only once it has
// framed the window anew: a frame that is not maximized uses the margins it last had while
// settled in that state, if it ever was; otherwise the last ones told.
QMargins CurrentMargins(FrameState& frame) {
    if (!frame.decorated) {
        return QMargins();
    }
    const QWindow* window = frame.widget->windowHandle();
    const QMargins told = window != nullptr ? window->frameMargins() : QMargins();
    const bool normal = !frame.model.maximized;
    if (!told.isNull()) {
        frame.knownMargins = told;
        if (normal && !frame.settling && !frame.widget->isMaximized()) {
            frame.normalMargins = told;
        }
    }
    return normal && !frame.normalMargins.isNull() ? frame.normalMargins : frame.knownMargins;
}

// Places the frame so that its outer rectangle is outer, as far as the margins are known.
void PlaceOuter(FrameState& frame, const QRect& outer) {
    const QMargins margins = CurrentMargins(frame);
    frame.widget->setGeometry(outer.marginsRemoved(margins));
    frame.placedOuter = outer;
    frame.placedMargins = margins;
    frame.placementPending = frame.decorated && frame.normalMargins.isNull();
}

// A placement made while the margins were not known for sure is made again, through the model
// (a frame maximized meanwhile keeps its state), once the window manager tells others. The last
// chance comes when it has framed the window (its first own move) or the state has settled.
void ApplyPendingPlacement(FrameState& frame, bool lastChance) {
    if (!frame.placementPending || frame.widget->windowHandle() == nullptr) {
        return;
    }
    const QMargins told = frame.widget->windowHandle()->frameMargins();
    if (told.isNull() || told == frame.placedMargins) {
        frame.placementPending = !lastChance;
        return;
    }
    frame.placementPending = false;
    FrameChange change(frame.model);
    FramePlace(frame.model, ToFrameRect(frame.placedOuter));
    QtLayoutFrame(frame);
}

// The height the menu bar takes above the client at the frame's width, 0 while it is hidden.
int MenuRow(const FrameState& frame) {
    if (!frame.menuBar || frame.menuBar->isHidden()) {
        return 0;
    }
    const int height = frame.menuBar->heightForWidth(frame.widget->width());
    return height >= 0 ? height : frame.menuBar->sizeHint().height();
}

FrameState* FrameWithWidget(HWND hwnd) {
    FrameState* frame = QtFrameOf(hwnd);
    return frame != nullptr && frame->widget ? frame : nullptr;
}

}  // namespace

QRect QtFrameOuterRect(FrameState& frame) {
    return frame.widget->geometry().marginsAdded(CurrentMargins(frame));
}

QRect QtOuterRectOf(const QWidget* topLevel) {
    if (FrameState* frame = QtFrameOfWidget(topLevel); frame != nullptr && frame->widget) {
        return QtFrameOuterRect(*frame);
    }
    const QWindow* window = topLevel->windowHandle();
    return window != nullptr ? window->frameGeometry() : topLevel->frameGeometry();
}

void QtLayoutFrame(FrameState& frame) {
    if (!frame.widget || !frame.clientWidget) {
        return;
    }
    const QSize size = frame.widget->size();
    const int menuRow = MenuRow(frame);
    const int menuHeight = std::min(menuRow, size.height());
    if (menuRow > 0) {
        frame.menuBar->setGeometry(0, 0, size.width(), menuHeight);
    }
    frame.clientWidget->setGeometry(0, menuHeight, size.width(), size.height() - menuHeight);
    // The window manager stops an interactive resize at the smallest client.
    frame.widget->setMinimumSize(int(FRAME_MIN_CLIENT.cx), int(FRAME_MIN_CLIENT.cy) + menuRow);
}

void QtFrameResized(FrameState& frame) {
    QtLayoutFrame(frame);
    FrameReport(frame.model);
}

void QtFrameMoved(FrameState& frame, bool spontaneous) {
    if (spontaneous) {
        ApplyPendingPlacement(frame, !frame.settling);
    }
    FrameReport(frame.model);
}

void QtFrameExposed(FrameState& frame) {
    ApplyPendingPlacement(frame, false);
}

void QtFrameSettled(FrameState& frame) {
    ApplyPendingPlacement(frame, true);
    FrameReport(frame.model);
}

FrameShape LayerMeasureFrame(HWND hwnd) {
    FrameState* frame = FrameWithWidget(hwnd);
    if (frame == nullptr) {
        return FrameShape{};
    }
    const QSize client = frame->clientWidget ? frame->clientWidget->size() : QSize(0, 0);
    const QMargins margins = CurrentMargins(*frame);
    const SIZEL decorations{margins.left() + margins.right(),
                            margins.top() + margins.bottom() + MenuRow(*frame)};
    const bool normal =
        !(frame->widget->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    return FrameShape{ToFrameRect(QtFrameOuterRect(*frame)), SIZEL{client.width(), client.height()},
                      decorations, normal};
}

void LayerPlaceFrame(HWND hwnd, const FrameRect& outer) {
    if (FrameState* frame = FrameWithWidget(hwnd)) {
        PlaceOuter(*frame, ToQtRect(outer));
        QtLayoutFrame(*frame);
    }
}

FrameRect LayerWorkArea() {
    return ToFrameRect(Available(QGuiApplication::primaryScreen()));
}

std::vector<FrameRect> LayerScreenAreas() {
    std::vector<FrameRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(ToFrameRect(Available(screen)));
    }
    if (areas.empty()) {
        areas.push_back(ToFrameRect(FALLBACK_AREA));
    }
    return areas;
}

std::vector<FrameRect> LayerScreens() {
    std::vector<FrameRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(ToFrameRect(Whole(screen)));
    }
    if (screens.empty()) {
        screens.push_back(ToFrameRect(FALLBACK_AREA));
    }
    return screens;
}

LONG WinQuerySysValue(HWND, SHORT index) {
    if (index == SV_CXSCREEN || index == SV_CYSCREEN) {
        const QRect screen = VirtualScreen();
        return index == SV_CXSCREEN ? screen.width() : screen.height();
    }
    if (index != SV_CANPLACEWINDOWS) {
        return 0;
    }
    // A Wayland client cannot place its windows; Qt's Wayland platforms are "wayland",
    // "wayland-egl" and the like.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? 0 : 1;
}

BOOL WinQueryDesktopWorkArea(HWND, RECTL* area) {
    if (area == nullptr) {
        return FALSE;
    }
    const FrameRect work = LayerWorkArea();
    *area = RECTL{work.x, work.y, work.x + work.cx, work.y + work.cy};
    return TRUE;
}

void LayerClientResizing(HWND client, SIZEL size) {
    if (FrameState* frame = FrameWithWidget(client); frame != nullptr && frame->clientWidget) {
        frame->clientInvalid = true;
        QtResizeSurface(QtSurfaceOf(frame->clientWidget), QSize(size.cx, size.cy));
    }
}

void LayerShowFrame(HWND hwnd, bool show) {
    if (FrameState* frame = FrameWithWidget(hwnd)) {
        frame->widget->setVisible(show);
    }
}

void LayerRaiseFrame(HWND hwnd) {
    // A window that is shown comes up on top anyway.
    if (FrameState* frame = FrameWithWidget(hwnd); frame != nullptr && frame->widget->isVisible()) {
        frame->widget->raise();
    }
}

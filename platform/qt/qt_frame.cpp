#include "platform/qt/qt_frame.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_pointers.h"
#include "platform/qt/qt_timers.h"
#include "platform/qt/qt_window_manager.h"
#include "platform/resources.h"

namespace {

// A press this close to the edge of a frame without decorations resizes it.
constexpr int RESIZE_BORDER = 4;

void FrameExposed(FrameState& frame);
void FrameMoved(FrameState& frame, bool spontaneous);
void ClientPaint(QWidget* client, const QRect& rect);
void ClientMouse(QWidget* client, QMouseEvent* event);
void ClientLeave(QWidget* client);

class FrameWidget : public QWidget {
  public:
    FrameWidget() : QWidget(nullptr, Qt::Window) {}

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (FrameState* frame = QtFrameOfWidget(this)) {
            QtLayoutFrame(*frame);
            QtReportGeometry(*frame);
        }
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (FrameState* frame = QtFrameOfWidget(this)) {
            FrameMoved(*frame, event->spontaneous());
        }
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::WindowStateChange) {
            if (FrameState* frame = QtFrameOfWidget(this)) {
                QtFrameStateChanged(*frame);
            }
        }
    }
    void closeEvent(QCloseEvent* event) override {
        // The client decides: WM_CLOSE reaches it, and its default processing ends the loop.
        event->ignore();
        if (FrameState* frame = QtFrameOfWidget(this)) {
            QtFrameCloseRequested(*frame);
        }
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!watchingExpose && windowHandle() != nullptr) {
            windowHandle()->installEventFilter(this);
            watchingExpose = true;
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (FrameState* frame = QtFrameOfWidget(this)) {
                FrameExposed(*frame);
            }
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    bool watchingExpose = false;
};

class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent* event) override { ClientPaint(this, event->rect()); }
    void mousePressEvent(QMouseEvent* event) override { ClientMouse(this, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { ClientMouse(this, event); }
    void mouseMoveEvent(QMouseEvent* event) override { ClientMouse(this, event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { ClientMouse(this, event); }
    void leaveEvent(QEvent*) override { ClientLeave(this); }
};

QRect VirtualScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->virtualGeometry() : QRect();
}

SHORT ToShort(int value) {
    return SHORT(std::clamp(value, -32768, 32767));
}

// The margins the window manager puts around the frame; the last ones it told while it is
// still busy framing the window anew, none without decorations.
QMargins CurrentMargins(FrameState& frame) {
    if (!frame.decorated) {
        return QMargins();
    }
    const QWindow* window = frame.widget->windowHandle();
    if (window != nullptr) {
        const QMargins margins = window->frameMargins();
        if (!margins.isNull()) {
            frame.knownMargins = margins;
        }
    }
    return frame.knownMargins;
}

// The window manager has told the margins now: the placement made without them is made again.
void ApplyPendingPlacement(FrameState& frame, bool lastChance) {
    if (!frame.placementPending || frame.widget->windowHandle() == nullptr) {
        return;
    }
    const QMargins margins = frame.widget->windowHandle()->frameMargins();
    if (margins.isNull() && !lastChance) {
        return;
    }
    frame.placementPending = false;
    if (margins.isNull()) {
        return;
    }
    frame.changing++;
    QtPlaceFrame(frame, frame.placedOuter);
    QtLayoutFrame(frame);
    frame.changing--;
    QtReportGeometry(frame);
}

void FrameExposed(FrameState& frame) {
    ApplyPendingPlacement(frame, false);
}

void FrameMoved(FrameState& frame, bool spontaneous) {
    if (spontaneous) {
        // The window manager's first move follows its framing of the window.
        ApplyPendingPlacement(frame, true);
    }
    QtReportGeometry(frame);
}

void SendSize(FrameState& frame) {
    const QSize old = frame.reportedSize;
    const QSize size = frame.clientWidget->size();
    frame.sizeReported = true;
    frame.reportedSize = size;
    frame.clientInvalid = true;
    QtResizeSurface(QtSurfaceOf(frame.clientWidget), size);
    WinSendMsg(frame.client, WM_SIZE, MPFROM2SHORT(USHORT(old.width()), USHORT(old.height())),
               MPFROM2SHORT(USHORT(size.width()), USHORT(size.height())));
}

void SendMove(FrameState& frame) {
    frame.posReported = true;
    frame.reportedPos = QtFrameOuterRect(frame).topLeft();
    const WindowEntry* client = QtWindowAt(frame.client);
    if (client != nullptr && (client->classStyle & CS_MOVENOTIFY)) {
        WinSendMsg(frame.client, WM_MOVE, 0, 0);
    }
}

// A handler may have destroyed the frame meanwhile.
bool StillThere(const FrameState& frame, HWND hwnd) {
    return frame.hwnd == hwnd && frame.widget && frame.clientWidget;
}

void ClientPaint(QWidget* client, const QRect& rect) {
    if (FrameState* frame = QtFrameOfWidget(client); frame != nullptr && frame->clientInvalid) {
        // The procedure draws into the backing store; its default processing validates.
        WinSendMsg(frame->client, WM_PAINT, 0, 0);
    }
    QPainter painter(client);
    if (const HDC hdc = QtSurfaceOf(client)) {
        QtBlitSurface(hdc, painter, rect);
    } else {
        painter.fillRect(rect, Qt::black);
    }
}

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
        if ((global - frame.trackGrab).manhattanLength() < QApplication::startDragDistance()) {
            return;
        }
        QWindow* window = frame.widget->windowHandle();
        if (window != nullptr && window->startSystemMove()) {
            frame.tracking = TrackState::None;
            return;
        }
        frame.tracking = TrackState::Following;
    }
    frame.widget->move(frame.trackOrigin + (global - frame.trackGrab));
}

// Client coordinates have their origin at the lower-left corner.
MPARAM PointParam(const QWidget* client, QPoint point) {
    return MPFROM2SHORT(USHORT(ToShort(point.x())),
                        USHORT(ToShort(client->height() - 1 - point.y())));
}

void ClientMouse(QWidget* client, QMouseEvent* event) {
    FrameState* frame = QtFrameOfWidget(client);
    if (frame == nullptr) {
        return;
    }
    const QPoint point = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    const bool left = event->button() == Qt::LeftButton;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!left) {
                return;
            }
            frame->tracking = TrackState::None;
            frame->trackGrab = global;
            frame->trackOrigin = frame->widget->pos();
            if (!frame->decorated && frame->widget->windowHandle() != nullptr) {
                const Qt::Edges edges = EdgesNear(*frame, client->mapTo(frame->widget, point));
                if (edges && frame->widget->windowHandle()->startSystemResize(edges)) {
                    return;
                }
            }
            WinSendMsg(frame->client, WM_BUTTON1DOWN, PointParam(client, point), 0);
            return;
        case QEvent::MouseButtonDblClick:
            if (left) {
                WinSendMsg(frame->client, WM_BUTTON1DBLCLK, PointParam(client, point), 0);
            }
            return;
        case QEvent::MouseButtonRelease:
            if (left) {
                frame->tracking = TrackState::None;
            }
            return;
        case QEvent::MouseMove:
            if (frame->tracking != TrackState::None && (event->buttons() & Qt::LeftButton)) {
                Track(*frame, global);
                return;
            }
            WinSendMsg(frame->client, WM_MOUSEMOVE, PointParam(client, point), 0);
            return;
        default:
            return;
    }
}

void ClientLeave(QWidget* client) {
    if (FrameState* frame = QtFrameOfWidget(client)) {
        WinSendMsg(frame->client, WM_MOUSELEAVE, 0, 0);
    }
}

HWND NewControl(FrameState& frame, FrameControl slot, USHORT id) {
    const HWND hwnd = QtNewWindow(WindowKind::FrameControl);
    if (WindowEntry* entry = QtWindowAt(hwnd)) {
        entry->id = id;
        entry->owner = frame.hwnd;
        entry->parent = frame.hwnd;
        frame.controls[slot] = hwnd;
    }
    return hwnd;
}

HWND NewClient(FrameState& frame, const WindowClass& windowClass) {
    const HWND hwnd = QtNewWindow(WindowKind::Client);
    WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return 0;
    }
    auto* widget = new ClientWidget(frame.widget);
    entry->id = FID_CLIENT;
    entry->owner = frame.hwnd;
    entry->parent = frame.hwnd;
    entry->proc = windowClass.proc;
    entry->classStyle = windowClass.style;
    entry->widget = widget;
    frame.client = hwnd;
    frame.clientWidget = widget;
    QtApplyPointer(widget);
    return hwnd;
}

// Frees the frame's handles and widgets without telling anyone.
void DiscardFrame(FrameState& frame) {
    QtStopTimersOf(frame.client);
    QtStopTimersOf(frame.hwnd);
    for (const HWND control : frame.controls) {
        QtFreeWindow(control);
    }
    QtFreeWindow(frame.client);
    QtFreeWindow(frame.hwnd);
    delete frame.widget.data();
    QtFreeFrame(frame);
}

}  // namespace

QRect QtFrameOuterRect(FrameState& frame) {
    return frame.widget->geometry().marginsAdded(CurrentMargins(frame));
}

void QtPlaceFrame(FrameState& frame, const QRect& outer) {
    const QMargins margins = CurrentMargins(frame);
    const QRect inner = outer.marginsRemoved(margins);
    frame.widget->setGeometry(inner);
    frame.placedOuter = outer;
    frame.placementPending = frame.decorated && margins.isNull();
}

void QtShowFrame(FrameState& frame, bool show) {
    frame.placed = frame.placed || show;
    frame.widget->setVisible(show);
}

void QtLayoutFrame(FrameState& frame) {
    if (!frame.widget || !frame.clientWidget) {
        return;
    }
    const QSize size = frame.widget->size();
    int menuHeight = 0;
    if (frame.menuBar && !frame.menuBar->isHidden()) {
        menuHeight = frame.menuBar->heightForWidth(size.width());
        if (menuHeight < 0) {
            menuHeight = frame.menuBar->sizeHint().height();
        }
        menuHeight = std::min(menuHeight, size.height());
        frame.menuBar->setGeometry(0, 0, size.width(), menuHeight);
    }
    frame.clientWidget->setGeometry(0, menuHeight, size.width(), size.height() - menuHeight);
}

void QtQueryFramePos(FrameState& frame, SWP& swp) {
    const QRect outer = QtFrameOuterRect(frame);
    const QRect screen = VirtualScreen();
    const Qt::WindowStates state = frame.widget->windowState();
    swp.fs = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;
    if ((state & Qt::WindowMaximized) && !(state & Qt::WindowMinimized)) {
        swp.fs |= SWP_MAXIMIZE;
    }
    swp.cx = ToShort(outer.width());
    swp.cy = ToShort(outer.height());
    swp.x = ToShort(outer.x());
    swp.y = ToShort(screen.y() + screen.height() - (outer.y() + outer.height()));
    swp.hwndInsertBehind = HWND_TOP;
    swp.hwnd = frame.hwnd;
}

void QtReportGeometry(FrameState& frame) {
    if (frame.changing > 0 || !frame.placed || !StillThere(frame, frame.hwnd)) {
        return;
    }
    const HWND hwnd = frame.hwnd;
    if (!frame.sizeReported || frame.clientWidget->size() != frame.reportedSize) {
        SendSize(frame);
        if (!StillThere(frame, hwnd)) {
            return;
        }
    }
    if (!frame.posReported || QtFrameOuterRect(frame).topLeft() != frame.reportedPos) {
        SendMove(frame);
    }
}

void QtReportStateNotifications(FrameState& frame) {
    if (!frame.placed) {
        return;
    }
    const HWND hwnd = frame.hwnd;
    SendMove(frame);
    if (StillThere(frame, hwnd)) {
        SendSize(frame);
    }
}

bool QtControlAttached(const FrameState& frame, FrameControl control) {
    const WindowEntry* entry = QtWindowAt(frame.controls[control]);
    return entry != nullptr && entry->parent == frame.hwnd;
}

QWidget* QtClientWidget(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    return entry != nullptr && entry->kind == WindowKind::Client ? entry->widget.data() : nullptr;
}

HWND WinCreateStdWindow(HWND, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG, HMODULE, USHORT resourceId, HWND* clientOut) {
    if (QGuiApplication::instance() == nullptr) {
        return 0;
    }
    const ULONG flags = createFlags != nullptr ? *createFlags : 0;
    const WindowClass* windowClass = clientClass != nullptr ? QtFindClass(clientClass) : nullptr;
    if (clientClass != nullptr && windowClass == nullptr) {
        return 0;
    }
    const HWND hwnd = QtNewWindow(WindowKind::Frame);
    FrameState* frame = hwnd != 0 ? QtNewFrame(hwnd) : nullptr;
    if (frame == nullptr) {
        QtFreeWindow(hwnd);
        return 0;
    }
    auto* widget = new FrameWidget();
    // The native window exists from the start, so that placements can ask for the margins of
    // the decorations as early as the window system knows them.
    widget->winId();
    QtWindowAt(hwnd)->parent = HWND_DESKTOP;
    QtWindowAt(hwnd)->widget = widget;
    frame->widget = widget;
    frame->decorated = (flags & FCF_TITLEBAR) != 0;
    if (flags & FCF_TITLEBAR) {
        NewControl(*frame, FC_TITLEBAR, FID_TITLEBAR);
    }
    if (flags & FCF_SYSMENU) {
        NewControl(*frame, FC_SYSMENU, FID_SYSMENU);
    }
    if (flags & (FCF_MINBUTTON | FCF_MAXBUTTON)) {
        NewControl(*frame, FC_MINMAX, FID_MINMAX);
    }
    if (const MenuTemplate* menu = (flags & FCF_MENU) ? ModuleMenu(resourceId) : nullptr) {
        NewControl(*frame, FC_MENU, FID_MENU);
        frame->menuBar = QtBuildMenuBar(*frame, *menu);
    }
    if (const AccelTable* keys =
            (frameStyle & FS_ACCELTABLE) ? ModuleAccelTable(resourceId) : nullptr) {
        QtBuildAccelerators(*frame, *keys);
    }
    QtFrameProc(hwnd, WM_UPDATEFRAME, MPFROMSHORT(USHORT(flags)), 0);
    if (title != nullptr) {
        widget->setWindowTitle(QtText(title));
    }
    const HWND client = windowClass != nullptr ? NewClient(*frame, *windowClass) : 0;
    QtLayoutFrame(*frame);
    if (client != 0 && WinSendMsg(client, WM_CREATE, 0, 0) != 0) {
        // The client refused its creation.
        if (FrameState* refused = QtFrameOf(hwnd)) {
            DiscardFrame(*refused);
        }
        return 0;
    }
    frame = QtFrameOf(hwnd);
    if (frame == nullptr) {
        return 0;
    }
    if ((frameStyle & WS_VISIBLE) && !frame->widget->isVisible()) {
        frame->changing++;
        QtShowFrame(*frame, true);
        frame->changing--;
    }
    QtReportGeometry(*frame);
    if (clientOut != nullptr) {
        *clientOut = client;
    }
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || entry->kind != WindowKind::Frame) {
        return FALSE;
    }
    if (const HWND client = QtFrameOf(hwnd)->client) {
        WinSendMsg(client, WM_DESTROY, 0, 0);
    }
    if (FrameState* frame = QtFrameOf(hwnd)) {
        DiscardFrame(*frame);
    }
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy,
                     USHORT fs) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    FrameState* frame =
        entry != nullptr && entry->kind == WindowKind::Frame ? QtFrameOf(hwnd) : nullptr;
    if (frame == nullptr) {
        return FALSE;
    }
    frame->changing++;
    frame->placed = frame->placed || (fs & (SWP_MOVE | SWP_SIZE));
    if (fs & (SWP_MOVE | SWP_SIZE)) {
        // The old origin is the screen's lower-left corner; a size change alone keeps the
        // frame's lower-left corner where it is.
        const QRect outer = QtFrameOuterRect(*frame);
        const QRect screen = VirtualScreen();
        const int screenBottom = screen.y() + screen.height();
        const int width = (fs & SWP_SIZE) ? std::max<int>(cx, 1) : outer.width();
        const int height = (fs & SWP_SIZE) ? std::max<int>(cy, 1) : outer.height();
        const int left = (fs & SWP_MOVE) ? x : outer.x();
        const int bottom = (fs & SWP_MOVE) ? y : screenBottom - (outer.y() + outer.height());
        QtPlaceFrame(*frame, QRect(left, screenBottom - bottom - height, width, height));
        QtLayoutFrame(*frame);
    }
    // A window that is shown comes up on top anyway.
    if ((fs & SWP_ZORDER) && insertBehind == HWND_TOP && frame->widget->isVisible()) {
        frame->widget->raise();
    }
    if (fs & (SWP_HIDE | SWP_SHOW)) {
        QtShowFrame(*frame, !(fs & SWP_HIDE));
    }
    frame->changing--;
    QtReportGeometry(*frame);
    frame = QtFrameOf(hwnd);
    if (frame != nullptr && (fs & (SWP_MINIMIZE | SWP_MAXIMIZE | SWP_RESTORE))) {
        const USHORT command = (fs & SWP_MINIMIZE)   ? SC_MINIMIZE
                               : (fs & SWP_MAXIMIZE) ? SC_MAXIMIZE
                                                     : SC_RESTORE;
        QtFrameProc(hwnd, WM_SYSCOMMAND, MPFROMSHORT(command), 0);
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    FrameState* frame =
        entry != nullptr && entry->kind == WindowKind::Frame ? QtFrameOf(hwnd) : nullptr;
    if (frame == nullptr || swp == nullptr) {
        return FALSE;
    }
    QtQueryFramePos(*frame, *swp);
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL includeChildren) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    FrameState* frame = QtFrameOf(hwnd);
    if (entry == nullptr || frame == nullptr) {
        return FALSE;
    }
    if (entry->kind == WindowKind::Client ||
        (entry->kind == WindowKind::Frame && includeChildren)) {
        frame->clientInvalid = true;
        frame->clientWidget->update();
    }
    if (entry->kind == WindowKind::Frame) {
        frame->widget->update();
    }
    return TRUE;
}

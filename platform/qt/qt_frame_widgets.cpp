// SPDX-License-Identifier: MIT
// The frame's widgets: the top-level window and the client inside it, handing Qt's events on to
// the frame's geometry, state, input and paint handling.
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "platform/pmwin.h"
#include "platform/qt/qt_accessible.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_frame_state.h"
#include "platform/qt/qt_message_box.h"

namespace {

// The keys a client chooses with: the selection's Up and Down, and Return or Enter.
USHORT ClientKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Return:
            return VK_NEWLINE;
        case Qt::Key_Enter:
            return VK_ENTER;
        default:
            return 0;
    }
}

// The client's procedure runs only when its content is invalid; otherwise the surface as last
// drawn is enough to serve the repaint.
void ClientPaint(QWidget* client, const QRect& rect) {
    if (FrameState* frame = QtFrameOfWidget(client); frame != nullptr && frame->clientInvalid) {
        // The procedure draws into the backing store; its default processing validates.
        WinSendMsg(frame->model.client, WM_PAINT, 0, 0);
    }
    // Opened after WM_PAINT has been handled, so the copy shows what the procedure has just drawn.
    QPainter painter(client);
    if (const HDC hdc = QtSurfaceOf(client)) {
        QtBlitSurface(hdc, painter, rect);
    } else {
        // With no surface the rectangle must still be filled, because the client widget is marked
        // opaque and Qt clears nothing beneath it.
        painter.fillRect(rect, Qt::black);
    }
}

class FrameWidget : public QWidget {
  public:
    FrameWidget() : QWidget(nullptr, Qt::Window) {}

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (FrameState* frame = QtFrameOfWidget(this)) {
            QtFrameResized(*frame);
        }
        QtKeepBoxesBeside(this);
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (FrameState* frame = QtFrameOfWidget(this)) {
            // The spontaneous flag tells a move reported by the window system from one the program
            // made itself.
            QtFrameMoved(*frame, event->spontaneous());
        }
        QtKeepBoxesBeside(this);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // Changes made by the layer arrive here too; QtFrameStateChanged tells them apart by the
        // frame's changingState flag.
        if (event->type() == QEvent::WindowStateChange) {
            if (FrameState* frame = QtFrameOfWidget(this)) {
                QtFrameStateChanged(*frame);
            }
        }
        // A window manager that maps the frame again puts it above the boxes beside it.
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            // ActivationChange comes on losing activation as well, hence the test for being
            // active.
            QtRaiseStandingBoxes(this);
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
        // The filter is installed at the first show that finds a native window; without one the
        // flag stays false and the next show tries again.
        if (!watchingExpose && windowHandle() != nullptr) {
            windowHandle()->installEventFilter(this);
            watchingExpose = true;
        }
    }
    // Expose events go to the QWindow and not to the widget, so they are caught by filtering it.
    // The base call does not consume the event, so Qt still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (FrameState* frame = QtFrameOfWidget(this)) {
                QtFrameExposed(*frame);
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // The frame has the focus: a key its client chooses with reaches the client as WM_CHAR, and
    // goes on to Qt where the client does not take it.
    void keyPressEvent(QKeyEvent* event) override {
        FrameState* frame = QtFrameOfWidget(this);
        const USHORT vk = ClientKey(event->key());
        if (frame != nullptr && vk != 0 && event->modifiers() == Qt::NoModifier &&
            WinSendMsg(frame->model.client, WM_CHAR,
                       MPFROM2SHORT(KC_VIRTUALKEY, USHORT(event->isAutoRepeat() ? 2 : 1)),
                       MPFROM2SHORT(0, vk)) != 0) {
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    bool watchingExpose = false;
};

class ClientWidget : public QWidget {
  public:
    explicit ClientWidget(QWidget* parent) : QWidget(parent) {
        // Qt no longer erases the background before a paint, so ClientPaint has to cover the whole
        // rectangle it is given.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without this Qt reports moves only while a button is down, and the client would get no
        // WM_MOUSEMOVE from a hovering pointer.
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent* event) override { ClientPaint(this, event->rect()); }
    void mousePressEvent(QMouseEvent* event) override { QtClientMouse(this, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { QtClientMouse(this, event); }
    void mouseMoveEvent(QMouseEvent* event) override { QtClientMouse(this, event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { QtClientMouse(this, event); }
    void leaveEvent(QEvent*) override { QtClientLeft(this); }
};

}  // namespace

QWidget* QtNewFrameWidget() {
    auto* widget = new FrameWidget();
    // Called for its side effect: windowHandle() is then non-null even before the first show. The
    // widget has no parent, so Qt will not delete it along with another.
    widget->winId();
    return widget;
}

// The client is a child of the frame widget and is deleted with it.
QWidget* QtNewClientWidget(QWidget* frameWidget) {
    QtInstallAccessibility();
    auto* client = new ClientWidget(frameWidget);
    client->setProperty(ACCESSIBLE_CLIENT, true);
    return client;
}

// SPDX-License-Identifier: MIT
// The readout: one small tooltip-like window of plain text beside the pointer over a client.
// It never takes the focus or the mouse, so the client underneath keeps its keys, clicks and
// drags.
#include <algorithm>

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_readout.h"
#include "platform/qt/qt_windows.h"

namespace {

// Below and to the right of the pointer, clear of the pointer's own image.
constexpr int POINTER_OFFSET_PX = 16;

QPointer<QLabel> label;

QLabel& Label() {
    if (label == nullptr) {
        label = new QLabel(nullptr,
                           Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFocusPolicy(Qt::NoFocus);
        label->setTextFormat(Qt::PlainText);
        label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        label->setMargin(4);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setAutoFillBackground(true);
    }
    return *label;
}

// Beside the pointer, moved to the other side where the screen ends.
QPoint Place(const QWidget& client, QPoint local, QSize size) {
    const QPoint pointer = client.mapToGlobal(local);
    QPoint at = pointer + QPoint(POINTER_OFFSET_PX, POINTER_OFFSET_PX);
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(at, size);
    if (at.x() + size.width() > area.right()) {
        at.setX(pointer.x() - POINTER_OFFSET_PX - size.width());
    }
    if (at.y() + size.height() > area.bottom()) {
        at.setY(pointer.y() - POINTER_OFFSET_PX - size.height());
    }
    return QPoint(std::max(at.x(), area.left()), std::max(at.y(), area.top()));
}

}  // namespace

BOOL WinShowReadout(HWND hwnd, SHORT x, SHORT y, const char* text) {
    QWidget* client = QtClientWidget(hwnd);
    if (client == nullptr || QApplication::instance() == nullptr) {
        return FALSE;
    }
    QLabel& readout = Label();
    const QString shown = QtText(text);
    if (readout.text() != shown) {
        readout.setText(shown);
        // The window's name carries the text too, for tools that read windows rather than
        // pixels (screen readers, scripts driving the desktop).
        readout.setWindowTitle(shown);
        readout.adjustSize();
    }
    // Client coordinates have their origin at the lower-left corner.
    readout.move(Place(*client, QPoint(x, client->height() - 1 - y), readout.size()));
    readout.show();
    return TRUE;
}

BOOL WinHideReadout(HWND) {
    if (label != nullptr) {
        label->hide();
    }
    return TRUE;
}

QString QtReadoutText() {
    return label != nullptr && label->isVisible() ? label->text() : QString();
}

void ResetQtReadout() {
    delete label.data();
}

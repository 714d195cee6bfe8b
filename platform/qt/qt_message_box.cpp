// SPDX-License-Identifier: MIT
// The message box: one OK button, no icon, owned by the owner's window; modal, or standing
// beside the owner's window until the user closes it.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>
#include <cstdio>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_box_placement.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_windows.h"

namespace {

// Room the window manager's title bar takes beside the caption: icon and buttons.
constexpr int TITLE_BAR_CONTROLS_PX = 110;

// A box that stands beside its owner's window. Its decorations are not known before the window
// manager has framed it; it is placed with its owner's until then, and again once they are.
class StandingBox : public QMessageBox {
  public:
    explicit StandingBox(QWidget* owner) : QMessageBox(owner) {}

    // The margins its last placement took for its decorations.
    QMargins placedWith;

  protected:
    void moveEvent(QMoveEvent* event) override {
        QMessageBox::moveEvent(event);
        // Only a change of decorations: a box the user moved stays where it was put.
        if (windowHandle() != nullptr && windowHandle()->frameMargins() != placedWith) {
            QtKeepBoxesBeside(parentWidget());
        }
    }
};

// The non-modal boxes that stand, oldest first; a box leaves the list when it is gone.
std::vector<QPointer<StandingBox>> standing;

// A window manager shortens a caption wider than its window, so a short text would leave only
// part of the caption readable; a spacer keeps the box as wide as the caption.
void MakeRoomForCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont font = box.font();
    font.setBold(true);
    const int width =
        QFontMetrics(font).horizontalAdvance(box.windowTitle()) + TITLE_BAR_CONTROLS_PX;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void Compose(QMessageBox& box, const char* text, const char* caption) {
    box.setWindowTitle(QtText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QtText(text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    MakeRoomForCaption(box);
}

// The available area of the screen the owner's window stands on, most of it.
QRect AvailableAround(const QWidget* owner, const QRect& outer) {
    const QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (screen == nullptr) {
        screen = owner->screen();
    }
    return screen != nullptr ? screen->availableGeometry() : outer;
}

// Places the owner's boxes that stand, and showing, the one about to be shown, beside the
// owner's window. A box not yet shown is moved before the window system has it, so it neither
// opens centred over its owner nor for a moment anywhere else.
void PlaceBoxes(const QWidget* owner, const StandingBox* showing = nullptr) {
    std::vector<StandingBox*> boxes;
    for (const QPointer<StandingBox>& box : standing) {
        if (box != nullptr && box->parentWidget() == owner &&
            (box->isVisible() || box == showing)) {
            boxes.push_back(box);
        }
    }
    if (boxes.empty()) {
        return;
    }
    const QRect outer = QtOuterRectOf(owner);
    const QRect inner = owner->geometry();
    const QMargins ownerMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                outer.right() - inner.right(), outer.bottom() - inner.bottom());
    std::vector<QSize> sizes;
    for (StandingBox* box : boxes) {
        const QWindow* window = box->windowHandle();
        const QMargins told = window != nullptr ? window->frameMargins() : QMargins();
        box->placedWith = told.isNull() ? ownerMargins : told;
        sizes.push_back(box->size().grownBy(box->placedWith));
    }
    const std::vector<QRect> places = QtBoxesBeside(outer, sizes, AvailableAround(owner, outer));
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Moved by its outer corner: the window manager puts the decorations there.
        if (QWindow* window = boxes[i]->windowHandle()) {
            if (window->framePosition() != places[i].topLeft()) {
                window->setFramePosition(places[i].topLeft());
            }
        } else {
            boxes[i]->move(places[i].topLeft());
        }
    }
}

// Shown at once; it tells its owner when the user closes it, and goes with its owner's window
// if that goes first.
void ShowNonModal(HWND owner, const char* text, const char* caption, USHORT windowId) {
    QWidget* ownerWindow = QtTopLevelOf(owner);
    auto* box = new StandingBox(ownerWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    Compose(*box, text, caption);
    QObject::connect(box, &QMessageBox::finished, [owner, windowId] {
        QtCallProc(owner, WM_MSGBOXDISMISS, MPFROMSHORT(windowId), MPFROMSHORT(MBID_OK));
    });
    std::erase_if(standing, [](const QPointer<StandingBox>& gone) { return gone.isNull(); });
    standing.emplace_back(box);
    if (ownerWindow == nullptr) {
        box->show();
        return;
    }
    // The box fixes its own size as it is shown; its place is told from its size before that
    // and set once more from the size it took.
    box->adjustSize();
    PlaceBoxes(ownerWindow, box);
    box->show();
    PlaceBoxes(ownerWindow);
}

}  // namespace

void QtRaiseStandingBoxes(const QWidget* owner) {
    for (const QPointer<StandingBox>& box : standing) {
        if (box != nullptr && box->isVisible() && box->parentWidget() == owner) {
            box->raise();
        }
    }
}

void QtKeepBoxesBeside(const QWidget* owner) {
    if (owner != nullptr) {
        PlaceBoxes(owner);
    }
}

USHORT WinMessageBox(HWND, HWND owner, const char* text, const char* caption, USHORT windowId,
                     USHORT style) {
    if (QApplication::instance() == nullptr) {
        return 0;
    }
    // A box no one can see is told where someone may read it, and answered at once.
    if (!QtCanShowWindows()) {
        char line[1024];
        std::snprintf(line, sizeof line, "corvane: %s: %s", caption, text);
        DosLogError(line);
        if (style & MB_NONMODAL) {
            QtCallProc(owner, WM_MSGBOXDISMISS, MPFROMSHORT(windowId), MPFROMSHORT(MBID_OK));
        }
        return MBID_OK;
    }
    if (style & MB_NONMODAL) {
        ShowNonModal(owner, text, caption, windowId);
        return 0;
    }
    // Its own event loop keeps semaphore messages and paints reaching the windows behind it.
    QMessageBox box(QtTopLevelOf(owner));
    Compose(box, text, caption);
    QtRunModal(box);
    return MBID_OK;
}

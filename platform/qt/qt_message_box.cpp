// SPDX-License-Identifier: MIT
// The message box: one OK button, no icon, owned by the owner's window and beside it, never over
// its plot; modal, or standing until the user closes it.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>
#include <algorithm>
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

// What a word's line takes beyond the word: the label's own margins and a rounding's pixel.
constexpr int WORD_SLACK_PX = 24;
// Room the window manager's title bar takes beside the caption: icon and buttons.
constexpr int TITLE_BAR_CONTROLS_PX = 110;
// How long a box waits at most for its owner's window to be framed: one on another desktop is
// not mapped until the user goes there.
constexpr int OWNER_FRAMING_WAIT_MS = 500;

// The decorations the window manager last put around a box, none before it has framed one.
QMargins boxDecorations;

// Whether the owner's window stands where its window manager has framed it, so that a box placed
// beside it now need not move: mapped, or with nothing to wait for (hidden, minimized, or
// without decorations). Before that its outer rectangle is its client's.
bool OwnerFramed(const QWidget* owner) {
    const QWindow* window = owner != nullptr ? owner->windowHandle() : nullptr;
    return window == nullptr || window->isExposed() || !owner->isVisible() ||
           owner->isMinimized() || owner->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// A box that stands beside its owner's window, modal or not. Its decorations are not known
// before the window manager has framed it; it is placed with the last box's, or its owner's,
// until then, and again once they are. Asked to show while its owner's window is not yet framed
// (a box of the program's start), it waits until it is, or placed beside the client it would
// cover the owner's title bar for a moment.
class StandingBox : public QMessageBox {
  public:
    explicit StandingBox(QWidget* owner) : QMessageBox(owner) {}

    // The margins its last placement took for its decorations.
    QMargins placedWith;
    // Asked to show, waiting for its owner's window to be framed.
    bool waiting = false;

    void setVisible(bool visible) override {
        if (visible && !isVisible() && !OwnerFramed(parentWidget())) {
            Wait();
            return;
        }
        StopWaiting();
        QMessageBox::setVisible(visible);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Mapped, the owner's window has been framed: its outer rectangle is then known, and
        // holds the one its frame is placed at if its placement is made again.
        if (waiting && event->type() == QEvent::Expose) {
            QTimer::singleShot(0, this, [this] {
                if (waiting && OwnerFramed(parentWidget())) {
                    show();
                }
            });
        }
        return QMessageBox::eventFilter(watched, event);
    }
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        // The box has just fixed its size; the window system maps it only after this, so the
        // place told from that size is where it first appears.
        if (!event->spontaneous()) {
            QtKeepBoxesBeside(parentWidget());
        }
    }
    void moveEvent(QMoveEvent* event) override {
        QMessageBox::moveEvent(event);
        // Only a change of decorations: a box the user moved stays where it was put.
        if (windowHandle() != nullptr && windowHandle()->frameMargins() != placedWith) {
            QtKeepBoxesBeside(parentWidget());
        }
    }

  private:
    void Wait() {
        if (waiting) {
            return;
        }
        waiting = true;
        parentWidget()->windowHandle()->installEventFilter(this);
        QTimer::singleShot(OWNER_FRAMING_WAIT_MS, this, [this] {
            if (waiting) {
                StopWaiting();
                QMessageBox::setVisible(true);
            }
        });
    }
    void StopWaiting() {
        if (!waiting) {
            return;
        }
        waiting = false;
        if (QWindow* ownerWindow = parentWidget()->windowHandle()) {
            ownerWindow->removeEventFilter(this);
        }
    }
};

// The boxes that stand, modal or not, oldest first; a box leaves the list when it is gone.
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

// A line without a blank (a command-line flag to copy, a path) would be broken wherever the
// text layout finds a break (after '|', '/', '-'); the box is made wide enough to hold the
// longest such word whole, as far as the screen allows.
void MakeRoomForLongestWord(QMessageBox& box, const QString& text) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    const QFontMetrics metrics(box.font());
    int widest = 0;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        widest = std::max(widest, metrics.horizontalAdvance(word));
    }
    const QScreen* screen = box.screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : widest;
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right() +
                        2 * grid->horizontalSpacing() + WORD_SLACK_PX;
    grid->addItem(new QSpacerItem(std::min(widest + margins, room), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void Compose(QMessageBox& box, const char* text, const char* caption) {
    box.setWindowTitle(QtText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QtText(text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    MakeRoomForCaption(box);
    MakeRoomForLongestWord(box, box.text());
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
// owner's window. A box not yet mapped is moved before the window system shows it, so it neither
// opens centred over its owner nor for a moment anywhere else.
void PlaceBoxes(const QWidget* owner, const StandingBox* showing = nullptr) {
    std::vector<StandingBox*> boxes;
    for (const QPointer<StandingBox>& box : standing) {
        if (box != nullptr && box->parentWidget() == owner &&
            (box->isVisible() || box->waiting || box == showing)) {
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
        if (!told.isNull()) {
            boxDecorations = told;
        }
        box->placedWith = !told.isNull()             ? told
                          : !boxDecorations.isNull() ? boxDecorations
                                                     : ownerMargins;
        sizes.push_back(box->size().grownBy(box->placedWith));
    }
    const std::vector<QRect> places = QtBoxesBeside(outer, sizes, AvailableAround(owner, outer));
    for (size_t i = 0; i < boxes.size(); ++i) {
        StandingBox* box = boxes[i];
        const QPoint corner = places[i].topLeft();
        // Before the window exists, a move takes the outer corner.
        QWindow* window = box->windowHandle();
        if (window == nullptr) {
            box->move(corner);
            continue;
        }
        if (box->testAttribute(Qt::WA_Mapped)) {
            // Moved by its outer corner, now that its decorations are known.
            if (window->framePosition() != corner) {
                window->setFramePosition(corner);
            }
            continue;
        }
        // Being mapped puts the window where its widget stands: the widget is moved with it.
        if (box->pos() != corner) {
            box->move(corner);
        }
        // Set even where it stands already: fixing its size took the place for the client's, and
        // only a place by the outer corner has the window manager put the decorations there.
        window->setFramePosition(corner);
    }
}

// Joins the boxes that stand beside the owner's window, placed before it is first shown; a box
// without an owner's window goes where the window system puts it.
void Stand(QWidget* owner, StandingBox& box) {
    if (owner == nullptr) {
        return;
    }
    std::erase_if(standing, [](const QPointer<StandingBox>& gone) { return gone.isNull(); });
    standing.emplace_back(&box);
    // The box fixes its own size as it is shown, and is placed once more from that size; this
    // place, from the size it would take, keeps Qt from centring it over its owner meanwhile.
    box.adjustSize();
    PlaceBoxes(owner, &box);
}

// Shown at once, or once its owner's window is framed; it tells its owner when the user closes
// it, and goes with its owner's window if that goes first.
void ShowNonModal(HWND owner, const char* text, const char* caption, USHORT windowId) {
    QWidget* ownerWindow = QtTopLevelOf(owner);
    auto* box = new StandingBox(ownerWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    Compose(*box, text, caption);
    QObject::connect(box, &QMessageBox::finished, [owner, windowId] {
        QtCallProc(owner, WM_MSGBOXDISMISS, MPFROMSHORT(windowId), MPFROMSHORT(MBID_OK));
    });
    Stand(ownerWindow, *box);
    box->show();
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
    QWidget* ownerWindow = QtTopLevelOf(owner);
    StandingBox box(ownerWindow);
    Compose(box, text, caption);
    Stand(ownerWindow, box);
    QtRunModal(box);
    return MBID_OK;
}

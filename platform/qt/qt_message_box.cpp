// The message box: one OK button, no icon, owned by the owner's window; modal, or standing
// beside the owner's window until the user closes it.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <cstdio>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_windows.h"

namespace {

// The non-modal boxes that stand; a box leaves the list when it is gone.
std::vector<QPointer<QMessageBox>> standing;

// Room the window manager's title bar takes beside the caption: icon and buttons.
constexpr int TITLE_BAR_CONTROLS_PX = 110;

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

// Shown at once; it tells its owner when the user closes it, and goes with its owner's window
// if that goes first.
void ShowNonModal(HWND owner, const char* text, const char* caption, USHORT windowId) {
    auto* box = new QMessageBox(QtTopLevelOf(owner));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    Compose(*box, text, caption);
    QObject::connect(box, &QMessageBox::finished, [owner, windowId] {
        QtCallProc(owner, WM_MSGBOXDISMISS, MPFROMSHORT(windowId), MPFROMSHORT(MBID_OK));
    });
    std::erase_if(standing, [](const QPointer<QMessageBox>& gone) { return gone.isNull(); });
    standing.emplace_back(box);
    box->show();
}

}  // namespace

void QtRaiseStandingBoxes(const QWidget* owner) {
    for (const QPointer<QMessageBox>& box : standing) {
        if (box != nullptr && box->isVisible() && box->parentWidget() == owner) {
            box->raise();
        }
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
    // Its own event loop keeps timers and paints reaching the windows behind it.
    QMessageBox box(QtTopLevelOf(owner));
    Compose(box, text, caption);
    QtRunModal(box);
    return MBID_OK;
}

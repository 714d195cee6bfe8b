// The modal message box: one OK button, no icon, owned by the owner's window.
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "platform/pmwin.h"
#include "platform/qt/qt_windows.h"

namespace {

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

}  // namespace

USHORT WinMessageBox(HWND, HWND owner, const char* text, const char* caption, USHORT, USHORT) {
    if (QApplication::instance() == nullptr) {
        return 0;
    }
    // Its own event loop keeps timers and paints reaching the windows behind it.
    QMessageBox box(QtTopLevelOf(owner));
    box.setWindowTitle(QtText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(QtText(text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    MakeRoomForCaption(box);
    box.exec();
    return MBID_OK;
}

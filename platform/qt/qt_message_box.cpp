// The modal message box: one OK button, no icon, owned by the owner's window.
#include <QApplication>
#include <QMessageBox>

#include "platform/pmwin.h"
#include "platform/qt/qt_windows.h"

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
    box.exec();
    return MBID_OK;
}

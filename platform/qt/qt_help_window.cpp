// SPDX-License-Identifier: MIT
// The help window: the program's text, read-only and scrolling, with a Close button; a dialog
// that is not modal, so the frame goes on taking its keys, its timer and its paints.
#include "platform/qt/qt_help_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <vector>

#include "platform/help_window.h"
#include "platform/qt/qt_box_placement.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_windows.h"

namespace {

// The size it opens at, in lines of text and average characters: wide enough for the key table
// on one line a row, as tall as most of the text. A smaller screen gets the room it has, less
// the decorations, and the text scrolls.
constexpr int COLUMNS = 88;
constexpr int LINES = 42;
constexpr int DECORATION_PX = 48;

// The open help windows, a window leaving the list when it is gone.
std::vector<QPointer<QDialog>> helpWindows;

QDialog* OpenFor(const QWidget* owner) {
    std::erase_if(helpWindows, [](const QPointer<QDialog>& gone) { return gone.isNull(); });
    for (const QPointer<QDialog>& help : helpWindows) {
        if (help->parentWidget() == owner) {
            return help;
        }
    }
    return nullptr;
}

QTextBrowser* TextOf(const QDialog* help) {
    return help->findChild<QTextBrowser*>();
}

QRect AvailableFor(const QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QDialog* NewHelpWindow(QWidget* owner) {
    auto* help = new QDialog(owner);
    help->setAttribute(Qt::WA_DeleteOnClose);
    help->setModal(false);
    help->setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(help);
    auto* text = new QTextBrowser(help);
    text->setOpenLinks(false);
    layout->addWidget(text);
    // The Close button and Escape both reject the dialog, which closes it.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
    QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::reject);
    layout->addWidget(buttons);

    const QFontMetrics metrics(text->font());
    const QRect available = AvailableFor(owner);
    QSize size(metrics.averageCharWidth() * COLUMNS, metrics.lineSpacing() * LINES);
    if (!available.isEmpty()) {
        size = size.boundedTo(available.size() - QSize(DECORATION_PX, DECORATION_PX));
    }
    help->resize(size);
    // Beside the monitor where there is room, so the plot stays in view while the help is read.
    if (owner != nullptr && !available.isEmpty()) {
        const QRect outer = QtOuterRectOf(owner);
        const QRect inner = owner->geometry();
        const QMargins margins(inner.left() - outer.left(), inner.top() - outer.top(),
                               outer.right() - inner.right(), outer.bottom() - inner.bottom());
        const std::vector<QRect> places =
            QtBoxesBeside(outer, {help->size().grownBy(margins)}, available);
        help->move(places.front().topLeft());
    }
    helpWindows.emplace_back(help);
    return help;
}

}  // namespace

QWidget* QtHelpWindowOf(const QWidget* owner) {
    return OpenFor(owner);
}

BOOL OpenHelpWindow(HWND owner, const char* title, const char* text) {
    if (QApplication::instance() == nullptr) {
        return FALSE;
    }
    QWidget* ownerWindow = QtTopLevelOf(owner);
    QDialog* help = OpenFor(ownerWindow);
    if (help == nullptr) {
        help = NewHelpWindow(ownerWindow);
    }
    const QString caption = QtText(title);
    help->setWindowTitle(caption);
    help->setAccessibleName(caption);
    // The text itself is left unnamed: a screen reader reads it, not a name, when it is focused.
    QTextBrowser* browser = TextOf(help);
    browser->setMarkdown(QtText(text));
    help->show();
    help->raise();
    help->activateWindow();
    browser->setFocus();
    return TRUE;
}

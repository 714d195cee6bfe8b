// SPDX-License-Identifier: MIT
// The task-list entry: on Linux the window manager lists the window by itself, so the entry
// gives the frame its title and icon and ties the program to its desktop file.
#include <cstring>

#include <QGuiApplication>
#include <QIcon>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_windows.h"

namespace {

constexpr ULONG SWITCH_ENTRY = 1;

const QIcon& ProgramIcon() {
    static const QIcon icon = [] {
        QIcon programIcon;
        programIcon.addFile(QStringLiteral(":/corvane/corvane-32.png"), QSize(32, 32));
        programIcon.addFile(QStringLiteral(":/corvane/corvane-64.png"), QSize(64, 64));
        return programIcon;
    }();
    return icon;
}

}  // namespace

ULONG WinAddSwitchEntry(const SWCNTRL* entry) {
    const WindowEntry* frame = entry != nullptr ? QtWindowAt(entry->hwnd) : nullptr;
    if (frame == nullptr || frame->kind != WindowKind::Frame || !frame->widget) {
        return 0;
    }
    const size_t length = strnlen(entry->szSwtitle, sizeof(entry->szSwtitle));
    frame->widget->setWindowTitle(QString::fromUtf8(entry->szSwtitle, qsizetype(length)));
    frame->widget->setWindowIcon(ProgramIcon());
    QGuiApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    return SWITCH_ENTRY;
}

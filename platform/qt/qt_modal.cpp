// SPDX-License-Identifier: MIT
#include "platform/qt/qt_modal.h"

#include <algorithm>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Innermost last.
std::vector<QEventLoop*> running;
bool ended = false;

}  // namespace

void QtRunModal(QDialog& dialog) {
    if (ended) {
        return;
    }
    QEventLoop loop;
    const QMetaObject::Connection finished =
        QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    running.push_back(&loop);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    loop.exec(QEventLoop::DialogExec);
    running.erase(std::find(running.begin(), running.end(), &loop));
    QObject::disconnect(finished);
    dialog.hide();
    // A quit posted inside the loop woke only the loop itself: the loop outside it is woken
    // again, or it would sleep on until its next timer.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

void QtEndModalLoops() {
    ended = true;
    for (QEventLoop* loop : running) {
        loop->exit();
    }
}

bool QtCanShowWindows() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr && !screen->geometry().isEmpty();
}

void ResetQtModal() {
    for (QEventLoop* loop : running) {
        loop->exit();
    }
    running.clear();
    ended = false;
}

// SPDX-License-Identifier: MIT
// The contract tests against the Qt layer on the offscreen platform: Qt's events are processed
// until the window system has delivered what the test waits for, and a modal message box is
// answered as a person would, by pressing OK.
#include "tests/contract/contract_layer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>

#include "platform/qt/qt_graphics.h"
#include "platform/qt/qt_readout.h"
#include "platform/qt/qt_window_manager.h"
#include "tests/qt_graphics/offscreen_environment.h"

namespace {

constexpr int SETTLE_LIMIT_MS = 2000;
constexpr int SETTLE_ROUNDS = 5;
constexpr int POLL_MS = 5;

bool started = false;

}  // namespace

void ResetContractLayer() {
    if (!started) {
        QuietOffscreenWarnings();
        UseOffscreenQt(CORVANE_TEST_RUNTIME_DIR);
        started = true;
    }
    ResetQtWindowManager();
    ResetQtGraphics();
}

bool SettleUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(SETTLE_LIMIT_MS);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QApplication::processEvents(QEventLoop::AllEvents, POLL_MS);
    }
    return true;
}

void Settle() {
    for (int round = 0; round < SETTLE_ROUNDS; round++) {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
    }
}

void AnswerNextMessageBox() {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr && box->isVisible()) {
            poll->stop();
            poll->deleteLater();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll->start(POLL_MS);
}

void CloseStandingMessageBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible() && !box->isModal()) {
            box->button(QMessageBox::Ok)->click();
            return;
        }
    }
}

std::string ReadoutText() {
    return QtReadoutText().toStdString();
}

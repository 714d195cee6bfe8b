// SPDX-License-Identifier: MIT
#include "tests/qt_graphics/offscreen_environment.h"

#include <sys/stat.h>

#include <cstdlib>

#include <QString>
#include <QtGlobal>

namespace {

// Sets the environment Qt starts in without a display, and filters its messages: what the filter
// does not drop goes on to the handler saved here.
QtMessageHandler qtDefaultHandler = nullptr;

void QuietOffscreenHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support"))) {
        qtDefaultHandler(type, context, message);
    }
}

}  // namespace

void UseOffscreenQt(const char* runtimeDir) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt wants a private runtime folder and warns on every start without one.
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        mkdir(runtimeDir, 0700);
        setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    }
}

void QuietOffscreenWarnings() {
    // Installing twice would save the filter as its own next handler, and the first message passed
    // on would recurse without end.
    if (qtDefaultHandler == nullptr) {
        qtDefaultHandler = qInstallMessageHandler(QuietOffscreenHandler);
    }
}

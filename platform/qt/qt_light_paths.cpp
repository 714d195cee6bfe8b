// SPDX-License-Identifier: MIT
#include "platform/qt/qt_light_paths.h"

#include <QByteArray>
#include <QtGlobal>

// An interval changes a few thousand pixels. Through shared memory Qt waits for the X server to
// have read the last upload before it lets the next paint touch the same pixels: a round trip
// and two thread switches every interval, which cost more than sending those pixels along the
// connection. A value the user has set is left as it is.
void QtPreferLightPaths() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
    }
}

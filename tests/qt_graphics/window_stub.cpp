// SPDX-License-Identifier: MIT
#include "tests/qt_graphics/window_stub.h"

#include <QWidget>

#include "platform/notifications.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"

namespace {

// Borrowed, never deleted here, so a test must replace or reset it before the widget is destroyed.
QWidget* stubClient;
int invalidations;
// Value of invalidations at the last whole paint. Two invalidations and one paint leave 2 and 2,
// picture held; a third makes it 3 against 2, stale.
int paintedInvalidations;
bool clientShowing = true;

}  // namespace

void ResetWindowStub() {
    stubClient = nullptr;
    invalidations = 0;
    paintedInvalidations = 0;
    clientShowing = true;
}

void SetStubClient(QWidget* widget) {
    stubClient = widget;
}

int StubInvalidations() {
    return invalidations;
}

HDC WinOpenWindowDC(HWND hwnd) {
    return hwnd == STUB_CLIENT && stubClient != nullptr ? QtOpenSurface(stubClient) : 0;
}

HPS WinGetPS(HWND hwnd) {
    return hwnd == STUB_CLIENT && stubClient != nullptr ? QtNewScreenPS(QtSurfaceOf(stubClient))
                                                        : 0;
}

BOOL WinReleasePS(HPS hps) {
    return QtReleaseScreenPS(hps);
}

void StubPaintedWhole() {
    paintedInvalidations = invalidations;
}

bool StubWholePictureHeld(const QWidget* client) {
    // After a reset both counts are 0, so a newly set client counts as held and its first paint
    // event only blits unless something invalidates first.
    return client == stubClient && paintedInvalidations == invalidations;
}

void SetStubShowing(bool showing) {
    clientShowing = showing;
}

BOOL WinIsWindowShowing(HWND hwnd) {
    // Follows the test's flag, not the widget's real visibility.
    return hwnd == STUB_CLIENT && clientShowing ? TRUE : FALSE;
}

QWidget* QtClientWidget(HWND hwnd) {
    return hwnd == STUB_CLIENT ? stubClient : nullptr;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL) {
    // Counted for any handle, even with no client set, so invalidating another window also makes
    // the picture stale.
    ++invalidations;
    if (hwnd == STUB_CLIENT && stubClient != nullptr) {
        // update() only queues a paint event, and Qt may merge several into one, which then
        // settles them all.
        stubClient->update();
    }
    return TRUE;
}

BOOL WinAssociateEventSem(HWND, HEV, USHORT) {
    return TRUE;
}

MRESULT WinSendMsg(HWND, USHORT, MPARAM, MPARAM) {
    return 0;
}

USHORT WinMessageBox(HWND, HWND, const char*, const char*, USHORT, USHORT) {
    return MBID_OK;
}

HPOINTER WinQuerySysPointer(HWND, SHORT pointerId, BOOL) {
    return HPOINTER(pointerId);
}

BOOL WinSetPointer(HWND, HPOINTER) {
    return TRUE;
}

// No assistive technology listens to the drawing tests.
BOOL WinAccessibleChanged(HWND) {
    return TRUE;
}

// The drawing tests make no stall: no episode starts, and none is told.
void SendDesktopNotification(const char*, const char*, const char*) {}

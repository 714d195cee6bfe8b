#include "tests/qt_graphics/window_stub.h"

#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"

namespace {

QWidget* stubClient;
int invalidations;

}  // namespace

void ResetWindowStub() {
    stubClient = nullptr;
    invalidations = 0;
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

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL) {
    ++invalidations;
    if (hwnd == STUB_CLIENT && stubClient != nullptr) {
        stubClient->update();
    }
    return TRUE;
}

USHORT WinStartTimer(HAB, HWND, USHORT timerId, USHORT) {
    return timerId;
}

BOOL WinStopTimer(HAB, HWND, USHORT) {
    return TRUE;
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

// SPDX-License-Identifier: MIT
#include "tests/qt_graphics/recording_client.h"
#include "tests/app/test_monitor.h"

#include <QPaintEvent>
#include <QPainter>

#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "platform/qt/qt_bridge.h"
#include "tests/qt_graphics/window_stub.h"

// A paint event with no invalidation outstanding only blits, so paints rises without PaintClient
// running again.
void RecordingClient::paintEvent(QPaintEvent* event) {
    if (!StubWholePictureHeld(this)) {
        PaintClient(::layout, GraphPS, hGridPath, vGridPath, history, settings, ::window,
                    ClipRegion);
        // Recorded after PaintClient returns; without it every later paint event would redraw the
        // whole picture.
        StubPaintedWhole();
    }
    ++paints;
    blitted |= event->rect();
    QPainter painter(this);
    QtBlitSurface(QtSurfaceOf(this), painter, event->rect());
}

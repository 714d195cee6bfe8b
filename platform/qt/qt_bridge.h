// SPDX-License-Identifier: MIT
// How the Qt window layer and the Qt graphics layer meet: the client widget of a window
// handle, the backing store that a client's device context draws into, and the screen
// presentation spaces the window layer hands out. The graphics layer asks nothing of the window
// layer.
#pragma once

#include <QRect>
#include <QSize>

#include "platform/pmtypes.h"

class QPainter;
class QWidget;

// Window layer: the client widget behind a client window handle, nullptr if none.
QWidget* QtClientWidget(HWND hwnd);

// Graphics layer: a backing store of the client's size that every Gpi call on a presentation
// space of this device context draws into at once; the widget's paint event only blits it.
// Drawing asks the widget to update just the rectangle it touched. QtOpenSurface(nullptr) gives
// a surface without a widget, sized by QtResizeSurface alone.
HDC QtOpenSurface(QWidget* client);
// Call before reporting a new client size (WM_SIZE), so the layout that follows maps onto an
// image of that size. The new image is black until the next paint.
void QtResizeSurface(HDC hdc, QSize size);
void QtBlitSurface(HDC hdc, QPainter& painter, const QRect& rect);
// The device context of a client widget, 0 if none was opened.
HDC QtSurfaceOf(const QWidget* client);
// The client widget goes: its surface's image is given back at once, since a process that opens
// and closes windows would otherwise keep every closed one's picture. The handle stays and draws
// nothing, so a presentation space left on it cannot reach another window's picture.
void QtReleaseSurface(const QWidget* client);
// A presentation space whose page units are the device pixels of hdc (0 for none), for
// WinGetPS; 0 if none can be had. Released by QtReleaseScreenPS alone.
HPS QtNewScreenPS(HDC hdc);
BOOL QtReleaseScreenPS(HPS hps);

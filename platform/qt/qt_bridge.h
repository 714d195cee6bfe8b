// How the Qt window layer and the Qt graphics layer meet: the client widget of a window
// handle, and the backing store that a client's device context draws into.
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
HDC QtOpenSurface(QWidget* client);
void QtResizeSurface(HDC hdc, QSize size);
void QtBlitSurface(HDC hdc, QPainter& painter, const QRect& rect);
// The device context of a client widget, 0 if none was opened.
HDC QtSurfaceOf(const QWidget* client);

// SPDX-License-Identifier: MIT
// The backing store behind a client's device context as the graphics calls see it: an RGB32
// image, the one long-lived painter that draws into it, and the widget that blits it.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "platform/pmtypes.h"

struct QtSurface {
    QPointer<QWidget> widget;
    QImage image;
    QPainter painter;
    // The painter's pen colour and clip as last set; a call changes them only when the
    // presentation space it draws for wants others, so steady drawing sets no painter state.
    bool penSet;
    QRgb penColor;
    bool clipOn;
    QRect clipRect;
    // What was drawn while blits were held, to be blitted when they are released.
    QRect heldBlit;
};

// The one font of every presentation space: DejaVu Sans Mono 10 pt, unsmoothed like the lines.
// The label column is as wide as so many average characters and the labels are right-aligned
// with blanks; both hold only where blanks and digits are as wide as the average character.
const QFont& QtDefaultFont();

// nullptr for 0 or a handle that was never opened.
QtSurface* QtSurfaceAt(HDC hdc);

// Image rectangle of a device rectangle (origin lower-left, right and top excluded), cut to the
// image.
QRect QtImageRectOf(const QtSurface& surface, const RECTL& device);
// Image point of a device pixel.
inline QPoint QtImagePointOf(const QtSurface& surface, LONG x, LONG y) {
    return QPoint(x, surface.image.height() - 1 - y);
}

// Drawing touched this image rectangle: the widget is asked to blit it, unless it is painting
// right now, in which case the blit that ends its paint event already covers it, or blits are
// held.
void QtSurfaceTouched(QtSurface& surface, const QRect& rect);
// Between these two calls (they nest) what drawing touches is collected per surface; a release
// blits it at once, each surface in one paint of the union of what it touched, instead of asking
// for paint events that a later pass of the event loop would deliver. The window layer holds
// blits while it delivers an event semaphore's message, whose interval drawing thus reaches the
// screen before the message has been handled.
void QtHoldBlits();
// wholePictureHeld answers whether a client's surface holds its whole picture; only then is
// what was drawn copied straight to the screen, otherwise the client is painted as usual.
// Answers the rectangle blitted, of all surfaces together, in image coordinates.
QRect QtReleaseBlits(bool (*wholePictureHeld)(const QWidget* client));

// Sets the painter's pen colour and clip (clipOn false: none) if they differ from the current.
void QtSurfaceUsePen(QtSurface& surface, const QPen& pen);
void QtSurfaceUseClip(QtSurface& surface, bool clipOn, const QRect& clipRect);

// Closes every surface; for tests.
void ResetQtSurfaces();
// The pixels of a surface, null if none; copy() it to keep a snapshot, since later drawing
// writes into the same buffer.
const QImage* QtSurfaceImage(HDC hdc);

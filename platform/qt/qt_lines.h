// SPDX-License-Identifier: MIT
// Solid one-pixel lines and filled rectangles written straight into an RGB32 image, cut to a clip
// rectangle, with the bounds of the pixels they actually changed: what a curve, a grid, a box
// outline or a cell of the stall strip draws.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>

// Where lines go: the image's pixels and the part of the image they may change. With a ceiling,
// what a line draws above the area runs along its top row instead of being cut.
struct LineCanvas {
    QRgb* bits;
    int64_t stride;  // pixels from one row to the next
    QRect area;
    bool ceiling;
};

// The smallest rectangle holding every pixel a drawing changed; empty while none changed.
struct ChangedPixels {
    int left = 1;
    int top = 1;
    int right = 0;
    int bottom = 0;

    QRect Rect() const { return QRect(QPoint(left, top), QPoint(right, bottom)); }
};

// The canvas of image inside clip (image coordinates).
LineCanvas QtLineCanvas(QImage& image, const QRect& clip, bool ceiling = false);

// The segment from a to b in image coordinates, both end pixels included, where it lies inside
// the canvas area, in color. Which pixels a segment covers depends on its two ends alone, not on
// the clip or on the segments drawn before it: drawing the same segments again in another
// colour covers exactly the same pixels. Ends may lie far outside the image. Under a ceiling,
// each pixel of the segment above the area's top row is drawn on that row in its column: the
// segment rises to the row on its own line and runs along it for as long as it stays above.
void QtDrawSegment(const LineCanvas& canvas, QPoint a, QPoint b, QRgb color,
                   ChangedPixels& changed);
// Every pixel of rect (image coordinates) inside the canvas area, in color: what QPainter's
// fillRect of an opaque colour gives, without its per-call cost, which a strip of a hundred
// cells an interval pays a hundred times.
void QtFillRect(const LineCanvas& canvas, const QRect& rect, QRgb color, ChangedPixels& changed);

// SPDX-License-Identifier: MIT
// Reading a surface's pixels in device coordinates (origin lower-left, y up) for the pixel
// tests, and the pure colours the layer paints with.
#pragma once

#include <QImage>

#include "platform/pmtypes.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_surface.h"

inline constexpr QRgb RGB_BLACK = 0x000000;
inline constexpr QRgb RGB_WHITE = 0xFFFFFF;
inline constexpr QRgb RGB_BLUE = 0x0000FF;
inline constexpr QRgb RGB_RED = 0xFF0000;
inline constexpr QRgb RGB_GREEN = 0x00FF00;
inline constexpr QRgb RGB_YELLOW = 0xFFFF00;

// A surface without a widget, of the given size.
inline HDC OpenTestSurface(int width, int height) {
    const HDC hdc = QtOpenSurface(nullptr);
    QtResizeSurface(hdc, QSize(width, height));
    return hdc;
}

inline const QImage& SurfaceImage(HDC hdc) {
    return *QtSurfaceImage(hdc);
}

inline QRgb DevicePixel(HDC hdc, int x, int y) {
    const QImage& image = SurfaceImage(hdc);
    return image.pixel(x, image.height() - 1 - y) & 0xFFFFFF;
}

// Pixels of one colour inside device columns x0..x1 and rows y0..y1, both included.
inline int CountColor(HDC hdc, QRgb color, int x0, int y0, int x1, int y1) {
    const QImage& image = SurfaceImage(hdc);
    int count = 0;
    for (int y = y0; y <= y1; ++y) {
        const QRgb* row =
            reinterpret_cast<const QRgb*>(image.constScanLine(image.height() - 1 - y));
        for (int x = x0; x <= x1; ++x) {
            count += (row[x] & 0xFFFFFF) == color;
        }
    }
    return count;
}

inline int CountColor(HDC hdc, QRgb color) {
    const QImage& image = SurfaceImage(hdc);
    return CountColor(hdc, color, 0, 0, image.width() - 1, image.height() - 1);
}

// Pixels of any colour but this one.
inline int CountOther(HDC hdc, QRgb color) {
    const QImage& image = SurfaceImage(hdc);
    return image.width() * image.height() - CountColor(hdc, color);
}

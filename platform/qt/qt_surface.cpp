// SPDX-License-Identifier: MIT
#include "platform/qt/qt_surface.h"

#include <malloc.h>

#include <QBackingStore>
#include <QGuiApplication>
#include <QLatin1String>
#include <QPaintDevice>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/qt/qt_bridge.h"

namespace {

// Surface of handle i + 1 at index i. A surface's record lives as long as the process, its image
// as long as its widget; a widget has at most one. QPainter cannot move, hence the indirection.
std::vector<std::unique_ptr<QtSurface>> surfaces;
int blitsHeld = 0;

void BeginPainting(QtSurface& surface) {
    surface.penSet = false;
    surface.penColor = 0;
    surface.clipOn = false;
    surface.clipRect = QRect();
    if (surface.image.isNull()) {
        return;
    }
    surface.image.fill(Qt::black);
    surface.painter.begin(&surface.image);
    surface.painter.setRenderHint(QPainter::Antialiasing, false);
    surface.painter.setRenderHint(QPainter::TextAntialiasing, false);
    surface.painter.setFont(QtDefaultFont());
}

// The surface is opaque RGB32, 0xffRRGGBB in each 32-bit word: the same words are the same
// pixels in an image with alpha, premultiplied or not, as X11 backing stores often are.
bool SamePixels(const QImage& store, const QImage& surface) {
    switch (store.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return surface.format() == QImage::Format_RGB32;
        default:
            return false;
    }
}

// Copies rect of the surface's image into the backing store of the widget's window and shows
// it there without painting the widget: what its paint event would blit, without Qt's painting
// of a widget, which costs several times the drawing of an interval. Only on X11 (and the
// offscreen platform of the tests), where the backing store is one image that keeps what it was
// given; and only where that image holds pixels as the surface does, unscaled, and the
// client's whole picture is in the backing store already. False, with nothing done, otherwise.
bool CopyToBackingStore(const QtSurface& surface, const QRect& rect,
                        bool (*wholePictureHeld)(const QWidget*)) {
    static const bool oneImage = QGuiApplication::platformName() == QLatin1String("xcb") ||
                                 QGuiApplication::platformName() == QLatin1String("offscreen");
    QWidget* widget = surface.widget;
    QWidget* top = widget->window();
    QWindow* native = top->windowHandle();
    QBackingStore* store = widget->backingStore();
    if (!oneImage || store == nullptr || native == nullptr || !native->isExposed() ||
        native->devicePixelRatio() != 1.0 || !widget->isVisible() || !wholePictureHeld(widget)) {
        return false;
    }
    const QRect source = rect & surface.image.rect() & widget->rect();
    if (source.isEmpty()) {
        return true;
    }
    const QRect target = source.translated(widget->mapTo(top, QPoint(0, 0)));
    if (!QRect(QPoint(0, 0), store->size()).contains(target)) {
        return false;
    }
    store->beginPaint(target);
    QPaintDevice* device = store->paintDevice();
    auto* image = device != nullptr && device->devType() == QInternal::Image
                      ? static_cast<QImage*>(device)
                      : nullptr;
    const bool plain =
        image != nullptr && SamePixels(*image, surface.image) && image->rect().contains(target);
    if (plain) {
        const size_t bytes = size_t(source.width()) * sizeof(QRgb);
        for (int row = 0; row < source.height(); ++row) {
            std::memcpy(image->scanLine(target.y() + row) + target.x() * sizeof(QRgb),
                        surface.image.constScanLine(source.y() + row) + source.x() * sizeof(QRgb),
                        bytes);
        }
    }
    store->endPaint();
    if (plain) {
        store->flush(target, native);
    }
    return plain;
}

QImage ImageOfSize(QSize size) {
    if (size.isEmpty()) {
        return QImage();
    }
    return QImage(size, QImage::Format_RGB32);
}

}  // namespace

const QFont& QtDefaultFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans Mono"), 10);
        f.setStyleHint(QFont::Monospace);
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }();
    return font;
}

HDC QtOpenSurface(QWidget* client) {
    if (client != nullptr) {
        if (HDC existing = QtSurfaceOf(client)) {
            return existing;
        }
    }
    auto surface = std::make_unique<QtSurface>();
    surface->widget = client;
    surface->image = ImageOfSize(client != nullptr ? client->size() : QSize());
    BeginPainting(*surface);
    surfaces.push_back(std::move(surface));
    return HDC(surfaces.size());
}

void QtResizeSurface(HDC hdc, QSize size) {
    QtSurface* surface = QtSurfaceAt(hdc);
    if (surface == nullptr || size == surface->image.size()) {
        return;
    }
    if (surface->painter.isActive()) {
        surface->painter.end();
    }
    const qsizetype released = surface->image.sizeInBytes();
    surface->image = ImageOfSize(size);
    // The allocator keeps the pages of a freed image for later allocations; after a shrink no
    // image needs them, so they go back to the system.
    if (released > surface->image.sizeInBytes()) {
        malloc_trim(0);
    }
    BeginPainting(*surface);
}

void QtBlitSurface(HDC hdc, QPainter& painter, const QRect& rect) {
    const QtSurface* surface = QtSurfaceAt(hdc);
    if (surface == nullptr) {
        return;
    }
    const QRect source = rect & surface->image.rect();
    if (!source.isEmpty()) {
        painter.drawImage(source.topLeft(), surface->image, source);
    }
}

HDC QtSurfaceOf(const QWidget* client) {
    if (client == nullptr) {
        return 0;
    }
    for (size_t i = 0; i < surfaces.size(); ++i) {
        if (surfaces[i]->widget.data() == client) {
            return HDC(i + 1);
        }
    }
    return 0;
}

void QtReleaseSurface(const QWidget* client) {
    QtSurface* surface = QtSurfaceAt(QtSurfaceOf(client));
    if (surface == nullptr) {
        return;
    }
    if (surface->painter.isActive()) {
        surface->painter.end();
    }
    surface->widget = nullptr;
    surface->image = QImage();
    surface->heldBlit = QRect();
    malloc_trim(0);
}

QtSurface* QtSurfaceAt(HDC hdc) {
    if (hdc == 0 || hdc > surfaces.size()) {
        return nullptr;
    }
    return surfaces[hdc - 1].get();
}

QRect QtImageRectOf(const QtSurface& surface, const RECTL& device) {
    const int64_t width = surface.image.width();
    const int64_t height = surface.image.height();
    // Image rows run downward from the top; device rows upward from the bottom.
    const int64_t left = std::max<int64_t>(device.xLeft, 0);
    const int64_t right = std::min<int64_t>(device.xRight, width);
    const int64_t top = std::max<int64_t>(height - device.yTop, 0);
    const int64_t bottom = std::min<int64_t>(height - device.yBottom, height);
    if (left >= right || top >= bottom) {
        return QRect();
    }
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void QtSurfaceTouched(QtSurface& surface, const QRect& rect) {
    if (rect.isEmpty() || surface.widget.isNull()) {
        return;
    }
    // An update asked for during the paint event would only post a second, needless one.
    if (surface.widget->testAttribute(Qt::WA_WState_InPaintEvent)) {
        return;
    }
    if (blitsHeld > 0) {
        surface.heldBlit |= rect;
        return;
    }
    surface.widget->update(rect);
}

void QtHoldBlits() {
    ++blitsHeld;
}

// Every release blits what is held, also an inner one: a semaphore's message delivered inside the
// modal loop of another message's box shows its drawing at once.
QRect QtReleaseBlits(bool (*wholePictureHeld)(const QWidget* client)) {
    blitsHeld = std::max(blitsHeld - 1, 0);
    QRect blitted;
    for (const std::unique_ptr<QtSurface>& surface : surfaces) {
        const QRect held = std::exchange(surface->heldBlit, QRect());
        if (held.isEmpty() || surface->widget.isNull()) {
            continue;
        }
        if (!CopyToBackingStore(*surface, held, wholePictureHeld)) {
            surface->widget->repaint(held);
        }
        blitted |= held;
    }
    return blitted;
}

void QtSurfaceUsePen(QtSurface& surface, const QPen& pen) {
    const QRgb color = pen.color().rgb();
    if (surface.penSet && surface.penColor == color) {
        return;
    }
    surface.painter.setPen(pen);
    surface.penSet = true;
    surface.penColor = color;
}

void QtSurfaceUseClip(QtSurface& surface, bool clipOn, const QRect& clipRect) {
    if (clipOn == surface.clipOn && (!clipOn || clipRect == surface.clipRect)) {
        return;
    }
    if (clipOn) {
        surface.painter.setClipRect(clipRect);
    } else {
        surface.painter.setClipping(false);
    }
    surface.clipOn = clipOn;
    surface.clipRect = clipOn ? clipRect : QRect();
}

void ResetQtSurfaces() {
    surfaces.clear();
    blitsHeld = 0;
}

const QImage* QtSurfaceImage(HDC hdc) {
    const QtSurface* surface = QtSurfaceAt(hdc);
    return surface != nullptr ? &surface->image : nullptr;
}

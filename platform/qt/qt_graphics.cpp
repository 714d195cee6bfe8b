// SPDX-License-Identifier: MIT
#include "platform/qt/qt_graphics.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPen>
#include <QPolygon>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/page_mapping.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_lines.h"
#include "platform/qt/qt_surface.h"

namespace {

// A full curve is the current position and 101 points; every polyline of the monitor fits, so
// the device points of a steady display never reallocate.
constexpr int POLYLINE_RESERVE = 128;

struct PresentationSpace {
    bool inUse;
    // From WinGetPS: released with WinReleasePS, not GpiDestroyPS.
    bool screen;
    HDC hdc;
    SIZEL page;
    RECTL viewport;
    POINTL translation;
    HRGN clip;
    bool ceiling;
    // The colour of the table in use, or -1 while an RGB colour is; rgb draws either.
    int colorSlot;
    QRgb rgb;
    POINTL position;
    QPolygon devicePoints;
};

struct Region {
    bool inUse;
    HPS owner;
    RECTL rect;
};

// Object of handle i + 1 at index i; destroyed slots are taken again first.
std::vector<PresentationSpace> spaces;
std::vector<Region> regions;

struct ColorEntry {
    LONG index;
    QRgb rgb;
};

constexpr ColorEntry COLORS[] = {
    {CLR_BLUE, 0xFF0000FF},   {CLR_RED, 0xFFFF0000},   {CLR_GREEN, 0xFF00FF00},
    {CLR_YELLOW, 0xFFFFFF00}, {CLR_BLACK, 0xFF000000}, {CLR_WHITE, 0xFFFFFFFF},
};
constexpr int COLOR_ENTRIES = int(std::size(COLORS));

int ColorSlot(LONG color) {
    for (int i = 0; i < COLOR_ENTRIES; ++i) {
        if (COLORS[i].index == color) {
            return i;
        }
    }
    return -1;
}

// One pen per colour, made once, so that switching colours copies a shared pen instead of
// building one.
const QPen& PenOf(int slot) {
    static const std::vector<QPen> pens = [] {
        std::vector<QPen> made;
        for (const ColorEntry& entry : COLORS) {
            QPen pen(QColor::fromRgb(entry.rgb), 0);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::SquareCap);
            made.push_back(pen);
        }
        return made;
    }();
    return pens[slot];
}

PresentationSpace* SpaceAt(HPS hps) {
    if (hps == 0 || hps > spaces.size() || !spaces[hps - 1].inUse) {
        return nullptr;
    }
    return &spaces[hps - 1];
}

Region* RegionAt(HRGN region) {
    if (region == 0 || region > regions.size() || !regions[region - 1].inUse) {
        return nullptr;
    }
    return &regions[region - 1];
}

HPS NewSpace(bool screen, HDC hdc, SIZEL page) {
    auto free = std::find_if(spaces.begin(), spaces.end(),
                             [](const PresentationSpace& ps) { return !ps.inUse; });
    if (free == spaces.end()) {
        spaces.emplace_back();
        free = spaces.end() - 1;
        free->devicePoints.reserve(POLYLINE_RESERVE);
    }
    // A reused slot keeps its point and line buffers.
    free->inUse = true;
    free->screen = screen;
    free->hdc = hdc;
    free->page = page;
    free->viewport = RECTL{0, 0, page.cx, page.cy};
    free->translation = POINTL{0, 0};
    free->clip = 0;
    free->ceiling = false;
    free->colorSlot = ColorSlot(CLR_BLACK);
    free->rgb = COLORS[free->colorSlot].rgb;
    free->position = POINTL{0, 0};
    return HPS(free - spaces.begin() + 1);
}

void FreeSpace(HPS hps) {
    for (Region& region : regions) {
        if (region.inUse && region.owner == hps) {
            region.inUse = false;
        }
    }
    spaces[hps - 1].inUse = false;
}

POINTL PageToDevice(const PresentationSpace& ps, int64_t x, int64_t y) {
    return POINTL{::PageToDevice(x, ps.page.cx, ps.viewport.xLeft, ps.viewport.xRight),
                  ::PageToDevice(y, ps.page.cy, ps.viewport.yBottom, ps.viewport.yTop)};
}

POINTL ModelToDevice(const PresentationSpace& ps, const POINTL& model) {
    return PageToDevice(ps, int64_t(model.x) + ps.translation.x,
                        int64_t(model.y) + ps.translation.y);
}

// The surface a presentation space draws on, with the clip set for it; nullptr when there is
// nothing to draw on.
QtSurface* Prepare(const PresentationSpace& ps) {
    QtSurface* surface = QtSurfaceAt(ps.hdc);
    if (surface == nullptr || !surface->painter.isActive()) {
        return nullptr;
    }
    const Region* clip = RegionAt(ps.clip);
    QtSurfaceUseClip(*surface, clip != nullptr,
                     clip != nullptr ? QtImageRectOf(*surface, clip->rect) : QRect());
    return surface;
}

// What of an image rectangle the current clip lets through.
QRect Visible(const QtSurface& surface, const QRect& rect) {
    return rect & (surface.clipOn ? surface.clipRect : surface.image.rect());
}

// Draws from the current position through device points already placed in devicePoints[1..].
// Each segment is a line of its own with both end pixels, so a curve one point longer covers
// every pixel of the shorter one, which erasing a growing curve relies on. Only the pixels the
// lines changed are blitted: once the graphs scroll, the grids and the box are drawn again over
// themselves, and change only what the erased curves had covered.
void DrawDevicePolyline(QtSurface& surface, PresentationSpace& ps, int count) {
    const QPoint* points = ps.devicePoints.constData();
    const LineCanvas canvas =
        QtLineCanvas(surface.image, surface.clipOn ? surface.clipRect : surface.image.rect(),
                     ps.ceiling && surface.clipOn);
    const QRgb color = ps.rgb;
    ChangedPixels changed;
    QtDrawSegment(canvas, points[0], points[std::min(1, count - 1)], color, changed);
    for (int i = 2; i < count; ++i) {
        QtDrawSegment(canvas, points[i - 1], points[i], color, changed);
    }
    QtSurfaceTouched(surface, changed.Rect());
}

void PlaceDevicePoint(const QtSurface& surface, PresentationSpace& ps, int index,
                      const POINTL& model) {
    const POINTL device = ModelToDevice(ps, model);
    ps.devicePoints[index] = QtImagePointOf(surface, device.x, device.y);
}

}  // namespace

void ResetQtGraphics() {
    spaces.clear();
    regions.clear();
    ResetQtSurfaces();
}

// Page units are always arbitrary, the page mapped onto its viewport; the options add nothing.
HPS GpiCreatePS(HAB, HDC hdc, const SIZEL* pageSize, ULONG) {
    if (QtSurfaceAt(hdc) == nullptr || pageSize == nullptr || pageSize->cx <= 0 ||
        pageSize->cy <= 0) {
        return 0;
    }
    return NewSpace(false, hdc, *pageSize);
}

BOOL GpiDestroyPS(HPS hps) {
    const PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || ps->screen) {
        return FALSE;
    }
    FreeSpace(hps);
    return TRUE;
}

BOOL GpiSetPageViewport(HPS hps, const RECTL* viewport) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || viewport == nullptr || viewport->xRight < viewport->xLeft ||
        viewport->yTop < viewport->yBottom) {
        return FALSE;
    }
    ps->viewport = *viewport;
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG metricsLength, FONTMETRICS* metrics) {
    const PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || metricsLength < 0 || metrics == nullptr) {
        return FALSE;
    }
    const QFontMetricsF font(QtDefaultFont());
    const RECTL& vp = ps->viewport;
    FONTMETRICS answer{};
    answer.lAveCharWidth =
        PixelsToPageUnits(font.averageCharWidth(), ps->page.cx, vp.xLeft, vp.xRight);
    answer.lMaxBaselineExt =
        PixelsToPageUnits(font.ascent() + font.descent(), ps->page.cy, vp.yBottom, vp.yTop);
    answer.lMaxAscender = PixelsToPageUnits(font.ascent(), ps->page.cy, vp.yBottom, vp.yTop);
    answer.lMaxDescender = PixelsToPageUnits(font.descent(), ps->page.cy, vp.yBottom, vp.yTop);
    // Callers ask for the platform's whole record; only the fields this layer knows are
    // delivered, never more than the caller's buffer can be assumed to hold.
    std::memcpy(metrics, &answer, std::min<size_t>(size_t(metricsLength), sizeof answer));
    return TRUE;
}

BOOL GpiSetModelTransformMatrix(HPS hps, LONG elements, const MATRIXLF* matrix, LONG options) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || matrix == nullptr || elements != 9 || options != TRANSFORM_REPLACE) {
        return FALSE;
    }
    // Refused rather than drawn wrong.
    if (matrix->fxM11 != MAKEFIXED_ONE || matrix->fxM22 != MAKEFIXED_ONE || matrix->fxM12 != 0 ||
        matrix->fxM21 != 0 || matrix->lM13 != 0 || matrix->lM23 != 0 || matrix->lM33 != 1) {
        return FALSE;
    }
    ps->translation = POINTL{matrix->lM31, matrix->lM32};
    return TRUE;
}

BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, POINTL* points) {
    const PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || count < 0 || (count > 0 && points == nullptr)) {
        return FALSE;
    }
    const RECTL& vp = ps->viewport;
    if (source == CVTC_PAGE && target == CVTC_DEVICE) {
        for (LONG i = 0; i < count; ++i) {
            points[i] = PageToDevice(*ps, points[i].x, points[i].y);
        }
        return TRUE;
    }
    if (source == CVTC_DEVICE && target == CVTC_PAGE) {
        if (vp.xRight == vp.xLeft || vp.yTop == vp.yBottom) {
            return FALSE;
        }
        for (LONG i = 0; i < count; ++i) {
            points[i] = POINTL{DeviceToPage(points[i].x, ps->page.cx, vp.xLeft, vp.xRight),
                               DeviceToPage(points[i].y, ps->page.cy, vp.yBottom, vp.yTop)};
        }
        return TRUE;
    }
    return FALSE;
}

HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects) {
    if (SpaceAt(hps) == nullptr || count != 1 || rects == nullptr) {
        return 0;
    }
    auto free =
        std::find_if(regions.begin(), regions.end(), [](const Region& r) { return !r.inUse; });
    if (free == regions.end()) {
        free = regions.emplace(regions.end());
    }
    *free = Region{true, hps, rects[0]};
    return HRGN(free - regions.begin() + 1);
}

BOOL GpiDestroyRegion(HPS hps, HRGN region) {
    const PresentationSpace* ps = SpaceAt(hps);
    Region* r = RegionAt(region);
    // A region still selected for clipping stays, or its space would clip to a region gone.
    if (ps == nullptr || r == nullptr || r->owner != hps || ps->clip == region) {
        return FALSE;
    }
    r->inUse = false;
    return TRUE;
}

LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* previous) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr) {
        return RGN_ERROR;
    }
    const Region* r = RegionAt(region);
    if (region != 0 && (r == nullptr || r->owner != hps)) {
        return RGN_ERROR;
    }
    if (previous != nullptr) {
        *previous = ps->clip;
    }
    ps->clip = region;
    if (r == nullptr) {
        return RGN_RECT;
    }
    const bool empty = r->rect.xRight <= r->rect.xLeft || r->rect.yTop <= r->rect.yBottom;
    return empty ? RGN_NULL : RGN_RECT;
}

BOOL GpiSetColor(HPS hps, LONG color) {
    PresentationSpace* ps = SpaceAt(hps);
    const int slot = ColorSlot(color);
    if (ps == nullptr || slot < 0) {
        return FALSE;
    }
    ps->colorSlot = slot;
    ps->rgb = COLORS[slot].rgb;
    return TRUE;
}

BOOL GpiSetRGBColor(HPS hps, ULONG rgb) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || rgb > 0xFFFFFF) {
        return FALSE;
    }
    ps->colorSlot = -1;
    ps->rgb = qRgb(int(rgb >> 16), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
    return TRUE;
}

LONG GpiQueryRGBColor(HPS hps, ULONG, LONG color) {
    const int slot = ColorSlot(color);
    return SpaceAt(hps) != nullptr && slot >= 0 ? LONG(COLORS[slot].rgb & 0xFFFFFF) : -1;
}

BOOL GpiSetMix(HPS hps, LONG mix) {
    return SpaceAt(hps) != nullptr && mix == FM_OVERPAINT;
}

BOOL GpiSetLineType(HPS hps, LONG lineType) {
    return SpaceAt(hps) != nullptr && lineType == LINETYPE_DEFAULT;
}

BOOL GpiSetClipCeiling(HPS hps, BOOL ceiling) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr) {
        return FALSE;
    }
    ps->ceiling = ceiling != FALSE;
    return TRUE;
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* point) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || point == nullptr) {
        return FALSE;
    }
    ps->position = *point;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point) {
    const PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || point == nullptr) {
        return FALSE;
    }
    *point = ps->position;
    return TRUE;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || count < 0 || (count > 0 && points == nullptr)) {
        return GPI_ERROR;
    }
    if (count == 0) {
        return GPI_OK;
    }
    if (QtSurface* surface = Prepare(*ps)) {
        ps->devicePoints.resize(qsizetype(count) + 1);
        PlaceDevicePoint(*surface, *ps, 0, ps->position);
        for (LONG i = 0; i < count; ++i) {
            PlaceDevicePoint(*surface, *ps, int(i + 1), points[i]);
        }
        DrawDevicePolyline(*surface, *ps, int(count + 1));
    }
    ps->position = points[count - 1];
    return GPI_OK;
}

// The rectangle from the current position to the corner, both included, in the current colour.
void FillBox(QtSurface& surface, PresentationSpace& ps, const POINTL& corner) {
    ps.devicePoints.resize(2);
    PlaceDevicePoint(surface, ps, 0, ps.position);
    PlaceDevicePoint(surface, ps, 1, corner);
    const QPoint a = ps.devicePoints[0];
    const QPoint b = ps.devicePoints[1];
    const QRect filled(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                       QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    ChangedPixels changed;
    QtFillRect(
        QtLineCanvas(surface.image, surface.clipOn ? surface.clipRect : surface.image.rect()),
        filled, ps.rgb, changed);
    QtSurfaceTouched(surface, changed.Rect());
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || corner == nullptr || (control != DRO_OUTLINE && control != DRO_FILL) ||
        hRound != 0 || vRound != 0) {
        return GPI_ERROR;
    }
    if (QtSurface* surface = Prepare(*ps); surface != nullptr && control == DRO_FILL) {
        FillBox(*surface, *ps, *corner);
    } else if (surface != nullptr) {
        const POINTL from = ps->position;
        const POINTL outline[5] = {
            from, {corner->x, from.y}, *corner, {from.x, corner->y}, from,
        };
        ps->devicePoints.resize(5);
        for (int i = 0; i < 5; ++i) {
            PlaceDevicePoint(*surface, *ps, i, outline[i]);
        }
        DrawDevicePolyline(*surface, *ps, 5);
    }
    return GPI_OK;
}

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text) {
    PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || point == nullptr || count < 0 || (count > 0 && text == nullptr)) {
        return GPI_ERROR;
    }
    const QString string = QString::fromUtf8(text, count);
    const QFontMetricsF font(QtDefaultFont());
    const double advance = font.horizontalAdvance(string);
    if (QtSurface* surface = Prepare(*ps)) {
        QtSurfaceUsePen(*surface, ps->colorSlot >= 0 ? PenOf(ps->colorSlot) : QPen(ps->rgb));
        const POINTL device = ModelToDevice(*ps, *point);
        // The baseline runs along the bottom edge of the device row, so the letters stand on it.
        const QPoint baseline(device.x, surface->image.height() - device.y);
        surface->painter.drawText(baseline, string);
        const QRect inked = font.boundingRect(string).toAlignedRect().translated(baseline);
        QtSurfaceTouched(*surface, Visible(*surface, inked.adjusted(-1, -1, 1, 1)));
    }
    // Like the platform, the current position moves to the end of the string.
    const RECTL& vp = ps->viewport;
    ps->position =
        POINTL{point->x + PixelsToPageUnits(advance, ps->page.cx, vp.xLeft, vp.xRight), point->y};
    return GPI_OK;
}

HPS QtNewScreenPS(HDC hdc) {
    // A page of one unit on a viewport of one pixel: page units are device pixels.
    return NewSpace(true, hdc, SIZEL{1, 1});
}

BOOL QtReleaseScreenPS(HPS hps) {
    const PresentationSpace* ps = SpaceAt(hps);
    if (ps == nullptr || !ps->screen) {
        return FALSE;
    }
    FreeSpace(hps);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
    const PresentationSpace* ps = SpaceAt(hps);
    const int slot = ColorSlot(color);
    if (ps == nullptr || rect == nullptr || slot < 0) {
        return FALSE;
    }
    if (QtSurface* surface = Prepare(*ps)) {
        const QRect filled = QtImageRectOf(*surface, *rect);
        surface->painter.fillRect(filled, QColor::fromRgb(COLORS[slot].rgb));
        QtSurfaceTouched(*surface, Visible(*surface, filled));
    }
    return TRUE;
}

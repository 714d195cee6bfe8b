// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_gpi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "platform/page_mapping.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "tests/fakepm/fake_log.h"

// Models presentation spaces and clip regions as records looked up by handle, and draws nothing.
// Nearly every call is logged first, then checks its handle, and only then changes the record; a
// dead handle or an argument outside the model adds a fault and returns the call's failure value.
// Screen spaces work in pixels directly, while page spaces convert between page units and pixels
// through their page size and viewport. Drawing shows up only in the log, except that lines and
// text also move the current position, which later queries return.
FakeGpiState fakeGpi;

// Drops all spaces, regions and faults and puts fonts and handle counters back to their defaults,
// so a handle kept from before the reset must not be used again.
void ResetFakeGpi() {
    fakeGpi = FakeGpiState{};
}

namespace {

// The two scales are MAKEFIXED_ONE but the last element is a plain 1, the same values that
// GpiSetModelTransformMatrix insists on.
constexpr MATRIXLF IDENTITY{MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, 0, 0, 1};

// The number is usually a handle, but some callers pass an element count or a scale; it prints
// unsigned, so -1 shows as 4294967295.
void Fault(const std::string& op, const std::string& what, uint32_t handle) {
    fakeGpi.faults.push_back(op + ": " + what + " " + std::to_string(handle));
}

// Records the fault itself, so callers only return their failure value. The pointer must not be
// used once the space is released or destroyed.
FakePS* LivePS(const char* op, HPS hps) {
    auto it = fakeGpi.spaces.find(hps);
    if (it == fakeGpi.spaces.end()) {
        Fault(op, "no live presentation space", hps);
        return nullptr;
    }
    return &it->second;
}

// Inverse of the page-to-device mapping, rounded the same way.
POINTL DeviceToPage(const FakePS& ps, POINTL device) {
    if (ps.screen) {
        return device;
    }
    // The leading :: selects the global function for single coordinates; without it the name would
    // find this one, which hides it.
    return {::DeviceToPage(device.x, ps.page.cx, ps.viewport.xLeft, ps.viewport.xRight),
            ::DeviceToPage(device.y, ps.page.cy, ps.viewport.yBottom, ps.viewport.yTop)};
}

void AddPoints(std::vector<LONG>& args, LONG count, const POINTL* points) {
    for (LONG i = 0; points && i < count; ++i) {
        args.push_back(points[i].x);
        args.push_back(points[i].y);
    }
}

// The viewport starts as the page rectangle until GpiSetPageViewport replaces it. Screen spaces
// have a 0 by 0 page and so an empty viewport, which is why the conversions must return early for
// them.
HPS NewPS(HDC hdc, bool screen, SIZEL page, ULONG options) {
    const HPS hps = ++fakeGpi.nextPS;
    fakeGpi.spaces[hps] = FakePS{
        hdc, screen, page, RECTL{0, 0, page.cx, page.cy}, options, IDENTITY, 0, 0, 0, 0, 0, {0, 0}};
    return hps;
}

// The member pointer lets one body serve the simple attribute setters. The value is stored
// unchecked, and the call is logged even if the handle is dead.
BOOL SetAttribute(const char* op, HPS hps, LONG value, LONG FakePS::*field) {
    fakeLog.Add(op, {LONG(hps), value});
    FakePS* ps = LivePS(op, hps);
    if (!ps) {
        return FALSE;
    }
    ps->*field = value;
    return TRUE;
}

}  // namespace

// Only the page size and viewport count here; the space's model transform is recorded but not
// applied.
POINTL FakePageToDevice(const FakePS& ps, POINTL page) {
    if (ps.screen) {
        return page;
    }
    return {PageToDevice(page.x, ps.page.cx, ps.viewport.xLeft, ps.viewport.xRight),
            PageToDevice(page.y, ps.page.cy, ps.viewport.yBottom, ps.viewport.yTop)};
}

HDC WinOpenWindowDC(HWND hwnd) {
    fakeLog.Add("WinOpenWindowDC", {LONG(hwnd)});
    // A device context is just a number with no record behind it, so GpiCreatePS cannot tell
    // whether the one it gets is valid.
    return ++fakeGpi.nextDC;
}

HPS WinGetPS(HWND hwnd) {
    fakeLog.Add("WinGetPS", {LONG(hwnd)});
    return NewPS(0, true, SIZEL{0, 0}, 0);
}

BOOL WinReleasePS(HPS hps) {
    fakeLog.Add("WinReleasePS", {LONG(hps)});
    auto it = fakeGpi.spaces.find(hps);
    // Only spaces from WinGetPS may end here and only those from GpiCreatePS in GpiDestroyPS;
    // mixing them up is a fault and leaves the space alive.
    if (it == fakeGpi.spaces.end() || !it->second.screen) {
        Fault("WinReleasePS", "no screen presentation space", hps);
        return FALSE;
    }
    fakeGpi.spaces.erase(it);
    return TRUE;
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
    // The rectangle is read for the log before the handle is checked, so it must not be null even
    // for a dead handle.
    fakeLog.Add("WinFillRect",
                {LONG(hps), rect->xLeft, rect->yBottom, rect->xRight, rect->yTop, color});
    return LivePS("WinFillRect", hps) ? TRUE : FALSE;
}

HPS GpiCreatePS(HAB hab, HDC hdc, const SIZEL* pageSize, ULONG options) {
    fakeLog.Add("GpiCreatePS", {LONG(hab), LONG(hdc), pageSize->cx, pageSize->cy, LONG(options)});
    return NewPS(hdc, false, *pageSize, options);
}

BOOL GpiDestroyPS(HPS hps) {
    fakeLog.Add("GpiDestroyPS", {LONG(hps)});
    auto it = fakeGpi.spaces.find(hps);
    if (it == fakeGpi.spaces.end() || it->second.screen) {
        Fault("GpiDestroyPS", "no live presentation space", hps);
        return FALSE;
    }
    // Regions are left alive on purpose: one the code forgot to destroy stays visible.
    fakeGpi.spaces.erase(it);
    return TRUE;
}

BOOL GpiSetPageViewport(HPS hps, const RECTL* viewport) {
    fakeLog.Add("GpiSetPageViewport",
                {LONG(hps), viewport->xLeft, viewport->yBottom, viewport->xRight, viewport->yTop});
    FakePS* ps = LivePS("GpiSetPageViewport", hps);
    if (!ps) {
        return FALSE;
    }
    // Takes effect at once for later conversions, text advances and metrics derived from the
    // screen font; points already stored are not converted again.
    ps->viewport = *viewport;
    return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG metricsLength, FONTMETRICS* metrics) {
    fakeLog.Add("GpiQueryFontMetrics", {LONG(hps), metricsLength});
    FakePS* ps = LivePS("GpiQueryFontMetrics", hps);
    // A negative length must be refused here, since as a size_t it would turn huge and the whole
    // record would be copied.
    if (!ps || metricsLength < 0) {
        return FALSE;
    }
    FONTMETRICS answer = fakeGpi.screenFont;
    if (!ps->screen) {
        if (fakeGpi.pageFont) {
            answer = *fakeGpi.pageFont;
        } else {
            // The screen font expressed in this page's units: pixels times units per pixel.
            const FONTMETRICS& px = fakeGpi.screenFont;
            const RECTL& vp = ps->viewport;
            // Width scales along x, the three heights along y. At 4 units per pixel, an average
            // width of 8 pixels becomes 32 units.
            answer = {PixelsToPageUnits(px.lAveCharWidth, ps->page.cx, vp.xLeft, vp.xRight),
                      PixelsToPageUnits(px.lMaxBaselineExt, ps->page.cy, vp.yBottom, vp.yTop),
                      PixelsToPageUnits(px.lMaxAscender, ps->page.cy, vp.yBottom, vp.yTop),
                      PixelsToPageUnits(px.lMaxDescender, ps->page.cy, vp.yBottom, vp.yTop)};
        }
    }
    // Never more than the caller's record holds, whatever length it asks for.
    const size_t bytes = std::min(size_t(metricsLength), sizeof(FONTMETRICS));
    // A shorter length fills only the leading bytes and leaves the rest of the caller's record
    // untouched.
    std::memcpy(metrics, &answer, bytes);
    return TRUE;
}

BOOL GpiSetModelTransformMatrix(HPS hps, LONG elements, const MATRIXLF* matrix, LONG options) {
    // Only the translation is logged; the other elements need no logging because the checks below
    // accept just one value for each.
    fakeLog.Add("GpiSetModelTransformMatrix", {LONG(hps), matrix->lM31, matrix->lM32});
    FakePS* ps = LivePS("GpiSetModelTransformMatrix", hps);
    if (!ps) {
        return FALSE;
    }
    // Adding to an existing transform is not modelled, so the stored matrix is always the last one
    // set.
    if (elements != 9 || options != TRANSFORM_REPLACE) {
        Fault("GpiSetModelTransformMatrix", "not a full replacement, elements", ULONG(elements));
        return FALSE;
    }
    if (matrix->fxM11 != MAKEFIXED_ONE || matrix->fxM22 != MAKEFIXED_ONE || matrix->fxM12 != 0 ||
        matrix->fxM21 != 0 || matrix->lM13 != 0 || matrix->lM23 != 0 || matrix->lM33 != 1) {
        Fault("GpiSetModelTransformMatrix", "not a translation, scale", ULONG(matrix->fxM11));
        return FALSE;
    }
    ps->transform = *matrix;
    return TRUE;
}

BOOL GpiConvert(HPS hps, LONG source, LONG target, LONG count, POINTL* points) {
    std::vector<LONG> args{LONG(hps), source, target, count};
    AddPoints(args, count, points);
    fakeLog.Add("GpiConvert", std::move(args));
    FakePS* ps = LivePS("GpiConvert", hps);
    if (!ps) {
        return FALSE;
    }
    const bool toDevice = source == CVTC_PAGE && target == CVTC_DEVICE;
    if (!toDevice && !(source == CVTC_DEVICE && target == CVTC_PAGE)) {
        Fault("GpiConvert", "only page and device are modelled, source", ULONG(source));
        return FALSE;
    }
    for (LONG i = 0; i < count; ++i) {
        // Points are converted in place, so the caller's originals are gone afterwards; the log
        // entry above already holds them.
        points[i] = toDevice ? FakePageToDevice(*ps, points[i]) : DeviceToPage(*ps, points[i]);
    }
    return TRUE;
}

HRGN GpiCreateRegion(HPS hps, LONG count, const RECTL* rects) {
    std::vector<LONG> args{LONG(hps), count};
    for (LONG i = 0; rects && i < count; ++i) {
        args.insert(args.end(), {rects[i].xLeft, rects[i].yBottom, rects[i].xRight, rects[i].yTop});
    }
    fakeLog.Add("GpiCreateRegion", std::move(args));
    if (!LivePS("GpiCreateRegion", hps)) {
        return 0;
    }
    const HRGN region = ++fakeGpi.nextRegion;
    FakeRegion& r = fakeGpi.regions[region];
    // The owner ties the region to this space: selecting or destroying it through another space is
    // a fault.
    r.owner = hps;
    // No rectangles is valid and makes an empty region, which GpiSetClipRegion reports as
    // RGN_NULL.
    if (rects && count > 0) {
        r.rects.assign(rects, rects + count);
    }
    return region;
}

BOOL GpiDestroyRegion(HPS hps, HRGN region) {
    fakeLog.Add("GpiDestroyRegion", {LONG(hps), LONG(region)});
    FakePS* ps = LivePS("GpiDestroyRegion", hps);
    auto it = fakeGpi.regions.find(region);
    // A dead space leaves two faults, one from LivePS and one from here.
    if (!ps || it == fakeGpi.regions.end() || it->second.owner != hps) {
        Fault("GpiDestroyRegion", "no live region of this presentation space", region);
        return FALSE;
    }
    // The region must first be deselected with GpiSetClipRegion, or the space would go on clipping
    // to a region that no longer exists.
    if (ps->clip == region) {
        Fault("GpiDestroyRegion", "region is the selected clip region", region);
        return FALSE;
    }
    fakeGpi.regions.erase(it);
    return TRUE;
}

LONG GpiSetClipRegion(HPS hps, HRGN region, HRGN* previous) {
    fakeLog.Add("GpiSetClipRegion", {LONG(hps), LONG(region)});
    FakePS* ps = LivePS("GpiSetClipRegion", hps);
    if (!ps) {
        return RGN_ERROR;
    }
    const FakeRegion* selected = nullptr;
    if (region != 0) {
        auto it = fakeGpi.regions.find(region);
        // Checked before anything is written, so on error the old clip region stays selected and
        // *previous is untouched.
        if (it == fakeGpi.regions.end() || it->second.owner != hps) {
            Fault("GpiSetClipRegion", "no live region of this presentation space", region);
            return RGN_ERROR;
        }
        selected = &it->second;
    }
    // Handing back the old region lets the caller restore it, or destroy it now that it is no
    // longer selected.
    if (previous) {
        *previous = ps->clip;
    }
    ps->clip = region;
    // Empty means no rectangle has any area, which is also true of an empty list. A lone rectangle
    // from x 10 to x 10 gives RGN_NULL. Region 0 removes clipping and so counts as RGN_RECT, as do
    // several rectangles with area.
    const bool empty =
        selected != nullptr &&
        std::none_of(selected->rects.begin(), selected->rects.end(),
                     [](const RECTL& r) { return r.xRight > r.xLeft && r.yTop > r.yBottom; });
    return empty ? RGN_NULL : RGN_RECT;
}

BOOL GpiSetColor(HPS hps, LONG color) {
    return SetAttribute("GpiSetColor", hps, color, &FakePS::color);
}

BOOL GpiSetRGBColor(HPS hps, ULONG rgb) {
    // Shares its field with GpiSetColor, so the last call wins and the stored number alone does
    // not show which of the two set it.
    return SetAttribute("GpiSetRGBColor", hps, LONG(rgb), &FakePS::color);
}

// The pure colours the platform draws the table's colours with.
LONG GpiQueryRGBColor(HPS hps, ULONG, LONG color) {
    static const std::map<LONG, LONG> rgb = {{CLR_BLUE, 0x0000FF},  {CLR_RED, 0xFF0000},
                                             {CLR_GREEN, 0x00FF00}, {CLR_YELLOW, 0xFFFF00},
                                             {CLR_BLACK, 0x000000}, {CLR_WHITE, 0xFFFFFF}};
    const auto found = rgb.find(color);
    // Failure is -1 because 0 is black. The handle is checked first, so a dead one is a fault even
    // for a colour missing from the table.
    return LivePS("GpiQueryRGBColor", hps) && found != rgb.end() ? found->second : -1;
}

BOOL GpiSetMix(HPS hps, LONG mix) {
    return SetAttribute("GpiSetMix", hps, mix, &FakePS::mix);
}

BOOL GpiSetLineType(HPS hps, LONG lineType) {
    return SetAttribute("GpiSetLineType", hps, lineType, &FakePS::lineType);
}

BOOL GpiSetClipCeiling(HPS hps, BOOL ceiling) {
    return SetAttribute("GpiSetClipCeiling", hps, LONG(ceiling), &FakePS::ceiling);
}

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* point) {
    // The handle is left out of this entry, as in those for lines, boxes and text, so the drawing
    // log does not depend on handle numbers.
    fakeLog.Add("GpiSetCurrentPosition", {point->x, point->y});
    FakePS* ps = LivePS("GpiSetCurrentPosition", hps);
    if (!ps) {
        return FALSE;
    }
    ps->position = *point;
    return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, POINTL* point) {
    fakeLog.Add("GpiQueryCurrentPosition", {LONG(hps)});
    FakePS* ps = LivePS("GpiQueryCurrentPosition", hps);
    if (!ps) {
        return FALSE;
    }
    *point = ps->position;
    return TRUE;
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
    std::vector<LONG> args{count};
    AddPoints(args, count, points);
    fakeLog.Add("GpiPolyLine", std::move(args));
    FakePS* ps = LivePS("GpiPolyLine", hps);
    if (!ps) {
        return 0;
    }
    // The line ends at its last point, where the next one starts; with a count of 0 the position
    // stays put. For a positive count, points must not be null.
    if (count > 0) {
        ps->position = points[count - 1];
    }
    return 1;
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hRound, LONG vRound) {
    fakeLog.Add("GpiBox", {control, corner->x, corner->y, hRound, vRound});
    // A box leaves the current position where it was, unlike lines and text.
    return LivePS("GpiBox", hps) ? 1 : 0;
}

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, const char* text) {
    fakeLog.Add("GpiCharStringAt", {point->x, point->y, count},
                count > 0 ? std::string(text, size_t(count)) : std::string());
    FakePS* ps = LivePS("GpiCharStringAt", hps);
    if (!ps) {
        return GPI_ERROR;
    }
    // Every character is as wide as the average: the font is a fixed-width one.
    const LONG pixels = count * fakeGpi.screenFont.lAveCharWidth;
    // Uses the same font choice as GpiQueryFontMetrics. Without a page font the whole string's
    // pixels are converted at once, so rounding happens once and not per character: 10 characters
    // of 8 pixels are 80 pixels, or 320 units at 4 per pixel.
    const LONG advance =
        ps->screen ? pixels
        : fakeGpi.pageFont
            ? count * fakeGpi.pageFont->lAveCharWidth
            : PixelsToPageUnits(pixels, ps->page.cx, ps->viewport.xLeft, ps->viewport.xRight);
    // The advance counts from the given point, not from the earlier position, and the baseline
    // stays the same.
    ps->position = POINTL{point->x + advance, point->y};
    return GPI_OK;
}

// SPDX-License-Identifier: MIT
// Fake drawing layer: presentation spaces, regions and the window side of drawing kept as a
// small model that tests inspect, with every call recorded in fakeLog.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pmtypes.h"

// What each call logs as args (handles as LONG, points as x, y pairs):
//   WinOpenWindowDC: hwnd              WinGetPS: hwnd              WinReleasePS: hps
//   WinFillRect: hps, left, bottom, right, top, colour
//   GpiCreatePS: hab, hdc, cx, cy, options           GpiDestroyPS: hps
//   GpiSetPageViewport: hps, left, bottom, right, top
//   GpiQueryFontMetrics: hps, length   GpiSetModelTransformMatrix: hps, lM31, lM32
//   GpiConvert: hps, source, target, count, the points as given (before conversion)
//   GpiCreateRegion: hps, count, each rectangle as left, bottom, right, top
//   GpiDestroyRegion: hps, region      GpiSetClipRegion: hps, region
//   GpiSetColor, GpiSetMix, GpiSetLineType: hps, value
//   GpiSetCurrentPosition: x, y        GpiQueryCurrentPosition: hps
//   GpiPolyLine: count, then the points
//   GpiBox: control, corner x, y, hRound, vRound
//   GpiCharStringAt: x, y, count; text = the count characters

struct FakePS {
    HDC hdc;
    bool screen;  // from WinGetPS: no page of its own, metrics in pixels
    SIZEL page;
    RECTL viewport;
    ULONG options;
    MATRIXLF transform;
    HRGN clip;
    LONG color;
    LONG mix;
    LONG lineType;
    LONG ceiling;
    POINTL position;
};

struct FakeRegion {
    HPS owner;
    std::vector<RECTL> rects;
};

struct FakeGpiState {
    // The client window's default font in pixels: what WinGetPS + GpiQueryFontMetrics answer.
    FONTMETRICS screenFont{8, 16, 12, 4};
    // When set, every presentation space with a page answers these instead of the screen font
    // converted to its page units.
    std::optional<FONTMETRICS> pageFont;

    std::map<HPS, FakePS> spaces;        // live presentation spaces, screen ones included
    std::map<HRGN, FakeRegion> regions;  // live regions
    // Misuse the real layer would reject: dead or foreign handles, destroying the selected clip
    // region, a transform that is not 9 elements. Tests expect it empty.
    std::vector<std::string> faults;

    HDC nextDC = 0x300;
    HPS nextPS = 0x1000;
    HRGN nextRegion = 0x2000;
};

extern FakeGpiState fakeGpi;

void ResetFakeGpi();

// The page-to-device mapping of a presentation space, the graphics layers' own; screen spaces
// map 1:1.
POINTL FakePageToDevice(const FakePS& ps, POINTL page);

// SPDX-License-Identifier: MIT
// The linear mapping of a presentation space's page onto its device rectangle, shared by both
// graphics layers so that a page point lands on the same pixel in each.
#pragma once

#include <cstdint>

#include "platform/pmtypes.h"

// Device coordinates are held within this range, so that far-off points stay plain ints.
inline constexpr int64_t DEVICE_LIMIT = int64_t(1) << 28;

// Page coordinate page of a page pageExtent long, mapped onto the device range low..high: page 0
// to low, the page extent to high, rounded to the nearest pixel (halves up). An empty page maps
// everything to low.
LONG PageToDevice(int64_t page, LONG pageExtent, LONG low, LONG high);
// The inverse, rounded the same way; an empty device range maps everything to page 0.
LONG DeviceToPage(LONG device, LONG pageExtent, LONG low, LONG high);
// A length of device pixels along low..high in page units, rounded to the nearest unit; 0 along
// an empty or reversed device range.
LONG PixelsToPageUnits(double pixels, LONG pageExtent, LONG low, LONG high);

// SPDX-License-Identifier: MIT
// Where a history position lands on the client, as the drawing rounds page points to pixels:
// for tests that point at the plot.
#pragma once

#include <cstdint>

#include "draw/plot_layout.h"
#include "platform/pmtypes.h"
#include "settings/options.h"

// The client pixel (origin at the lower-left corner) over history position k, halfway up the
// plot.
inline POINTL PlotPointOver(LONG k) {
    const int64_t w = layout.clientRect.xRight;
    const int64_t h = layout.clientRect.yTop;
    const int64_t x =
        (2 * (layout.plotLeft + k) * w + layout.pageSize.cx) / (2 * layout.pageSize.cx);
    const int64_t pageY = layout.plotBottom + LONG(layout.plotTop) / 2;
    const int64_t y = (2 * pageY * h + layout.pageSize.cy) / (2 * layout.pageSize.cy);
    return POINTL{LONG(x), LONG(y)};
}

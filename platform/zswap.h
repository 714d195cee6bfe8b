// SPDX-License-Identifier: MIT
// Whether this machine's kernel compresses pages into RAM (zswap) before they would go to the
// swap device, which decides whether the zswap curves are shown on a first start.
#pragma once

// True where zswap is built in or loaded and switched on; false where it is off, absent or
// cannot be told.
bool ZswapEnabled();

// SPDX-License-Identifier: MIT
// The information segments on Linux, beyond the kernel header: the local offset from UTC, which
// the segment looks up once per quarter hour, can be asked for any moment, and forgotten.
#pragma once

#include <ctime>

#include "platform/pmtypes.h"

// Minutes west of UTC of local time at that moment, summer time included, as the segment gives
// it; found once per quarter hour of UTC.
SHORT InfoSegMinutesWestAt(time_t utc);
// Forgets the offset found, so the next read looks it up again.
void ResetInfoSeg();

// The information segment on Linux, beyond the kernel header: the file its counters come from
// can be pointed elsewhere, for tests of a missing or odd /proc/vmstat, and its reads counted.
#pragma once

#include <ctime>

#include "platform/pmtypes.h"

struct InfoSegReadCounts {
    ULONG fileReads;  // reads of the whole file
    ULONG preads;     // the system calls they made
};

// Closes the file, forgets the snapshot, the error and the counts, and makes the next read
// open vmstatPath.
void ResetInfoSeg(const char* vmstatPath = "/proc/vmstat");
// The next counter read reads the file, as it would once the snapshot is a tick old.
void ExpireInfoSegSnapshot();
InfoSegReadCounts InfoSegReads();
// Minutes west of UTC of local time at that moment, summer time included, as the segment gives
// it; found once per quarter hour of UTC.
SHORT InfoSegMinutesWestAt(time_t utc);

// The information segment on Linux, beyond the kernel header: the file its counters come from
// can be pointed elsewhere, for tests of a missing or odd /proc/vmstat.
#pragma once

// Closes the file, forgets the last answer and error, and makes the next DosGetInfoSeg open
// vmstatPath.
void ResetInfoSeg(const char* vmstatPath = "/proc/vmstat");

// SPDX-License-Identifier: MIT
// The one who swapped most of late, as a short text for a notice: the process that moved the
// most to swap, or else the cgroup whose memory stalled the longest.
#pragma once

#include <string>

struct Monitor;

// Over the points that ended in the last lastSeconds before the newest one ended, and what the
// sampler counted since:
// "python3 (1234) swapped 620 MiB", or where no process grew its swap
// "app-firefox.scope stalled 41 %"; empty when there is neither (nothing swapped, a node).
std::string TopSwapperText(Monitor& monitor, int lastSeconds);

// SPDX-License-Identifier: MIT
// /proc/pressure/memory, the kernel's memory stall: the cumulative microseconds in which some
// task, or every non-idle task, waited for memory, found in the file's text apart from reading.
#pragma once

#include <cstdint>
#include <string_view>

// The total= microseconds of the line whose first word is kind ("some" or "full"). False when
// there is no such line (a kernel may give no "full" line), when the line or its total is
// malformed, or when the kind stands on more than one line: a doubtful text gives no value
// rather than a wrong one.
bool FindPressureTotal(std::string_view text, std::string_view kind, uint64_t* total);

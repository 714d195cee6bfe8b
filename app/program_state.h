// SPDX-License-Identifier: MIT
// One monitor's state put back as the process starts it, for tests that run the program's code
// many times in one process.
#pragma once

struct Monitor;

// Everything back to the program-start values, the sampler's source and history server unset.
void ResetMonitor(Monitor& monitor);

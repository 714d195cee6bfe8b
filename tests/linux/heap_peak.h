// SPDX-License-Identifier: MIT
// The bytes a test binary holds through operator new, now and at their peak since the last
// reset: what a read of an outside answer costs, apart from the answer itself.
#pragma once

#include <cstdint>

// Starts a new peak at the bytes held now.
void ResetHeapPeak();
int64_t HeapBytes();
int64_t HeapPeakBytes();

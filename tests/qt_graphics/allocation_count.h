// SPDX-License-Identifier: MIT
// Counts the heap allocations of a stretch of code, Qt's own included, so that the steady
// display can be shown to allocate nothing.
#pragma once

void StartCountingAllocations();
// Allocations since StartCountingAllocations; counting stops.
long StopCountingAllocations();

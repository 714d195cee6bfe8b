// SPDX-License-Identifier: MIT
// The graphics layer's own tables of presentation spaces, regions and surfaces, emptied for
// tests and benchmarks that start from nothing.
#pragma once

void ResetQtGraphics();

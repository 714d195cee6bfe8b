// SPDX-License-Identifier: MIT
// The desktop notification of a thrashing episode the sampler saw start: the machine's name and
// a sentence of the stall, sent once per episode while the user has them switched on.
#pragma once

#include <cstddef>

#include "platform/pmtypes.h"

struct Monitor;

// Room for the sentence with a "who" text of any length the caller cuts to fit.
inline constexpr size_t THRASHING_SENTENCE_SIZE = 512;

// "Memory thrashing: 47 % stalled over 10 s", then "; " and who where who is not empty (the
// process that swapped most, "python3 (1234) swapped 620 MiB"); cut to fit size.
void FormatThrashingSentence(char* text, size_t size, ULONG percent, ULONG seconds,
                             const char* who);
// Takes the start the sampler posted, if any, and sends its notification where they are on.
void TellThrashing(Monitor& monitor);

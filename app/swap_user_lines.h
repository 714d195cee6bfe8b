// SPDX-License-Identifier: MIT
// Who swapped, as the readout's lines and a notice's words say it: processes, cgroups, their
// bytes and shares.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pmtypes.h"
#include "sampler/swap_user_list.h"

// Who swapped over a point, up to three lines each after a newline, largest first: the
// processes ("\npython3 (1234): 620 MiB to swap, 12 MiB back"), at most two of them where a
// cgroup stalled or swapped, then the cgroups ("\napp-firefox.scope: stalled 41 % of the
// time"). Nothing for a list without any. Answers the bytes written, as snprintf does.
size_t FormatSwapUserLines(const SwapUserList& list, char* text, size_t size);
// Bytes in whole units of ByteRateInUnits, the figure grouped as the locale writes it: "620 MiB".
void FormatSwapBytes(uint64_t bytes, char* out, size_t size);
// A share of ten-thousandths as whole percent, rounded: "62 %".
void FormatPercent(char* out, size_t size, USHORT share);

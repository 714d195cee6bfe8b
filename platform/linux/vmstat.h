// /proc/vmstat, the source of the paging counters: the file is read whole into a buffer the
// caller owns, and the counters are found in the text by name, apart from the reading.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/pmtypes.h"

// The low 32 bits of the number on the line whose name is exactly name; false if there is no
// such line or it carries no number.
bool FindVmstatValue(std::string_view text, std::string_view name, ULONG* value);
// Pages written out to swap: pswpout.
bool ParseSwapCounter(std::string_view text, ULONG* value);
// Clean file pages reclaimed without writing: pgsteal_file. Kernels before 5.8 lack it; their
// stand-in is the sum of every pgsteal_kswapd* and pgsteal_direct* line (older kernels split
// these per zone). Low 32 bits.
bool ParseDiscardCounter(std::string_view text, ULONG* value);

// Reads the file at fd from offset 0 up to its end into buffer, afresh, with pread. Returns 0
// and the text read, or an errno value; EFBIG if the file does not fit in the buffer (a cut
// text would hide the counters past the cut). Adds the preads it made to *preads if given.
int ReadVmstat(int fd, char* buffer, size_t size, std::string_view* text, ULONG* preads = nullptr);

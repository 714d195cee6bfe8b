// SPDX-License-Identifier: MIT
// /proc/vmstat, the source of the paging counters: the file is read whole into a buffer the
// caller owns, and the counters are found in the text by name, apart from the reading.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/counters.h"
#include "platform/pmtypes.h"

// What the reads of a file cost: whole passes over it, the preads they made, and how many of
// those found the end (read nothing).
struct FileReadCounts {
    ULONG passes;
    ULONG preads;
    ULONG endReads;
};

// The counters of descriptions found in one walk over the text, into values (in the order of
// descriptions), each by its name: present when its line is there with a number (its low 64 bits),
// missing otherwise. A missing counter with stand-ins is then read as their sum (origin 1): every
// line whose name begins with one of its standIns (pgsteal_file, which kernels before 5.8 lack, as
// every pgsteal_kswapd* and pgsteal_direct* line, split per zone on older kernels).
void ParseVmstatCounters(std::string_view text, const CounterDescription* descriptions,
                         size_t count, COUNTERVALUE* values);

// Whether the whole lines read so far hold everything the reader wants, so that a pass can end
// before the end of the file and spare the kernel making the rest of its text.
struct ReadEnough {
    bool (*holds)(std::string_view lines, void* context);
    void* context;
};

// Reads the file at fd from offset 0 into buffer, afresh, with pread: one pass, as many calls as
// the file's chunks take and one that finds the end; or, given enough, only the chunks until its
// holds answers true for the whole lines read, which are then the text. Returns 0 and the text
// read, or an errno value; EFBIG if the file does not fit in the buffer (a cut text would hide
// the counters past the cut). Adds what it did to *counts if given.
int ReadVmstat(int fd, char* buffer, size_t size, std::string_view* text,
               FileReadCounts* counts = nullptr, const ReadEnough* enough = nullptr);

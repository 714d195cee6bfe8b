// SPDX-License-Identifier: MIT
// Fake kernel services: an information segment whose bytes a test sets (time of day, clock,
// zone), event semaphores that count their posts, a sleep hook in which a test moves time on,
// threads recorded without running, a priority call answered from a script, zswap's switch, and
// the locale's conventions and number formats from separators a test sets.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/doscalls.h"
#include "platform/pmtypes.h"

inline constexpr SEL FAKE_GLOBAL_SEG = 1;
inline constexpr SEL FAKE_LOCAL_SEG = 2;
inline constexpr USHORT FAKE_INFOSEG_SIZE = 128;

struct FakeDosState {
    // The first word of the local segment.
    USHORT processId;
    // What DosQuerySysInfo answers for QSV_PAGE_SIZE.
    ULONG pageSize;
    // What ZswapEnabled answers: off after a reset, as on a kernel without zswap.
    bool zswapEnabled;
    // What DosGetCtryInfo answers: the C locale's conventions after a reset. The number formats
    // take its separators: counts grouped by three ("1,234"), byte rates with its decimal mark
    // and their whole units ungrouped ("11444.1 GiB/s"), as the readout has always written them.
    COUNTRYINFO country;

    // Called by DosSleep with the milliseconds, on the sleeping thread, after it is counted.
    std::function<void(ULONG)> onSleep;
    std::atomic<int> sleeps;

    bool createThreadFails;
    int threadsCreated;
    void (*threadEntry)(void*);  // the last entry DosCreateThread was given; never run by the fake
    void* threadArgument;        // and the argument it was to be given
    void* threadStackTop;

    // DosSetPrty answers prtyScript[n] on its call n, and prtyAfterScript once the script is
    // used up.
    std::vector<USHORT> prtyScript;
    USHORT prtyAfterScript;
    std::atomic<int> prtyCalls;

    // DosPutMessage: the handle and the text of each call.
    std::vector<std::pair<USHORT, std::string>> putMessages;
    // DosLogError: each line.
    std::vector<std::string> loggedErrors;
};

extern FakeDosState fakeDos;

// The posts an event semaphore has counted since its last reset; 0 for one that is not open.
ULONG FakeEventSemPosts(HEV hev);

// The global segment's fields, little-endian as the sampler reads them; all zero after a
// reset. Safe to call from the sampler's thread while another thread sets fields.
void FakeSetInfoSegULong(USHORT offset, ULONG value);
void FakeAddInfoSegULong(USHORT offset, ULONG delta);  // modulo 2^32
void FakeSetInfoSegByte(USHORT offset, UCHAR value);
void FakeSetInfoSegUShort(USHORT offset, USHORT value);
ULONG FakeInfoSegULong(USHORT offset);

void ResetFakeDos();

// SPDX-License-Identifier: MIT
// Kernel services of the platform layer: the information segments' clock, time of day and
// process id, event semaphores, threads, priority, sleep and system values.
#pragma once

#include "platform/pmtypes.h"

// Information segment offsets: the time of day as seconds since 1970 (UTC), the millisecond
// clock, the local time's offset from UTC in minutes west (signed 16 bits); the process id in
// the local segment.
inline constexpr USHORT INFOSEG_TIME_SECONDS = 0;
inline constexpr USHORT INFOSEG_MSEC_CLOCK = 4;
inline constexpr USHORT INFOSEG_TIMEZONE = 12;
inline constexpr USHORT INFOSEG_LOCAL_PID = 0;

// Fills both selectors; always 0.
USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg);
// Each read is fresh: the segment is the system's, which changes it at any moment.
USHORT DosReadInfoSegULong(SEL seg, USHORT offset, ULONG* value);
USHORT DosReadInfoSegUShort(SEL seg, USHORT offset);

// Event semaphores: any thread posts one without touching the window system; the window hears
// of it through WinAssociateEventSem. Posts add up until the semaphore is reset.
inline constexpr USHORT ERROR_ALREADY_POSTED = 299;
inline constexpr USHORT ERROR_ALREADY_RESET = 300;
USHORT DosCreateEventSem(const char* name, HEV* hev, ULONG attributes, BOOL posted);
USHORT DosPostEventSem(HEV hev);
// Puts the semaphore back to not posted; *postCount gets the posts since the last reset.
// ERROR_ALREADY_RESET when it was not posted.
USHORT DosResetEventSem(HEV hev, ULONG* postCount);
USHORT DosCloseEventSem(HEV hev);
// A descriptor that is readable exactly while the semaphore is posted, for the window system's
// event loop to watch; -1 for a handle that names none.
int EventSemDescriptor(HEV hev);

// System values: QSV_PAGE_SIZE, the bytes of a memory page, as one ULONG.
inline constexpr ULONG QSV_PAGE_SIZE = 10;
// Fills buffer with the values first..last; non-zero if one is unknown or the buffer is short.
USHORT DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG size);

// The user's country conventions (the locale) for numbers and times. Separators are the layer's
// UTF-8 text, one character each in practice; a space among them is the no-break space (U+00A0),
// so a number is never broken across lines.
struct COUNTRYINFO {
    char szThousandsSeparator[4];
    char szDecimal[4];
    char szTimeSeparator[4];
    // 1: the 24-hour clock; 0: the 12-hour clock, the time followed by a blank and szAm or szPm.
    UCHAR fsTimeFmt;
    char szAm[8];
    char szPm[8];
};
// The conventions of the user's locale; the C locale's ("," "." ":" 24 hours) where none is set.
USHORT DosGetCtryInfo(COUNTRYINFO* info);

// File handles of the standard streams.
inline constexpr USHORT STDOUT_HANDLE = 1;
inline constexpr USHORT STDERR_HANDLE = 2;
// Writes length bytes of text to the file handle; non-zero if not all of them were written.
USHORT DosPutMessage(USHORT handle, USHORT length, const char* text);
// One line for whoever looks after the machine, where no window may wait for an answer: on
// standard error, and in the system's journal where one listens.
void DosLogError(const char* text);

USHORT DosSleep(ULONG milliseconds);
// Starts entry(argument) on a new thread; stackTop is the end of the caller's stack block.
USHORT DosCreateThread(void (*entry)(void*), void* argument, TID* tid, void* stackTop);
// Ends the sleep of a thread DosCreateThread started, now and from now on: a thread being
// stopped finds its stop at once instead of after its cycle. Non-zero for a thread not running.
USHORT DosInterruptSleep(TID tid);
// 0 while the thread exists, non-zero once it has returned or if it never started.
USHORT DosSetPrty(USHORT scope, USHORT priorityClass, SHORT delta, TID tid);

// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_dos.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/doscalls.h"
#include "platform/number_format.h"
#include "platform/zswap.h"
#include "tests/fakepm/fake_log.h"

// Answers the Dos calls from state that a test sets and reads back: an information segment held as
// bytes, a small table of event semaphores, and fakeDos for the rest. Sleeps and threads are only
// recorded, so no time passes and no thread starts here. The segment and the semaphores have a
// lock each, while fakeDos is used without one. The locale formatters build their whole text first
// and then bound it with CopyText.
FakeDosState fakeDos;

namespace {

// As the real layer bounds its text: what fits with the zero, no UTF-8 character cut in two.
size_t CopyText(const std::string& text, char* out, size_t size) {
    // With no room even for the zero, nothing is written.
    if (out == nullptr || size == 0) {
        return 0;
    }
    size_t length = std::min(text.size(), size - 1);
    // Looks at the first byte left out: if it continues a character, the cut moves back to that
    // character's lead byte. For "a" followed by the bytes C2 A0 and a size of 3, length starts at
    // 2, finds A0, drops to 1 and stops at C2, so only "a" is copied.
    while (length < text.size() && length > 0 && (UCHAR(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
    return length;
}

// Not recursive: code that holds it must not call the FakeInfoSeg accessors, which take it
// themselves.
std::mutex segmentLock;
UCHAR globalSegment[FAKE_INFOSEG_SIZE];

// A slot of the table; posts counts the posts since the last reset, and a nonzero count means
// posted.
struct FakeEventSem {
    bool open;
    ULONG posts;
};

inline constexpr size_t FAKE_EVENT_SEMS = 8;
std::mutex semaphoreLock;
FakeEventSem semaphores[FAKE_EVENT_SEMS];

// A handle is its slot number plus 1, so 0 is never valid. Call it with semaphoreLock held, and
// use the pointer only while holding it.
FakeEventSem* Semaphore(HEV hev) {
    return hev >= 1 && hev <= FAKE_EVENT_SEMS && semaphores[hev - 1].open ? &semaphores[hev - 1]
                                                                          : nullptr;
}

// The sum is computed as int, so an offset near the top of USHORT does not wrap round to a small
// one.
bool FitsSegment(USHORT offset, USHORT width) {
    return offset + width <= FAKE_INFOSEG_SIZE;
}

}  // namespace

// A value that would run past the end of the segment is dropped whole. The copy goes by bytes, so
// offset need not be aligned.
void FakeSetInfoSegULong(USHORT offset, ULONG value) {
    std::lock_guard<std::mutex> hold(segmentLock);
    if (FitsSegment(offset, sizeof value)) {
        std::memcpy(globalSegment + offset, &value, sizeof value);
    }
}

ULONG FakeInfoSegULong(USHORT offset) {
    std::lock_guard<std::mutex> hold(segmentLock);
    ULONG value = 0;
    if (FitsSegment(offset, sizeof value)) {
        std::memcpy(&value, globalSegment + offset, sizeof value);
    }
    return value;
}

// Reads, adds and writes under one hold of the lock, so additions from two threads are both kept.
// The sum wraps as ULONG does.
void FakeAddInfoSegULong(USHORT offset, ULONG delta) {
    std::lock_guard<std::mutex> hold(segmentLock);
    ULONG value = 0;
    if (FitsSegment(offset, sizeof value)) {
        std::memcpy(&value, globalSegment + offset, sizeof value);
        value += delta;
        std::memcpy(globalSegment + offset, &value, sizeof value);
    }
}

void FakeSetInfoSegByte(USHORT offset, UCHAR value) {
    std::lock_guard<std::mutex> hold(segmentLock);
    if (FitsSegment(offset, sizeof value)) {
        globalSegment[offset] = value;
    }
}

void FakeSetInfoSegUShort(USHORT offset, USHORT value) {
    std::lock_guard<std::mutex> hold(segmentLock);
    if (FitsSegment(offset, sizeof value)) {
        std::memcpy(globalSegment + offset, &value, sizeof value);
    }
}

// Handles from before the reset stop working, and the next semaphore created gets handle 1 again.
void ResetFakeDos() {
    {
        std::lock_guard<std::mutex> hold(segmentLock);
        std::memset(globalSegment, 0, sizeof globalSegment);
    }
    {
        std::lock_guard<std::mutex> hold(semaphoreLock);
        for (FakeEventSem& semaphore : semaphores) {
            semaphore = FakeEventSem{};
        }
    }
    fakeDos.processId = 4242;
    fakeDos.pageSize = 4096;
    fakeDos.zswapEnabled = false;
    fakeDos.country = COUNTRYINFO{",", ".", ":", 1, "AM", "PM"};
    fakeDos.onSleep = nullptr;
    fakeDos.sleeps = 0;
    fakeDos.createThreadFails = false;
    fakeDos.threadsCreated = 0;
    fakeDos.threadEntry = nullptr;
    fakeDos.threadArgument = nullptr;
    fakeDos.threadStackTop = nullptr;
    fakeDos.prtyScript.clear();
    // With the script empty as well, DosSetPrty answers 1 until a test arranges otherwise.
    fakeDos.prtyAfterScript = 1;
    fakeDos.prtyCalls = 0;
    fakeDos.putMessages.clear();
    fakeDos.loggedErrors.clear();
}

USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg) {
    *globalSeg = FAKE_GLOBAL_SEG;
    *localSeg = FAKE_LOCAL_SEG;
    return 0;
}

// Takes no lock here because FakeInfoSegULong does. Another selector or an offset out of range
// reads as 0, and the call still returns 0.
USHORT DosReadInfoSegULong(SEL seg, USHORT offset, ULONG* value) {
    *value = seg == FAKE_GLOBAL_SEG ? FakeInfoSegULong(offset) : 0;
    return 0;
}

USHORT DosReadInfoSegUShort(SEL seg, USHORT offset) {
    // The process id is the one value served from the local segment; other offsets there read as
    // 0.
    if (seg == FAKE_LOCAL_SEG && offset == INFOSEG_LOCAL_PID) {
        return fakeDos.processId;
    }
    if (seg != FAKE_GLOBAL_SEG || !FitsSegment(offset, sizeof(USHORT))) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(segmentLock);
    USHORT value = 0;
    std::memcpy(&value, globalSegment + offset, sizeof value);
    return value;
}

USHORT DosCreateEventSem(const char*, HEV* hev, ULONG, BOOL posted) {
    std::lock_guard<std::mutex> hold(semaphoreLock);
    for (size_t slot = 0; slot < FAKE_EVENT_SEMS; ++slot) {
        if (!semaphores[slot].open) {
            // The lowest free slot is used. One created posted starts with a count of 1, so the
            // first DosPostEventSem on it already answers ERROR_ALREADY_POSTED.
            semaphores[slot] = FakeEventSem{true, posted ? 1u : 0u};
            *hev = HEV(slot + 1);
            fakeLog.Add("DosCreateEventSem", {LONG(*hev)});
            return 0;
        }
    }
    *hev = 0;
    // All eight slots are open.
    return 100;
}

USHORT DosPostEventSem(HEV hev) {
    std::lock_guard<std::mutex> hold(semaphoreLock);
    FakeEventSem* semaphore = Semaphore(hev);
    if (semaphore == nullptr) {
        return 6;
    }
    // The post is counted even when the answer is ERROR_ALREADY_POSTED, so DosResetEventSem
    // reports every one.
    semaphore->posts++;
    return semaphore->posts > 1 ? ERROR_ALREADY_POSTED : 0;
}

USHORT DosResetEventSem(HEV hev, ULONG* postCount) {
    std::lock_guard<std::mutex> hold(semaphoreLock);
    *postCount = 0;
    FakeEventSem* semaphore = Semaphore(hev);
    if (semaphore == nullptr) {
        return 6;
    }
    *postCount = semaphore->posts;
    // Read and cleared under the same hold, so a post from another thread falls either in this
    // count or in the next, never in neither.
    semaphore->posts = 0;
    return *postCount == 0 ? ERROR_ALREADY_RESET : 0;
}

// The freed slot can be given out again, after which the old handle number names the new
// semaphore.
USHORT DosCloseEventSem(HEV hev) {
    std::lock_guard<std::mutex> hold(semaphoreLock);
    FakeEventSem* semaphore = Semaphore(hev);
    if (semaphore == nullptr) {
        return 6;
    }
    *semaphore = FakeEventSem{};
    return 0;
}

ULONG FakeEventSemPosts(HEV hev) {
    std::lock_guard<std::mutex> hold(semaphoreLock);
    const FakeEventSem* semaphore = Semaphore(hev);
    return semaphore != nullptr ? semaphore->posts : 0;
}

USHORT DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG size) {
    // Only a query for the page size alone is answered; a wider range or a buffer too small for a
    // ULONG gets 87.
    if (first != QSV_PAGE_SIZE || last != QSV_PAGE_SIZE || size < sizeof(ULONG)) {
        return 87;
    }
    std::memcpy(buffer, &fakeDos.pageSize, sizeof(ULONG));
    return 0;
}

bool ZswapEnabled() {
    return fakeDos.zswapEnabled;
}

USHORT DosSleep(ULONG milliseconds) {
    fakeLog.Add("DosSleep", {LONG(milliseconds)});
    // Counted before the callback, so onSleep sees a count that includes the sleep it is called
    // for.
    fakeDos.sleeps++;
    if (fakeDos.onSleep) {
        fakeDos.onSleep(milliseconds);
    }
    return 0;
}

USHORT DosCreateThread(void (*entry)(void*), void* argument, TID* tid, void* stackTop) {
    fakeLog.Add("DosCreateThread");
    if (fakeDos.createThreadFails) {
        *tid = 0;
        return 1;
    }
    // Kept so that a test can run the entry with its argument itself. A refused creation leaves
    // these as they were.
    fakeDos.threadEntry = entry;
    fakeDos.threadArgument = argument;
    fakeDos.threadStackTop = stackTop;
    fakeDos.threadsCreated++;
    *tid = TID(fakeDos.threadsCreated);
    return 0;
}

USHORT DosInterruptSleep(TID tid) {
    fakeLog.Add("DosInterruptSleep", {tid});
    return 0;
}

USHORT DosSetPrty(USHORT scope, USHORT priorityClass, SHORT delta, TID tid) {
    fakeLog.Add("DosSetPrty", {scope, priorityClass, delta, tid});
    size_t call = size_t(fakeDos.prtyCalls++);
    // The script is read by call number: with {0, 5} the first two calls answer 0 and 5, and later
    // ones prtyAfterScript.
    return call < fakeDos.prtyScript.size() ? fakeDos.prtyScript[call] : fakeDos.prtyAfterScript;
}

USHORT DosPutMessage(USHORT handle, USHORT length, const char* text) {
    // Exactly length bytes are taken, so text needs no terminating zero.
    fakeLog.Add("DosPutMessage", {handle, length}, std::string(text, length));
    fakeDos.putMessages.emplace_back(handle, std::string(text, length));
    return 0;
}

void DosLogError(const char* text) {
    fakeLog.Add("DosLogError", {}, text);
    fakeDos.loggedErrors.emplace_back(text);
}

USHORT DosGetCtryInfo(COUNTRYINFO* info) {
    *info = fakeDos.country;
    return 0;
}

size_t FormatLocaleCount(uint64_t value, char* out, size_t size) {
    const std::string digits = std::to_string(value);
    std::string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits still to come are a multiple of three: 1234567
        // has 6 left at index 1 and 3 left at index 4, which with a comma gives 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += fakeDos.country.szThousandsSeparator;
        }
        text += digits[i];
    }
    return CopyText(text, out, size);
}

size_t FormatLocaleBytesPerSecond(uint64_t bytesPerSecond, char* out, size_t size) {
    const ByteRateFigure figure = ByteRateInUnits(bytesPerSecond);
    // The figure is in whole tenths, so no floating point is involved: 123 becomes 12, the decimal
    // sign and 3.
    const std::string text = std::to_string(figure.tenths / 10) + fakeDos.country.szDecimal +
                             std::to_string(figure.tenths % 10) + " " + figure.unit + "/s";
    return CopyText(text, out, size);
}

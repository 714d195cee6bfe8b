#include "tests/fakepm/fake_dos.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/doscalls.h"
#include "tests/fakepm/fake_log.h"

FakeDosState fakeDos;

namespace {

inline constexpr USHORT FIRST_COUNTER_OFFSET = 72;
inline constexpr USHORT LAST_COUNTER_OFFSET = 82;

std::mutex segmentLock;
UCHAR globalSegment[FAKE_INFOSEG_SIZE];

bool FitsSegment(USHORT offset, USHORT width) {
    return offset + width <= FAKE_INFOSEG_SIZE;
}

}  // namespace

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

void ResetFakeDos() {
    {
        std::lock_guard<std::mutex> hold(segmentLock);
        std::memset(globalSegment, 0, sizeof globalSegment);
    }
    fakeDos.infoSegFails = false;
    fakeDos.counterReadFails = false;
    fakeDos.infoSegError = "Cannot read /proc/vmstat: No such file or directory";
    fakeDos.onReadULong = nullptr;
    fakeDos.processId = 4242;
    fakeDos.pageSize = 4096;
    fakeDos.country = COUNTRYINFO{",", ".", ":", 1, "AM", "PM"};
    fakeDos.onSleep = nullptr;
    fakeDos.sleeps = 0;
    fakeDos.createThreadFails = false;
    fakeDos.threadsCreated = 0;
    fakeDos.threadEntry = nullptr;
    fakeDos.threadStackTop = nullptr;
    fakeDos.prtyScript.clear();
    fakeDos.prtyAfterScript = 1;
    fakeDos.prtyCalls = 0;
    fakeDos.putMessages.clear();
    fakeDos.loggedErrors.clear();
}

USHORT DosGetInfoSeg(SEL* globalSeg, SEL* localSeg) {
    *globalSeg = FAKE_GLOBAL_SEG;
    *localSeg = FAKE_LOCAL_SEG;
    return fakeDos.infoSegFails ? 1 : 0;
}

USHORT DosReadInfoSegULong(SEL seg, USHORT offset, ULONG* value) {
    *value = 0;
    if (seg != FAKE_GLOBAL_SEG) {
        return 0;
    }
    if (fakeDos.counterReadFails && offset >= FIRST_COUNTER_OFFSET &&
        offset <= LAST_COUNTER_OFFSET) {
        return 1;
    }
    *value = FakeInfoSegULong(offset);
    if (fakeDos.onReadULong) {
        fakeDos.onReadULong(offset);
    }
    return 0;
}

UCHAR DosReadInfoSegByte(SEL seg, USHORT offset) {
    if (seg != FAKE_GLOBAL_SEG || !FitsSegment(offset, 1)) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(segmentLock);
    return globalSegment[offset];
}

USHORT DosReadInfoSegUShort(SEL seg, USHORT offset) {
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

void DosQueryInfoSegError(char* text, ULONG size) {
    if (size != 0) {
        std::snprintf(text, size, "%s", fakeDos.infoSegError.c_str());
    }
}

USHORT DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG size) {
    if (first != QSV_PAGE_SIZE || last != QSV_PAGE_SIZE || size < sizeof(ULONG)) {
        return 87;
    }
    std::memcpy(buffer, &fakeDos.pageSize, sizeof(ULONG));
    return 0;
}

USHORT DosSleep(ULONG milliseconds) {
    fakeLog.Add("DosSleep", {LONG(milliseconds)});
    fakeDos.sleeps++;
    if (fakeDos.onSleep) {
        fakeDos.onSleep(milliseconds);
    }
    return 0;
}

USHORT DosCreateThread(void (*entry)(), TID* tid, void* stackTop) {
    fakeLog.Add("DosCreateThread");
    if (fakeDos.createThreadFails) {
        *tid = 0;
        return 1;
    }
    fakeDos.threadEntry = entry;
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
    return call < fakeDos.prtyScript.size() ? fakeDos.prtyScript[call] : fakeDos.prtyAfterScript;
}

USHORT DosPutMessage(USHORT handle, USHORT length, const char* text) {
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

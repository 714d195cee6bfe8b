// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_counters.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

struct FakeCounter {
    uint64_t value = 0;
    USHORT state = COUNTER_PRESENT;
    USHORT origin = 0;
    std::string missingReason;
};

using FakeCounterSet = std::map<std::string, FakeCounter>;

// What one open handle reads: the counters of its address, in the order it asked for them.
struct FakeOpenSource {
    std::string address;
    std::vector<std::string> names;
};

struct FakeCountersState {
    FakeCounterSet counters;
    // The addresses with counters of their own.
    std::map<std::string, FakeCounterSet> ownCounters;
    // By handle; a closed handle is given to the next open again.
    std::map<HCOUNTERS, FakeOpenSource> opened;
    bool readFails = false;
    std::string readError;
    bool openFails = false;
    std::string openError;
    int64_t clockNs = 1000000000;
    int reads = 0;
    std::string openedSource;
    std::vector<std::string> openedNames;
    std::string sourceName;
    ULONG pageBytes = 4096;
    std::vector<COUNTERSAMPLE> history;
    std::string historyRefusal;
    std::string serverRefusal;
    std::vector<FakeHistoryQuery> historyQueries;
};

constexpr HCOUNTERS FAKE_SOURCE = 1;
constexpr const char* KNOWN[] = {COUNTER_PSWPOUT, COUNTER_PSWPIN, COUNTER_PGSTEAL_FILE,
                                 COUNTER_MEMORY_SOME, COUNTER_MEMORY_FULL};

std::mutex lock;
FakeCountersState state;

FakeCounterSet KnownCounters() {
    FakeCounterSet counters;
    for (const char* name : KNOWN) {
        counters[name] = FakeCounter{};
    }
    return counters;
}

// The open source of handle, or nullptr.
FakeOpenSource* OpenAt(HCOUNTERS handle) {
    const auto found = state.opened.find(handle);
    return found != state.opened.end() ? &found->second : nullptr;
}

FakeCounterSet& CountersOf(const FakeOpenSource& source) {
    const auto own = state.ownCounters.find(source.address);
    return own != state.ownCounters.end() ? own->second : state.counters;
}

void Copy(char* text, ULONG size, const std::string& from) {
    if (size != 0) {
        std::snprintf(text, size, "%s", from.c_str());
    }
}

}  // namespace

void ResetFakeCounters() {
    std::lock_guard<std::mutex> hold(lock);
    state = FakeCountersState{};
    state.counters = KnownCounters();
}

void FakeSetCounter(const char* name, uint64_t value, USHORT origin) {
    std::lock_guard<std::mutex> hold(lock);
    state.counters[name] = FakeCounter{value, COUNTER_PRESENT, origin, ""};
}

void FakeAddCounter(const char* name, uint64_t delta) {
    std::lock_guard<std::mutex> hold(lock);
    FakeCounter& counter = state.counters[name];
    counter.value += delta;
    counter.state = COUNTER_PRESENT;
}

void FakeAddSourceCounter(const char* address, const char* name, uint64_t delta) {
    std::lock_guard<std::mutex> hold(lock);
    auto own = state.ownCounters.find(address);
    if (own == state.ownCounters.end()) {
        own = state.ownCounters.emplace(address, KnownCounters()).first;
    }
    FakeCounter& counter = own->second[name];
    counter.value += delta;
    counter.state = COUNTER_PRESENT;
}

uint64_t FakeCounterValue(const char* name) {
    std::lock_guard<std::mutex> hold(lock);
    return state.counters[name].value;
}

void FakeSetCounterMissing(const char* name, const char* reason) {
    std::lock_guard<std::mutex> hold(lock);
    FakeCounter& counter = state.counters[name];
    counter.state = COUNTER_MISSING;
    counter.missingReason = reason;
}

void FakeSetCountersFail(bool fails, const char* reason) {
    std::lock_guard<std::mutex> hold(lock);
    state.readFails = fails;
    state.readError = reason;
}

void FakeSetCountersOpenFail(bool fails, const char* reason) {
    std::lock_guard<std::mutex> hold(lock);
    state.openFails = fails;
    state.openError = reason;
}

void FakeSetCounterSource(const char* name, ULONG pageBytes) {
    std::lock_guard<std::mutex> hold(lock);
    state.sourceName = name;
    state.pageBytes = pageBytes;
}

void FakeSetCounterHistory(const std::vector<COUNTERSAMPLE>& scrapes, const char* refusal) {
    std::lock_guard<std::mutex> hold(lock);
    state.history = scrapes;
    state.historyRefusal = refusal;
}

void FakeSetHistoryServerRefused(const char* reason) {
    std::lock_guard<std::mutex> hold(lock);
    state.serverRefusal = reason;
}

std::vector<FakeHistoryQuery> FakeHistoryQueries() {
    std::lock_guard<std::mutex> hold(lock);
    return state.historyQueries;
}

void FakeAdvanceClock(int64_t nanoseconds) {
    std::lock_guard<std::mutex> hold(lock);
    state.clockNs += nanoseconds;
}

int64_t FakeClockNs() {
    std::lock_guard<std::mutex> hold(lock);
    return state.clockNs;
}

int FakeCounterReads() {
    std::lock_guard<std::mutex> hold(lock);
    return state.reads;
}

std::string FakeOpenedSource() {
    std::lock_guard<std::mutex> hold(lock);
    return state.openedSource;
}

std::vector<std::string> FakeOpenedNames() {
    std::lock_guard<std::mutex> hold(lock);
    return state.openedNames;
}

USHORT DosOpenCounters(const char* source, const char* const* names, ULONG count,
                       HCOUNTERS* handle) {
    std::lock_guard<std::mutex> hold(lock);
    *handle = 0;
    if (state.openFails || count > MAX_COUNTERS) {
        return 1;
    }
    state.openedSource = source != nullptr ? source : "";
    state.openedNames.assign(names, names + count);
    HCOUNTERS free = FAKE_SOURCE;
    while (state.opened.count(free) != 0) {
        ++free;
    }
    state.opened[free] = FakeOpenSource{state.openedSource, state.openedNames};
    *handle = free;
    return 0;
}

USHORT DosReadCounters(HCOUNTERS handle, COUNTERREAD* read) {
    std::lock_guard<std::mutex> hold(lock);
    const FakeOpenSource* source = OpenAt(handle);
    if (source == nullptr) {
        return 1;
    }
    state.reads++;
    if (state.readFails) {
        return 1;
    }
    read->monotonicNs = state.clockNs;
    FakeCounterSet& counters = CountersOf(*source);
    for (size_t i = 0; i < source->names.size(); ++i) {
        const FakeCounter& counter = counters[source->names[i]];
        read->counters[i] = COUNTERVALUE{counter.value, counter.state, counter.origin};
    }
    return 0;
}

void DosQueryCounterError(HCOUNTERS handle, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(text, size,
         handle == 0       ? state.openError
         : state.readFails ? state.readError
                           : std::string());
}

void DosQueryCounterMissing(HCOUNTERS handle, ULONG index, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    const FakeOpenSource* source = OpenAt(handle);
    const bool named = source != nullptr && index < source->names.size();
    Copy(text, size, named ? CountersOf(*source)[source->names[index]].missingReason : "");
}

USHORT DosCloseCounters(HCOUNTERS handle) {
    std::lock_guard<std::mutex> hold(lock);
    return state.opened.erase(handle) != 0 ? 0 : 1;
}

void DosQueryCounterSourceName(HCOUNTERS, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(text, size, state.sourceName);
}

USHORT DosQueryCounterPageSize(HCOUNTERS, ULONG* bytes) {
    std::lock_guard<std::mutex> hold(lock);
    *bytes = state.pageBytes;
    return state.pageBytes == 0 ? 1 : 0;
}

USHORT DosQueryCounterHistory(const COUNTERHISTORYQUERY* query, COUNTERSAMPLE* samples,
                              ULONG capacity, ULONG* filled, char* error, ULONG errorSize) {
    std::lock_guard<std::mutex> hold(lock);
    state.historyQueries.push_back(FakeHistoryQuery{
        query->server, query->instance, query->label != nullptr ? query->label : "",
        std::vector<std::string>(query->names, query->names + query->count), query->seconds,
        capacity, state.reads});
    *filled = 0;
    if (!state.historyRefusal.empty()) {
        Copy(error, errorSize, state.historyRefusal);
        return 1;
    }
    const size_t first = state.history.size() > capacity ? state.history.size() - capacity : 0;
    for (size_t i = first; i < state.history.size(); ++i) {
        samples[(*filled)++] = state.history[i];
    }
    Copy(error, errorSize, "");
    return 0;
}

USHORT DosCheckHistoryServer(const char*, char* reason, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(reason, size, state.serverRefusal);
    return state.serverRefusal.empty() ? 0 : 1;
}

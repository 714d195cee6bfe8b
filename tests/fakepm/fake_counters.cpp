// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_counters.h"

#include "platform/fleet_samples.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace {

// Answers counter, history and fleet requests from one in-memory state that tests set up
// beforehand. Setters write that state; callers reach it through OpenCounterSource and the
// function table FAKE_SOURCE, or through ReadCounterHistory and ReadFleetSamples, which also
// record each query for tests to look at. Functions that use the state take one mutex, while the
// helpers OpenAt and CountersOf expect their caller to hold it. ResetFakeCounters puts in the
// known counters and drops what an earlier test left, so it belongs before a test's own setup.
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
    // A read fills its results in this order, so index i means the same counter in FakeOpen,
    // FakeRead and FakeMissing.
    std::vector<std::string> names;
};

// Held as one struct so that a reset can assign a fresh one and no field is forgotten.
struct FakeCountersState {
    FakeCounterSet counters;
    // The addresses with counters of their own.
    std::map<std::string, FakeCounterSet> ownCounters;
    // By handle; a closed handle is given to the next open again.
    std::map<ULONG, FakeOpenSource> opened;
    bool readFails = false;
    std::string readError;
    bool openFails = false;
    std::string openError;
    // Time stands still except for FakeAdvanceClock, so two reads without it carry the same time.
    int64_t clockNs = 1000000000;
    // Counts reads on open handles, failed ones included.
    int reads = 0;
    std::string openedSource;
    std::vector<std::string> openedNames;
    std::string sourceName;
    ULONG pageBytes = 4096;
    std::vector<COUNTERSAMPLE> history;
    // In the refusal strings here, empty means that the request succeeds.
    std::string historyRefusal;
    std::string serverRefusal;
    std::vector<FakeHistoryQuery> historyQueries;
    std::vector<FakeFleetNode> fleet;
    std::string fleetRefusal;
    std::vector<FakeFleetQuery> fleetQueries;
};

constexpr const char* KNOWN[] = {COUNTER_PSWPOUT, COUNTER_PSWPIN, COUNTER_PGSTEAL_FILE,
                                 COUNTER_MEMORY_SOME, COUNTER_MEMORY_FULL};

// Not recursive: a function that holds it must not call another that takes it.
std::mutex lock;
FakeCountersState state;

// Each known counter starts present at 0.
FakeCounterSet KnownCounters() {
    FakeCounterSet counters;
    for (const char* name : KNOWN) {
        counters[name] = FakeCounter{};
    }
    return counters;
}

// The open source of handle, or nullptr.
FakeOpenSource* OpenAt(ULONG slot) {
    const auto found = state.opened.find(slot);
    return found != state.opened.end() ? &found->second : nullptr;
}

// Looked up at each read, not at open: an address that gets counters of its own after it was
// opened reads those from then on. Until then it reads the shared set.
FakeCounterSet& CountersOf(const FakeOpenSource& source) {
    const auto own = state.ownCounters.find(source.address);
    return own != state.ownCounters.end() ? own->second : state.counters;
}

// Cuts text that is too long and still ends it with a null: size 4 keeps three characters. Size 0
// writes nothing, so text may then be null.
void Copy(char* text, ULONG size, const std::string& from) {
    if (size != 0) {
        std::snprintf(text, size, "%s", from.c_str());
    }
}

}  // namespace

// Open handles are forgotten too, so a slot from before the reset fails to read or close until it
// is given out again.
void ResetFakeCounters() {
    std::lock_guard<std::mutex> hold(lock);
    state = FakeCountersState{};
    state.counters = KnownCounters();
}

// Replaces the whole entry, which also clears an earlier missing state and its reason.
void FakeSetCounter(const char* name, uint64_t value, USHORT origin) {
    std::lock_guard<std::mutex> hold(lock);
    state.counters[name] = FakeCounter{value, COUNTER_PRESENT, origin, ""};
}

// Adds to the shared set and makes a missing counter present again. Its origin stays, and a new
// name starts from 0.
void FakeAddCounter(const char* name, uint64_t delta) {
    std::lock_guard<std::mutex> hold(lock);
    FakeCounter& counter = state.counters[name];
    counter.value += delta;
    counter.state = COUNTER_PRESENT;
}

// The first call for an address gives it a full known set at 0, not a copy of the shared values.
// With the shared counter at 500, adding 10 here makes the address read 10, and later changes to
// the shared set no longer reach it.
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

// Looks in the shared set only; asking for an unknown name adds it as present at 0.
uint64_t FakeCounterValue(const char* name) {
    std::lock_guard<std::mutex> hold(lock);
    return state.counters[name].value;
}

// The value is kept: a counter at 500 that goes missing and then gains 5 reads 505.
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

// Affects new opens only; handles already open go on reading.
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

// Scrapes belong oldest first, because a reader with too little room gets the end of the list.
void FakeSetCounterHistory(const std::vector<COUNTERSAMPLE>& scrapes, const char* refusal) {
    std::lock_guard<std::mutex> hold(lock);
    state.history = scrapes;
    state.historyRefusal = refusal;
}

void FakeSetHistoryServerRefused(const char* reason) {
    std::lock_guard<std::mutex> hold(lock);
    state.serverRefusal = reason;
}

// Returns a copy made under the lock, so later queries cannot change what the caller holds.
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

namespace {

USHORT FakeOpen(const char* source, const CounterDescription* descriptions, ULONG count,
                ULONG* slot, char* reason, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    *slot = 0;
    // A failed open leaves slot 0 and keeps the source and names recorded by the last open that
    // succeeded.
    if (state.openFails || count > MAX_COUNTERS) {
        Copy(reason, size, state.openError);
        return 1;
    }
    // A std::string must not be built from a null pointer, so a null source is recorded as empty.
    state.openedSource = source != nullptr ? source : "";
    state.openedNames.clear();
    for (ULONG i = 0; i < count; ++i) {
        state.openedNames.emplace_back(descriptions[i].name);
    }
    // Takes the lowest free number from 1, as 0 means no handle. With 1 and 3 open, the next is 2.
    ULONG free = 1;
    while (state.opened.count(free) != 0) {
        ++free;
    }
    state.opened[free] = FakeOpenSource{state.openedSource, state.openedNames};
    *slot = free;
    Copy(reason, size, "");
    return 0;
}

USHORT FakeRead(ULONG slot, COUNTERREAD* read) {
    std::lock_guard<std::mutex> hold(lock);
    const FakeOpenSource* source = OpenAt(slot);
    if (source == nullptr) {
        return 1;
    }
    // Counted ahead of the failure check, so tests can see attempts while reads fail. A failed
    // read leaves the caller's struct as it was.
    state.reads++;
    if (state.readFails) {
        return 1;
    }
    read->monotonicNs = state.clockNs;
    FakeCounterSet& counters = CountersOf(*source);
    for (size_t i = 0; i < source->names.size(); ++i) {
        // A name that the set lacks is added here and reads as present at 0.
        const FakeCounter& counter = counters[source->names[i]];
        read->counters[i] = COUNTERVALUE{counter.value, counter.state, counter.origin};
    }
    return 0;
}

void FakeError(ULONG, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(text, size, state.readFails ? state.readError : std::string());
}

void FakeMissing(ULONG slot, ULONG index, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    const FakeOpenSource* source = OpenAt(slot);
    // A closed handle or an index past the names asked for gives an empty text instead of reading
    // outside the list.
    const bool named = source != nullptr && index < source->names.size();
    Copy(text, size, named ? CountersOf(*source)[source->names[index]].missingReason : "");
}

// Closing the same slot twice returns 1 the second time, unless an open took the number in
// between.
USHORT FakeClose(ULONG slot) {
    std::lock_guard<std::mutex> hold(lock);
    return state.opened.erase(slot) != 0 ? 0 : 1;
}

void FakeName(ULONG, char* text, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(text, size, state.sourceName);
}

USHORT FakePageSize(ULONG, ULONG* bytes) {
    std::lock_guard<std::mutex> hold(lock);
    *bytes = state.pageBytes;
    // A page size of 0 is how a test makes this query fail.
    return state.pageBytes == 0 ? 1 : 0;
}

// Every address names the one fake source.
constexpr CounterSource FAKE_SOURCE = {FakeOpen, FakeRead,     FakeError, FakeMissing,
                                       FakeName, FakePageSize, FakeClose};

}  // namespace

USHORT ParseCounterAddress(const char*, const CounterSource** source, char* reason, ULONG size) {
    *source = &FAKE_SOURCE;
    Copy(reason, size, "");
    return 0;
}

// Takes no lock itself, since FakeOpen does. The handle is cleared first, so a failed open leaves
// an empty one.
USHORT OpenCounterSource(const char* address, const CounterDescription* descriptions, ULONG count,
                         CounterHandle* handle, char* reason, ULONG size) {
    *handle = CounterHandle{};
    ULONG slot = 0;
    if (FAKE_SOURCE.open(address, descriptions, count, &slot, reason, size) != 0) {
        return 1;
    }
    *handle = CounterHandle{&FAKE_SOURCE, slot};
    return 0;
}

USHORT ReadCounterHistory(const COUNTERHISTORYQUERY* query, COUNTERSAMPLE* samples, ULONG capacity,
                          ULONG* filled, char* error, ULONG errorSize) {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<std::string> names;
    for (ULONG i = 0; i < query->count; ++i) {
        names.emplace_back(query->descriptions[i].name);
    }
    // Recorded before the refusal check, so refused queries show up too. state.reads goes along to
    // tell how many live reads came before the query.
    state.historyQueries.push_back(FakeHistoryQuery{query->server, query->instance,
                                                    query->label != nullptr ? query->label : "",
                                                    names, query->seconds, capacity, state.reads});
    *filled = 0;
    if (!state.historyRefusal.empty()) {
        Copy(error, errorSize, state.historyRefusal);
        return 1;
    }
    // Keeps the newest scrapes: 10 of them with room for 4 start at index 6. Comparing first keeps
    // the unsigned subtraction from wrapping.
    const size_t first = state.history.size() > capacity ? state.history.size() - capacity : 0;
    for (size_t i = first; i < state.history.size(); ++i) {
        samples[(*filled)++] = state.history[i];
    }
    Copy(error, errorSize, "");
    return 0;
}

USHORT CheckHistoryServer(const char*, char* reason, ULONG size) {
    std::lock_guard<std::mutex> hold(lock);
    Copy(reason, size, state.serverRefusal);
    return state.serverRefusal.empty() ? 0 : 1;
}

void FakeSetFleetAnswer(const std::vector<FakeFleetNode>& nodes, const char* refusal) {
    std::lock_guard<std::mutex> hold(lock);
    state.fleet = nodes;
    state.fleetRefusal = refusal;
}

std::vector<FakeFleetQuery> FakeFleetQueries() {
    std::lock_guard<std::mutex> hold(lock);
    return state.fleetQueries;
}

// Uses no shared state and so takes no lock. A null selector passes.
USHORT CheckFleetMatch(const char* match, char* reason, ULONG size) {
    const bool braces = match != nullptr && std::strpbrk(match, "{}") != nullptr;
    Copy(reason, size, braces ? "The selector holds a brace." : "");
    return braces ? 1 : 0;
}

USHORT ReadFleetSamples(const FLEETQUERY* query, FLEETANSWER* answer, char* error,
                        ULONG errorSize) {
    std::lock_guard<std::mutex> hold(lock);
    state.fleetQueries.push_back(
        FakeFleetQuery{query->server, query->match != nullptr ? query->match : "", query->seconds});
    // Zeroed before the refusal check, so a refused answer holds no nodes.
    answer->nodeCount = 0;
    answer->scrapeCount = 0;
    answer->nodesLeftOut = 0;
    if (!state.fleetRefusal.empty()) {
        Copy(error, errorSize, state.fleetRefusal);
        return 1;
    }
    for (const FakeFleetNode& node : state.fleet) {
        // A node goes in whole or not at all. With room for 10 scrapes and 7 used, a node of 4 is
        // left out, yet a later one of 3 still fits. scrapeCount stays within the capacity, so the
        // difference cannot wrap.
        if (answer->nodeCount == answer->nodeCapacity ||
            answer->scrapeCapacity - answer->scrapeCount < node.scrapes.size()) {
            ++answer->nodesLeftOut;
            continue;
        }
        FLEETNODE& out = answer->nodes[answer->nodeCount++];
        std::snprintf(out.instance, sizeof out.instance, "%s", node.instance.c_str());
        // Nodes share one scrape array; first and count mark this node's stretch, so first must be
        // taken before its scrapes are appended.
        out.first = answer->scrapeCount;
        out.count = ULONG(node.scrapes.size());
        for (const COUNTERSAMPLE& scrape : node.scrapes) {
            answer->scrapes[answer->scrapeCount++] = scrape;
        }
    }
    Copy(error, errorSize, "");
    return 0;
}

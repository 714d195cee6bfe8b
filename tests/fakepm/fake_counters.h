// SPDX-License-Identifier: MIT
// Fake counter sources: counters a test sets by name (values, origins, missing ones), reads
// that fail on a switch, and the monotonic clock every read is stamped with, which only the test
// moves; a source address given counters of its own keeps them apart from every other source's.
// Safe to use from the sampler's thread while the test thread sets counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/counter_source.h"
#include "platform/counters.h"

// Every counter the layer knows is present at 0 with origin 0; the clock stands at 1 s; reads
// and opens succeed; the source is this machine's (no name, pages of 4096 bytes); the history
// server holds nothing.
void ResetFakeCounters();

void FakeSetCounter(const char* name, uint64_t value, USHORT origin = 0);
// Adds delta to the counter and makes it present, modulo 2^64.
void FakeAddCounter(const char* name, uint64_t delta);
uint64_t FakeCounterValue(const char* name);
// Adds delta to the counter of the source opened at address alone (present, modulo 2^64); from
// the first such call on, that address reads its own counters, all present from 0, and every
// other address the common ones above.
void FakeAddSourceCounter(const char* address, const char* name, uint64_t delta);
// The counter is missing from reads until it is set again; reason is what the source says.
void FakeSetCounterMissing(const char* name, const char* reason);
// Every read fails with reason until called with fails false.
void FakeSetCountersFail(bool fails, const char* reason = "");
// OpenCounterSource refuses with reason until called with fails false.
void FakeSetCountersOpenFail(bool fails, const char* reason = "");

// What the open source tells of itself: its name, and its page size (0: it tells none).
void FakeSetCounterSource(const char* name, ULONG pageBytes);

// What the history server answers: these scrapes (the latest capacity of them), or, with a
// reason, a refusal.
void FakeSetCounterHistory(const std::vector<COUNTERSAMPLE>& scrapes, const char* refusal = "");
// CheckHistoryServer refuses with reason until called with an empty one.
void FakeSetHistoryServerRefused(const char* reason);
struct FakeHistoryQuery {
    std::string server;
    std::string instance;
    // The label given, "" for none.
    std::string label;
    std::vector<std::string> names;
    ULONG seconds;
    ULONG capacity;
    // The reads of the counters made before the query.
    int readsBefore;
};
// The queries of the history server made since the reset, oldest first.
std::vector<FakeHistoryQuery> FakeHistoryQueries();

void FakeAdvanceClock(int64_t nanoseconds);
int64_t FakeClockNs();

// What the program asked for: the reads made, and the source and the descriptions' names of the
// last open.
int FakeCounterReads();
std::string FakeOpenedSource();
std::vector<std::string> FakeOpenedNames();

// What the fleet's server answers: these nodes and their scrapes (counters in the order the
// fleet asks for them), or, with a refusal, that sentence. CheckFleetMatch refuses a selector
// with a brace.
struct FakeFleetNode {
    std::string instance;
    std::vector<COUNTERSAMPLE> scrapes;
};
void FakeSetFleetAnswer(const std::vector<FakeFleetNode>& nodes, const char* refusal = "");
struct FakeFleetQuery {
    std::string server;
    std::string match;
    ULONG seconds;
};
// The fleet's queries made since the reset, oldest first.
std::vector<FakeFleetQuery> FakeFleetQueries();

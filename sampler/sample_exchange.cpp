// SPDX-License-Identifier: MIT
#include "sampler/sample_exchange.h"

#include <cstdio>

#include "platform/doscalls.h"

namespace {

// The reference points into the ring, so the caller must hold the lock for as long as it uses it.
const SamplePublication& Slot(const SampleExchange& exchange, ULONG sequence) {
    return exchange.ring[sequence % PUBLICATION_RING];
}

// Cuts text that does not fit, always ending it with a zero. The "%s" keeps a percent sign in a
// reason from being read as a format.
void CopyText(char* into, size_t size, const char* text) {
    if (size != 0) {
        std::snprintf(into, size, "%s", text);
    }
}

}  // namespace

// The lock does not cover storedScrapes, which the sampler writes without it, and samplerStop is
// cleared here, so no sampler may be running. Handles got from SampleWake before are closed.
void ResetSampleExchange(SampleExchange& exchange, StoredScrapes& storedScrapes) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    for (SamplePublication& publication : exchange.ring) {
        publication = SamplePublication{};
    }
    exchange.published = 0;
    exchange.wakeAtSeconds = 0;
    exchange.outageReason[0] = '\0';
    for (char* reason : exchange.missingReason) {
        reason[0] = '\0';
    }
    exchange.swapUsers = SwapUserList{};
    exchange.swapUserTakes = 0;
    exchange.awaitingFirstSample.store(1);
    exchange.samplerStop.store(0);
    exchange.countersUnavailable.store(0);
    exchange.missingCounters.store(0);
    exchange.thrashingPercent.store(0);
    // The scrapes themselves stay in place; a count of 0 makes them void.
    storedScrapes.count = 0;
    storedScrapes.reason[0] = '\0';
    storedScrapes.state.store(STORED_NONE);
    if (exchange.wake != 0) {
        DosCloseEventSem(exchange.wake);
        exchange.wake = 0;
    }
}

HEV SampleWake(SampleExchange& exchange) {
    if (exchange.wake == 0) {
        DosCreateEventSem(nullptr, &exchange.wake, 0, FALSE);
    }
    return exchange.wake;
}

// Before SampleWake has made the semaphore a wake is dropped, not kept for later.
void WakeWindow(SampleExchange& exchange) {
    if (exchange.wake != 0) {
        DosPostEventSem(exchange.wake);
    }
}

// Sequences must rise by one, since readers find a publication by its sequence: 65 goes into slot
// 1, over publication 1.
void PublishSample(SampleExchange& exchange, const SamplePublication& publication) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        exchange.ring[publication.sequence % PUBLICATION_RING] = publication;
        exchange.published = publication.sequence;
        // At or past the mark, as rounded seconds can skip one: a request for 60 is met by 61.
        // Clearing it makes the wake a single one.
        if (exchange.wakeAtSeconds != 0 && publication.elapsedSeconds >= exchange.wakeAtSeconds) {
            exchange.wakeAtSeconds = 0;
            wake = true;
        }
    }
    // Posted after the lock is released, so that the woken window need not wait for it.
    if (wake) {
        WakeWindow(exchange);
    }
}

// Call this before raising countersUnavailable, so that whoever sees the flag finds the reason.
void SetOutageReason(SampleExchange& exchange, const char* reason) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    CopyText(exchange.outageReason, REASON_SIZE, reason);
}

void SetMissingReason(SampleExchange& exchange, int measured, const char* reason) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    CopyText(exchange.missingReason[measured], REASON_SIZE, reason);
}

SwapUserList TakeSwapUsers(SampleExchange& exchange) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    const SwapUserList list = exchange.swapUsers;
    exchange.swapUsers = SwapUserList{};
    // The new number tells the next CountSwapUsers that a take has happened; PeekSwapUsers leaves
    // it alone, so the counting goes on.
    ++exchange.swapUserTakes;
    return list;
}

SwapUserList PeekSwapUsers(SampleExchange& exchange) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    return exchange.swapUsers;
}

ULONG CopyPublicationsAfter(SampleExchange& exchange, ULONG sequence, SamplePublication* out) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    const ULONG newest = exchange.published;
    // The oldest the ring still holds; the start (sequence 0) while it has not yet wrapped.
    const ULONG oldest = newest >= PUBLICATION_RING ? newest - PUBLICATION_RING + 1 : 0;
    ULONG count = 0;
    // With newest 100 the oldest is 37: after 98 come 99 and 100, after 10 come the 64 from 37 on.
    // The test s > sequence ends the loop if sequence + 1 overflows to 0.
    for (ULONG s = sequence >= oldest ? sequence + 1 : oldest; s <= newest && s > sequence; ++s) {
        out[count++] = Slot(exchange, s);
    }
    return count;
}

// Before the first publication this is slot 0, the start with everything zero.
SamplePublication LatestPublication(SampleExchange& exchange) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    return Slot(exchange, exchange.published);
}

void RequestWakeAt(SampleExchange& exchange, ULONG seconds) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(exchange.lock);
        // Checked and noted under one lock, so no publication can slip in between and leave the
        // request unanswered. A request for 0 seconds is met at once, which frees 0 to mean none.
        wake = Slot(exchange, exchange.published).elapsedSeconds >= seconds;
        exchange.wakeAtSeconds = wake ? 0 : seconds;
    }
    if (wake) {
        WakeWindow(exchange);
    }
}

// A wake already posted stays posted.
void CancelWake(SampleExchange& exchange) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    exchange.wakeAtSeconds = 0;
}

void QueryOutageReason(SampleExchange& exchange, char* text, size_t size) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    CopyText(text, size, exchange.outageReason);
}

// The index must lie below MEASURED_COUNT; it is not checked here.
void QueryMissingReason(SampleExchange& exchange, int measured, char* text, size_t size) {
    std::lock_guard<std::mutex> hold(exchange.lock);
    CopyText(text, size, exchange.missingReason[measured]);
}

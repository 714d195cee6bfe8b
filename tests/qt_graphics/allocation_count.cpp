// SPDX-License-Identifier: MIT
#include "tests/qt_graphics/allocation_count.h"

#include <atomic>
#include <cstddef>

// Every allocation of the process, operator new and Qt's containers alike, passes through
// malloc, calloc or realloc; these forward to the C library's own.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

std::atomic<bool> counting;
std::atomic<long> allocations;

void Count() {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

extern "C" void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) {
    Count();
    return __libc_realloc(block, size);
}

void StartCountingAllocations() {
    allocations = 0;
    counting = true;
}

long StopCountingAllocations() {
    counting = false;
    return allocations;
}

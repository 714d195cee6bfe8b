// SPDX-License-Identifier: MIT
// Every form of operator new and delete is replaced, so that no allocation of one kind is freed
// by another's (AddressSanitizer tells them apart); each goes to malloc and free and is counted
// at its usable size, which the allocator gives for the pointer at both ends.
#include "tests/linux/heap_peak.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> heapBytes{0};
std::atomic<int64_t> heapPeak{0};

void* Counted(void* pointer) {
    if (pointer != nullptr) {
        const int64_t bytes = int64_t(malloc_usable_size(pointer));
        const int64_t now = heapBytes.fetch_add(bytes) + bytes;
        int64_t peak = heapPeak.load();
        while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return pointer;
}

void* Take(std::size_t size, std::size_t alignment) {
    const std::size_t bytes = size == 0 ? 1 : size;
    if (alignment <= alignof(std::max_align_t)) {
        return Counted(std::malloc(bytes));
    }
    void* pointer = nullptr;
    return posix_memalign(&pointer, alignment, bytes) == 0 ? Counted(pointer) : nullptr;
}

void* TakeOrThrow(std::size_t size, std::size_t alignment) {
    void* pointer = Take(size, alignment);
    if (pointer == nullptr) {
        throw std::bad_alloc();
    }
    return pointer;
}

void Give(void* pointer) {
    if (pointer != nullptr) {
        heapBytes.fetch_sub(int64_t(malloc_usable_size(pointer)));
        std::free(pointer);
    }
}

constexpr std::size_t PLAIN = alignof(std::max_align_t);

}  // namespace

void ResetHeapPeak() {
    heapPeak.store(heapBytes.load());
}

int64_t HeapBytes() {
    return heapBytes.load();
}

int64_t HeapPeakBytes() {
    return heapPeak.load();
}

void* operator new(std::size_t size) {
    return TakeOrThrow(size, PLAIN);
}
void* operator new[](std::size_t size) {
    return TakeOrThrow(size, PLAIN);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Take(size, PLAIN);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Take(size, PLAIN);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return TakeOrThrow(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return TakeOrThrow(size, std::size_t(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Take(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Take(size, std::size_t(alignment));
}
void operator delete(void* pointer) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer) noexcept {
    Give(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    Give(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    Give(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept {
    Give(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept {
    Give(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    Give(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept {
    Give(pointer);
}

// SPDX-License-Identifier: MIT
// An eventfd counts the posts of its semaphore: a post adds one, a reset reads and so clears
// the count, and the descriptor is readable exactly while the semaphore is posted.
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/doscalls.h"

namespace {

inline constexpr size_t MAX_EVENT_SEMS = 8;
inline constexpr USHORT ERROR_INVALID_HANDLE = 6;
inline constexpr USHORT ERROR_TOO_MANY_SEMAPHORES = 100;

// Handle n is slot n - 1, which holds its descriptor plus one (0: free). The slots are set on
// one thread and read on others only after the handle has been handed over, so plain atomics
// with their default order suffice.
std::array<std::atomic<int>, MAX_EVENT_SEMS> slots{};

int DescriptorOf(HEV hev) {
    return hev >= 1 && hev <= MAX_EVENT_SEMS ? slots[hev - 1].load() - 1 : -1;
}

}  // namespace

int EventSemDescriptor(HEV hev) {
    return DescriptorOf(hev);
}

USHORT DosCreateEventSem(const char*, HEV* hev, ULONG, BOOL posted) {
    *hev = 0;
    for (size_t slot = 0; slot < MAX_EVENT_SEMS; ++slot) {
        if (slots[slot].load() != 0) {
            continue;
        }
        const int fd = eventfd(posted ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) {
            return ERROR_TOO_MANY_SEMAPHORES;
        }
        slots[slot] = fd + 1;
        *hev = HEV(slot + 1);
        return 0;
    }
    return ERROR_TOO_MANY_SEMAPHORES;
}

USHORT DosPostEventSem(HEV hev) {
    const int fd = DescriptorOf(hev);
    if (fd < 0) {
        return ERROR_INVALID_HANDLE;
    }
    const uint64_t one = 1;
    while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    return 0;
}

USHORT DosResetEventSem(HEV hev, ULONG* postCount) {
    *postCount = 0;
    const int fd = DescriptorOf(hev);
    if (fd < 0) {
        return ERROR_INVALID_HANDLE;
    }
    uint64_t count = 0;
    ssize_t got = 0;
    while ((got = read(fd, &count, sizeof count)) < 0 && errno == EINTR) {
    }
    if (got != ssize_t(sizeof count)) {
        return ERROR_ALREADY_RESET;
    }
    *postCount = ULONG(count > UINT32_MAX ? UINT32_MAX : count);
    return 0;
}

USHORT DosCloseEventSem(HEV hev) {
    const int fd = DescriptorOf(hev);
    if (fd < 0) {
        return ERROR_INVALID_HANDLE;
    }
    slots[hev - 1] = 0;
    close(fd);
    return 0;
}

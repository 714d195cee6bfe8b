// SPDX-License-Identifier: MIT
// System values on Linux.
#include <unistd.h>

#include <cstring>

#include "platform/doscalls.h"

namespace {

constexpr USHORT UNKNOWN_VALUE = 87;
constexpr USHORT BUFFER_TOO_SMALL = 111;

}  // namespace

// Answers for the page size alone, so first and last must both name it. On an error buffer is not
// touched.
USHORT DosQuerySysInfo(ULONG first, ULONG last, void* buffer, ULONG size) {
    if (first != QSV_PAGE_SIZE || last != QSV_PAGE_SIZE) {
        return UNKNOWN_VALUE;
    }
    if (size < sizeof(ULONG)) {
        return BUFFER_TOO_SMALL;
    }
    const long page = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, and 4096 is then used.
    const ULONG value = page > 0 ? ULONG(page) : 4096;
    std::memcpy(buffer, &value, sizeof value);
    return 0;
}

// SPDX-License-Identifier: MIT
// libFuzzer over the texts a sweep of who is swapping reads from other processes and the
// kernel: /proc/PID/status, /proc/PID/stat, a cgroup's memory.pressure and memory.stat. Every
// text is read or refused; a name found is printable and within its buffer, a swap found a
// whole number of KiB, and a refused text leaves the values as they were.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/linux/pressure.h"
#include "platform/linux/swap_user_text.h"

namespace {

constexpr uint64_t UNTOUCHED = 0xDEADBEEF;
constexpr size_t NAME_SIZE = 16;

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // One byte past the name's buffer stands guard.
    char name[NAME_SIZE + 1];
    std::memset(name, 'G', sizeof name);
    uint64_t swapBytes = UNTOUCHED;
    if (ParseProcessStatus(text, name, NAME_SIZE, &swapBytes)) {
        Check(swapBytes % 1024 == 0);
        const size_t length = strnlen(name, NAME_SIZE);
        Check(length < NAME_SIZE);
        for (size_t i = 0; i < length; ++i) {
            Check(name[i] >= 0x20 && name[i] < 0x7F);
        }
    } else {
        Check(swapBytes == UNTOUCHED);
    }
    Check(name[NAME_SIZE] == 'G');

    uint64_t ticks = UNTOUCHED;
    if (!ParseStatStartTime(text, &ticks)) {
        Check(ticks == UNTOUCHED);
    }

    uint64_t stall = UNTOUCHED;
    if (!FindPressureTotal(text, "some", &stall)) {
        Check(stall == UNTOUCHED);
    }

    uint64_t out = UNTOUCHED;
    uint64_t in = UNTOUCHED;
    if (!ParseMemoryStatSwaps(text, &out, &in)) {
        Check(out == UNTOUCHED && in == UNTOUCHED);
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// This machine's name on Linux: the kernel's host name.
#include "platform/host_name.h"

#include <unistd.h>

#include <cstdio>

namespace {

// Linux's HOST_NAME_MAX is 64; room for any, with its zero.
constexpr size_t HOST_NAME_ROOM = 256;

}  // namespace

void QueryHostName(char* name, size_t size) {
    if (size == 0) {
        return;
    }
    char host[HOST_NAME_ROOM] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        std::snprintf(name, size, "localhost");
        return;
    }
    std::snprintf(name, size, "%s", host);
}

// SPDX-License-Identifier: MIT
// zswap's switch on Linux, as the module's parameter shows it.
#include "platform/zswap.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* ZSWAP_ENABLED_FILE = "/sys/module/zswap/parameters/enabled";

}  // namespace

bool ZswapEnabled() {
    const int fd = open(ZSWAP_ENABLED_FILE, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The parameter reads "Y" or "N" and a newline; a boolean parameter written as 1 reads Y.
    char first = '\0';
    const ssize_t got = read(fd, &first, 1);
    close(fd);
    return got == 1 && (first == 'Y' || first == 'y' || first == '1');
}

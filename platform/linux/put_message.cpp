// SPDX-License-Identifier: MIT
// Messages that leave the program without a window: the standard streams, and the system's
// journal through syslog(3), which drops the line where nothing listens.
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/doscalls.h"

USHORT DosPutMessage(USHORT handle, USHORT length, const char* text) {
    size_t done = 0;
    while (done < length) {
        const ssize_t written = write(handle, text + done, length - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return 1;
        }
        done += size_t(written);
    }
    return 0;
}

void DosLogError(const char* text) {
    const size_t length = std::strlen(text);
    DosPutMessage(STDERR_HANDLE, USHORT(std::min<size_t>(length, 0xFFFF)), text);
    if (length == 0 || text[length - 1] != '\n') {
        DosPutMessage(STDERR_HANDLE, 1, "\n");
    }
    syslog(LOG_USER | LOG_ERR, "%s", text);
}

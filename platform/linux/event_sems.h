// SPDX-License-Identifier: MIT
// Event semaphores on Linux are eventfds, beyond the kernel header: the window layer watches the
// descriptor of one it associates with a window.
#pragma once

#include "platform/pmtypes.h"

// The semaphore's descriptor, readable while it is posted; -1 for a handle that names none.
int EventSemDescriptor(HEV hev);

// SPDX-License-Identifier: MIT
// The machine the monitor watches: this one, or a node named host:port, learnt once before the
// main window is created. The title, the readout, the messages and the settings' key follow it.
#pragma once

#include "platform/counters.h"
#include "platform/pmtypes.h"

struct WatchedSource {
    // host:port of the node; empty for this machine.
    char name[COUNTER_SOURCE_NAME_SIZE];
    // Set where the source tells no page size (a node's exporter serves none): its pages cannot
    // be told in bytes.
    USHORT noPageSize;
};

void ResetWatchedSource(WatchedSource& watchedSource);

inline bool WatchingNode(const WatchedSource& watchedSource) {
    return watchedSource.name[0] != '\0';
}

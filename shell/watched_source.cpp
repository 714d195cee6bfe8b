// SPDX-License-Identifier: MIT
#include "shell/watched_source.h"

// Value-initialises the record, leaving the name empty, so WatchingNode returns false.
void ResetWatchedSource(WatchedSource& watchedSource) {
    watchedSource = WatchedSource{};
}

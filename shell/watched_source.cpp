// SPDX-License-Identifier: MIT
#include "shell/watched_source.h"

WatchedSource watchedSource;

// Value-initialising clears the name, so WatchingNode() answers false again.
void ResetWatchedSource() {
    watchedSource = WatchedSource{};
}

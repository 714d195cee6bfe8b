// SPDX-License-Identifier: MIT
// The signals that end a desktop program, turned into the frames' Close.
#pragma once

// From now on SIGTERM, SIGHUP and SIGINT send WM_CLOSE to every frame from the event loop.
void QtWatchEndSignals();
// Back to the signals' default actions.
void QtStopWatchingEndSignals();

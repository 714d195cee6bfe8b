// SPDX-License-Identifier: MIT
#include "shell/window_state.h"

WindowState window;

// Zeroes the handles, the title and its length together.
void ResetWindowState() {
    window = WindowState{};
}

// SPDX-License-Identifier: MIT
#include "shell/window_state.h"

// Zeroes the handles and title without destroying or releasing what they named.
void ResetWindowState(WindowState& window) {
    window = WindowState{};
}

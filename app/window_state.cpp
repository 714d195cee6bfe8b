/*
 * Holds the shared window record, which a reset replaces whole with a fresh WindowState.
 */
#include "app/window_state.h"

WindowState window;

void ResetWindowState() {
    window = WindowState{};
}

#include "shell/window_state.h"

WindowState window;

void ResetWindowState() {
    window = WindowState{};
}

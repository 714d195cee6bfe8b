// SPDX-License-Identifier: MIT
// The environment the graphics tests and benchmarks run Qt in: the offscreen platform, so fonts
// and pixels are the same on every machine without a display, and a private runtime folder.
#pragma once

// Call before the QApplication is made; settings already in the environment are kept.
void UseOffscreenQt(const char* runtimeDir);
// The offscreen platform says what it cannot do (raise, grab the keyboard) on every call; those
// lines are dropped, every other message of Qt is kept.
void QuietOffscreenWarnings();

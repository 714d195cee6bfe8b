// SPDX-License-Identifier: MIT
// Window state set once while the main window is created and read by the drawing and shell
// code: anchor block, frame, client and menu handles, device context and title.
#pragma once

#include "platform/pmtypes.h"

// Room for a node's host:port (up to 259 characters), " - " and "Swapping/Discarding Monitor".
inline constexpr int TITLE_TEXT_SIZE = 304;

struct WindowState {
    HAB hab;
    HWND hwndFrame;
    HWND hwndClient;
    HWND hwndMenu;
    HDC ClientDC;
    char TitleText[TITLE_TEXT_SIZE];
    USHORT TitleLength;
};

void ResetWindowState(WindowState& window);

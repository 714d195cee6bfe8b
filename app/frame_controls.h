// SPDX-License-Identifier: MIT
// The frame controls (title bar, system menu, min/max buttons, menu) taken off and put back,
// minimize / maximize / restore that work while they are off, the capture of the frame's
// position into the settings, and dragging the frame by the client area.
#pragma once

#include "platform/pmtypes.h"

struct Monitor;

struct FrameControlsState {
    HWND hwndTitleBar;
    HWND hwndSysMenu;
    HWND hwndMinMax;
    // Move and size notifications still to be ignored after a minimize began.
    USHORT MoveSizeSkipCount;
};

void ResetFrameControlsState(FrameControlsState& frameControls);

void HideFrameControls(Monitor& monitor);
void ShowFrameControls(Monitor& monitor);
// command is SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE.
void FrameSysCommand(Monitor& monitor, USHORT command);

// Commands IDM_TOGGLE_FRAME, IDM_MINIMIZE, IDM_MAXIMIZE and IDM_RESTORE; source is the low word
// of the command's second parameter.
void FrameCommand(Monitor& monitor, USHORT id, USHORT source);

MRESULT FrameMinMax(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT FrameMove(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT FrameSize(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT FrameButton1Down(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT FrameButton1DblClk(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);

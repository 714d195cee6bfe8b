// SPDX-License-Identifier: MIT
// The client window procedure of the main window: its dispatch, the creation sequence that
// brings the system up, the destruction sequence that stops it, and the task-list entry.
#pragma once

#include "platform/pmtypes.h"
#include "settings/options.h"

struct Monitor;

inline constexpr const char* CLIENT_CLASS = "corvane";
// The curves always drawn, as the catalogue names them: "Swapping/Discarding".
inline constexpr const char* SERIES_TITLE = SeriesTitleText.data();
// What assistive technology is told of the plot, before its first point and after.
inline constexpr const char* PLOT_NAME = "Pages swapped out and discarded per second";
inline constexpr const char* NO_POINT_YET = "No point measured yet";

inline constexpr size_t SAMPLER_STACK_SIZE = 2048;

// How far a window without a place of its own is set off from the default one for each
// monitor window that stood when it was opened, right and up.
inline constexpr LONG CASCADE_STEP = 32;

struct ClientWindowState {
    // Monitor windows that stood when this one was opened: a window at the default place is set
    // off by as many steps, so that windows opened one after another do not hide each other.
    LONG cascadeSteps;
    TID samplerTid;
    // Taken at creation and never given back while the program runs.
    char* samplerStack;
    SWCNTRL TaskListEntry;
};

// For tests, which create the window many times: also gives back the sampler's stack.
void ResetClientWindowState(ClientWindowState& clientWindow);

// Serves the client whose user pointer is its Monitor.
MRESULT CLIENTWNDPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

// Puts the frame into the task list; always 1.
ULONG AddTaskListEntry(Monitor& monitor);

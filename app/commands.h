// SPDX-License-Identifier: MIT
// The menu and key commands: what each does to the settings, the history, the timer and the
// drawing, and how check marks, the START/STOP label and the colour pre-selection follow.
#pragma once

#include "platform/pmtypes.h"
#include "settings/options.h"

struct Monitor;

struct CommandState {
    // Set while the user has the update timer stopped with START/STOP.
    USHORT TimerStopped;
};

void ResetCommandState(CommandState& commands);

// Names of the smoothing modes in the About box, indexed by the mode.
inline constexpr const char* SmoothingNames[5] = {"None ", "15 Minute Avg", "30 Minute Avg",
                                                  "60 Minute Avg", "Exponential"};

MRESULT ClientCommand(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
MRESULT ClientInitMenu(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);

// Sets or clears the check mark of the item, wherever it lies in the menu.
void SetItemChecked(Monitor& monitor, USHORT id, bool checked);
// which is IDM_HORZ_GRID or IDM_VERT_GRID.
void ToggleGrid(Monitor& monitor, OptionsRecord& options, USHORT which);
// Shows a message of the settings in the window's box; an empty one is nothing to tell.
void ShowSettingsMessage(Monitor& monitor, const char* text);
// Writes a problem of the exit save, if any, to the session's log.
void LogSettingsProblem(const char* text);
// Save Config: the record and the keyed text beside it, each problem told in a box, a problem
// both share once.
void SaveConfig(Monitor& monitor);
// Moves the smoothing check marks from the mode still stored to newItem (122..126).
void CheckSmoothingItem(Monitor& monitor, USHORT newItem);

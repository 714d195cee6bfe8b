// SPDX-License-Identifier: MIT
#include "app/commands.h"

#include <cstdio>

#include "app/client_window.h"
#include "app/frame_controls.h"
#include "app/option_dialogs.h"
#include "app/readout.h"
#include "app/timer_tick.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "shell/message.h"
#include "shell/update_wake.h"
#include "shell/window_state.h"

// Carries out commands by changing the shared settings and then bringing the menu and the plot
// into line with them. ClientCommand sends colour ids to ColorCommand and the rest to RunCommand.
// The toggles of the display flags share one path: flip the flag, set the check mark from its new
// value, then lay the plot out again or just invalidate the client window. ClientInitMenu goes the
// other way and turns a stored colour into the menu item to select. START/STOP keeps its state
// here, in commands, and not in the settings.
CommandState commands;

namespace {

constexpr const char* STOP_TEXT = "~STOP ";
constexpr const char* START_TEXT = "~START";

OptionsRecord& Options() {
    return settings.options;
}

void InvalidateClient() {
    WinInvalidateRect(window.hwndClient, nullptr, FALSE);
}

// Takes 39 to 108. ClientCommand asks this first, so a command id placed in that range would never
// reach RunCommand.
bool IsColorCommand(USHORT id) {
    return id > 38 && id < 109;
}

// The colour item's id carries its table index: submenu id + index + 1.
void ColorCommand(USHORT id) {
    // The option record keeps the table index and the settings keep the colour found with it, so
    // the two pointers are chosen as a pair and written together.
    UCHAR* colorIndex;
    LONG* colorValue;
    USHORT index;
    if (id < IDM_GRAPH1) {
        colorIndex = &Options().backgroundColor;
        colorValue = &settings.backgroundColorValue;
        // An id ending in 4 gives 3. One ending in 0 gives -1, which wraps to 65535 as a USHORT
        // and is turned away by the range test below.
        index = USHORT(id % 10 - 1);
    } else if (id < IDM_TITLES) {
        const int graph = GraphOfColorId(id);
        colorIndex = &Options().graphColor[graph];
        colorValue = &settings.graphColorValue[graph];
        index = USHORT(id % 10 - 1);
    } else {
        colorIndex = &Options().titleColor;
        colorValue = &settings.titleColorValue;
        index = USHORT(id % 100 - 1);
    }
    // Ids of the range that name no colour item would index past the table.
    if (index >= COLOR_COUNT) {
        return;
    }
    *colorIndex = UCHAR(index);
    *colorValue = ColorTable[index];
    InvalidateClient();
}

// A flag of what the plot shows: its mark follows, and the picture is drawn again, on a scale
// laid out anew where the automatic maximum may change with it.
void ToggleShown(USHORT flag, USHORT item) {
    Options().displayFlags ^= flag;
    SetItemChecked(item, (Options().displayFlags & flag) != 0);
    if (Options().displayFlags & DF_AUTO_YMAX) {
        LayoutPlot(ClipRegion);
    } else {
        InvalidateClient();
    }
}

// The scale follows the points in view, or the fixed maximum again.
void ToggleAutoMaximum() {
    Options().displayFlags ^= DF_AUTO_YMAX;
    SetItemChecked(IDM_AUTO_YMAX, (Options().displayFlags & DF_AUTO_YMAX) != 0);
    LayoutPlot(ClipRegion);
}

void ToggleLabels() {
    Options().displayFlags ^= DF_HIDE_LABELS;
    SetItemChecked(IDM_HIDE_LABELS, (Options().displayFlags & DF_HIDE_LABELS) != 0);
    LayoutPlot(ClipRegion);
}

void ChooseSmoothing(USHORT id) {
    if (id == IDM_EXPONENTIAL) {
        ShowMessage("Not Currently Implemented");
    }
    // Has to come before the new mode is stored, because it finds the item to unmark from the mode
    // still in the flags.
    CheckSmoothingItem(id);
    // The smoothing items follow one another in mode order: with ids from 122, item 124 gives mode
    // 2, which is shifted into the bits just cleared. The other display flags stay as they were.
    Options().displayFlags = USHORT((Options().displayFlags & ~DF_SMOOTHING) |
                                    ((id - IDM_SMOOTH_NONE) << DF_SMOOTHING_SHIFT));
    DeriveAverageWindow();
}

void StartStop() {
    const char* text;
    if (commands.TimerStopped) {
        // The seconds that passed while stopped add no points; the interval set aside at the
        // stop goes on.
        SyncElapsedSeconds();
        RequestIntervalWake();
        StartUpdateWake();
        text = STOP_TEXT;
    } else {
        // Every second measured before the stop is kept for the interval in progress.
        UpdateGraphs();
        SetIntervalAside();
        CancelWake();
        StopUpdateWake();
        text = START_TEXT;
    }
    WinSendMsg(window.hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_START_STOP), MPFROMP(text));
    // Flipped last, so the test above sees the state in which the command arrived.
    commands.TimerStopped ^= 1;
}

// Shown directly rather than through ShowMessage: the graphs go on advancing behind it.
void ShowAbout() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "%s Meter Version %d.%d\nCurrent interval = %d seconds\nSmoothing option = %s\n",
                  SERIES_TITLE, CORVANE_VERSION_MAJOR, CORVANE_VERSION_MINOR,
                  int(Options().secondsPerPoint), SmoothingNames[SmoothingModeOf(Options())]);
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, window.TitleText, 0, 0);
}

void CloseFrame() {
    WinSendMsg(window.hwndFrame, WM_CLOSE, 0, 0);
}

void RunCommand(USHORT id, USHORT source) {
    switch (id) {
        case IDM_RESET:
            ResetHistory();
            // The readout is brought up to date after the history has changed, as it is after a
            // timer tick.
            FollowReadout();
            InvalidateClient();
            break;
        case IDM_ABOUT:
            ShowAbout();
            break;
        case IDM_INTERVAL:
            // The dialog is modal, so the redraw waits until it has been closed, and follows
            // whatever was answered.
            WinDlgBox(HWND_DESKTOP, window.hwndClient, INTERVALDLGPROC, 0, IDD_INTERVAL, nullptr);
            InvalidateClient();
            break;
        case IDM_HELP:
            ShowMessage("Help Not Yet Available");
            break;
        case IDM_HORZ_GRID:
        case IDM_VERT_GRID:
            ToggleGrid(Options(), id);
            break;
        case IDM_START_STOP:
            StartStop();
            break;
        case IDM_YMAX:
            // Choosing a fixed maximum ends the automatic one; the fixed one stays stored.
            if (Options().displayFlags & DF_AUTO_YMAX) {
                // Cleared before the dialog opens, so this does not depend on what the user then
                // answers.
                Options().displayFlags &= USHORT(~DF_AUTO_YMAX);
                SetItemChecked(IDM_AUTO_YMAX, false);
            }
            WinDlgBox(HWND_DESKTOP, window.hwndClient, YMAXDLGPROC, 0, IDD_YMAX, nullptr);
            LayoutPlot(ClipRegion);
            break;
        case IDM_AUTO_YMAX:
            ToggleAutoMaximum();
            break;
        case IDM_SWAPIN_GRAPH:
            ToggleShown(DF_SWAPIN_GRAPH, IDM_SWAPIN_GRAPH);
            break;
        case IDM_STALL_STRIP:
            ToggleShown(DF_STALL_STRIP, IDM_STALL_STRIP);
            break;
        case IDM_TOGGLE_FRAME:
        case IDM_MINIMIZE:
        case IDM_MAXIMIZE:
        case IDM_RESTORE:
            FrameCommand(id, source);
            break;
        case IDM_EXIT:
            CloseFrame();
            break;
        case IDM_HIDE_LABELS:
            ToggleLabels();
            break;
        case IDM_SAVE_CONFIG:
            SaveOptions();
            break;
        case IDM_QUIT_NO_SAVE:
            // Must precede the close, because ClientDestroy calls SaveOptionsOnExit on the way
            // out.
            settings.saveOnExit = 0;
            CloseFrame();
            break;
        case IDM_SMOOTH_NONE:
        case IDM_AVG15:
        case IDM_AVG30:
        case IDM_AVG60:
        case IDM_EXPONENTIAL:
            ChooseSmoothing(id);
            break;
        default:
            break;
    }
}

}  // namespace

void ResetCommandState() {
    commands = CommandState{};
}

MRESULT ClientCommand(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT id = SHORT1FROMMP(mp1);
    if (IsColorCommand(id)) {
        ColorCommand(id);
    } else {
        RunCommand(id, SHORT1FROMMP(mp2));
    }
    return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
}

MRESULT ClientInitMenu(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT id = SHORT1FROMMP(mp1);
    // Colour submenus have the multiples of ten in the colour range; other menus are left to the
    // default procedure.
    if (!IsColorCommand(id) || id % 10 != 0) {
        return WinDefWindowProc(hwnd, WM_INITMENU, mp1, mp2);
    }
    USHORT index;
    if (id == IDM_BACKGROUND) {
        index = Options().backgroundColor;
    } else if (id == IDM_TITLES) {
        index = Options().titleColor;
    } else {
        index = Options().graphColor[GraphOfColorId(id)];
    }
    // The inverse of ColorCommand: submenu 50 with stored index 3 selects item 54, and 54 % 10 - 1
    // is 3 again. TRUE extends the search to submenus.
    WinSendMsg(window.hwndMenu, MM_SELECTITEM, MPFROM2SHORT(USHORT(id + index + 1), TRUE), 0);
    return 0;
}

void SetItemChecked(USHORT id, bool checked) {
    // The first MIA_CHECKED is the mask, so the item's other attributes stay untouched. The
    // message goes to the menu's own handle, which is kept while HideFrameControls has the menu
    // detached from the frame.
    WinSendMsg(window.hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

void ToggleGrid(OptionsRecord& options, USHORT which) {
    // Anything but IDM_VERT_GRID counts as the horizontal grid.
    const USHORT flag = which == IDM_VERT_GRID ? DF_VERT_GRID : DF_HORZ_GRID;
    options.displayFlags ^= flag;
    SetItemChecked(which, (options.displayFlags & flag) != 0);
    // Built at every toggle so a grid switched on matches the current Y-axis maximum.
    BuildGridPath(which);
    InvalidateClient();
}

void CheckSmoothingItem(USHORT newItem) {
    const USHORT mode = SmoothingModeOf(Options());
    USHORT oldItem;
    switch (mode) {
        case SMOOTH_NONE:
            oldItem = IDM_SMOOTH_NONE;
            break;
        case SMOOTH_AVG30:
            oldItem = IDM_AVG30;
            break;
        case SMOOTH_AVG60:
            oldItem = IDM_AVG60;
            break;
        case SMOOTH_EXPONENTIAL:
            oldItem = IDM_EXPONENTIAL;
            break;
        default:
            oldItem = IDM_AVG15;
            break;
    }
    // Old marks are cleared first and new ones set last, so choosing the current item again leaves
    // it marked.
    SetItemChecked(oldItem, false);
    // IDM_MOVING_AVG is marked along with any of the three averages. Going from 15 to 60 minutes
    // clears it here and sets it again below; going from an average to none or exponential leaves
    // it cleared.
    if (mode != SMOOTH_NONE) {
        SetItemChecked(IDM_MOVING_AVG, false);
    }
    if (newItem >= IDM_AVG15 && newItem <= IDM_AVG60) {
        SetItemChecked(IDM_MOVING_AVG, true);
    }
    SetItemChecked(newItem, true);
}

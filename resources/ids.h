// SPDX-License-Identifier: MIT
// Command, dialog, control and resource ids shared by the menu, the keys, the dialogs and the
// window procedure.
#pragma once

#include "platform/pmtypes.h"
#include "series/series_catalogue.h"

inline constexpr USHORT IDR_MAIN = 1;
// The fleet window's menu and keys: the interval, as the monitor's, and Exit.
inline constexpr USHORT IDR_FLEET = 2;
inline constexpr USHORT IDI_MAIN = 3;

inline constexpr USHORT IDM_DISPLAY = 10;
inline constexpr USHORT IDM_RESET = 11;
inline constexpr USHORT IDM_ABOUT = 12;
inline constexpr USHORT IDM_INTERVAL = 13;
inline constexpr USHORT IDM_HELP = 14;
inline constexpr USHORT IDM_HORZ_GRID = 15;
inline constexpr USHORT IDM_VERT_GRID = 16;
inline constexpr USHORT IDM_START_STOP = 17;
inline constexpr USHORT IDM_YMAX = 18;
inline constexpr USHORT IDM_TOGGLE_FRAME = 19;
inline constexpr USHORT IDM_EXIT = 20;
inline constexpr USHORT IDM_HIDE_LABELS = 21;
inline constexpr USHORT IDM_SAVE_CONFIG = 22;
inline constexpr USHORT IDM_QUIT_NO_SAVE = 23;
// Display > Thrashing Notifications.
inline constexpr USHORT IDM_NOTIFICATIONS = 24;
inline constexpr USHORT IDM_AUTO_YMAX = 27;
// The switches of series (IDM_SWAPIN_GRAPH, IDM_STALL_STRIP, ...) stand with their rows.
inline constexpr USHORT IDM_COLOR = 39;
// The six colour items take 41 to 46, which must stay below the first graph's block at 50.
inline constexpr USHORT IDM_BACKGROUND = 40;
inline constexpr USHORT IDM_GRAPH1 = 50;
// Graph g's colour submenu is IDM_GRAPH1 + g * IDM_GRAPH_STEP; its items follow the submenu id.
inline constexpr USHORT IDM_GRAPH_STEP = 10;

// The first five below IDM_TITLES, as the menu has always had them; any further ones from
// IDM_GRAPH6 on.
inline constexpr int GRAPH_MENUS_BEFORE_TITLES = 5;
inline constexpr USHORT IDM_GRAPH6 = 200;

constexpr USHORT GraphColorMenu(int graph) {
    return graph < GRAPH_MENUS_BEFORE_TITLES
               ? USHORT(IDM_GRAPH1 + graph * IDM_GRAPH_STEP)
               : USHORT(IDM_GRAPH6 + (graph - GRAPH_MENUS_BEFORE_TITLES) * IDM_GRAPH_STEP);
}
constexpr int GraphOfColorId(USHORT id) {
    return id >= IDM_GRAPH6 ? GRAPH_MENUS_BEFORE_TITLES + (id - IDM_GRAPH6) / IDM_GRAPH_STEP
                            : (id - IDM_GRAPH1) / IDM_GRAPH_STEP;
}
inline constexpr USHORT IDM_TITLES = 100;
inline constexpr USHORT IDM_MINIMIZE = 110;
inline constexpr USHORT IDM_MAXIMIZE = 111;
inline constexpr USHORT IDM_RESTORE = 112;
inline constexpr USHORT IDM_SMOOTHING = 120;
inline constexpr USHORT IDM_MOVING_AVG = 121;
inline constexpr USHORT IDM_SMOOTH_NONE = 122;
inline constexpr USHORT IDM_AVG15 = 123;
inline constexpr USHORT IDM_AVG30 = 124;
inline constexpr USHORT IDM_AVG60 = 125;
inline constexpr USHORT IDM_EXPONENTIAL = 126;

inline constexpr USHORT IDD_INTERVAL = 30;
inline constexpr USHORT IDD_INTERVAL_FIELD = 31;
inline constexpr USHORT IDD_INTERVAL_OK = 32;
inline constexpr USHORT IDD_INTERVAL_CANCEL = 33;
inline constexpr USHORT IDD_YMAX = 34;
inline constexpr USHORT IDD_YMAX_FIELD = 35;
inline constexpr USHORT IDD_YMAX_OK = 36;
inline constexpr USHORT IDD_YMAX_CANCEL = 37;

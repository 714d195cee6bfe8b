// SPDX-License-Identifier: MIT
#include "app/commands.h"
#include "app/monitor.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/client_window.h"
#include "app/frame_controls.h"
#include "app/option_dialogs.h"
#include "app/readout.h"
#include "app/timer_tick.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/doscalls.h"
#include "platform/help_window.h"
#include "platform/pmwin.h"
#include "platform/resources.h"
#include "resources/ids.h"
#include "shell/message.h"
#include "shell/update_wake.h"
#include "shell/window_state.h"

namespace {

constexpr const char* PROGRAM_NAME = "corvane";
constexpr const char* HELP_CAPTION = "corvane Help";

constexpr const char* STOP_TEXT = "~STOP ";
constexpr const char* START_TEXT = "~START";

OptionsRecord& Options(Monitor& monitor) {
    auto& settings = monitor.settings;
    return settings.options;
}

void InvalidateClient(Monitor& monitor) {
    auto& window = monitor.window;
    WinInvalidateRect(window.hwndClient, nullptr, FALSE);
}

bool IsColorCommand(USHORT id) {
    return (id > 38 && id < 109) || (id >= IDM_GRAPH6 && id < GraphColorMenu(GRAPH_COUNT));
}

// The colour item's id carries its table index: submenu id + index + 1.
void ColorCommand(Monitor& monitor, USHORT id) {
    auto& settings = monitor.settings;
    UCHAR* colorIndex;
    LONG* colorValue;
    USHORT index;
    if (id < IDM_GRAPH1) {
        colorIndex = &Options(monitor).backgroundColor;
        colorValue = &settings.backgroundColorValue;
        index = USHORT(id % 10 - 1);
    } else if (id < IDM_TITLES || id >= IDM_GRAPH6) {
        index = USHORT(id % 10 - 1);
        if (index < COLOR_COUNT) {
            SetCurveColor(settings, GraphOfColorId(id), UCHAR(index));
            InvalidateClient(monitor);
        }
        return;
    } else {
        colorIndex = &Options(monitor).titleColor;
        colorValue = &settings.titleColorValue;
        index = USHORT(id % 100 - 1);
    }
    // Ids of the range that name no colour item would index past the table.
    if (index >= COLOR_COUNT) {
        return;
    }
    *colorIndex = UCHAR(index);
    *colorValue = ColorTable[index];
    InvalidateClient(monitor);
}

// A series the plot shows or hides: its mark follows, and the picture is drawn again, on a
// scale laid out anew where the automatic maximum may change with it.
void ToggleShown(Monitor& monitor, int series) {
    auto& settings = monitor.settings;
    ToggleSeriesShown(settings, series);
    SetItemChecked(monitor, SeriesCatalogue[series].switchCommand, SeriesShown(settings, series));
    if (Options(monitor).displayFlags & DF_AUTO_YMAX) {
        LayOutMonitorPlot(monitor);
    } else {
        InvalidateClient(monitor);
    }
}

// The scale follows the points in view, or the fixed maximum again.
void ToggleAutoMaximum(Monitor& monitor) {
    Options(monitor).displayFlags ^= DF_AUTO_YMAX;
    SetItemChecked(monitor, IDM_AUTO_YMAX, (Options(monitor).displayFlags & DF_AUTO_YMAX) != 0);
    LayOutMonitorPlot(monitor);
}

void ToggleLabels(Monitor& monitor) {
    Options(monitor).displayFlags ^= DF_HIDE_LABELS;
    SetItemChecked(monitor, IDM_HIDE_LABELS, (Options(monitor).displayFlags & DF_HIDE_LABELS) != 0);
    LayOutMonitorPlot(monitor);
}

void ChooseSmoothing(Monitor& monitor, USHORT id) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    if (id == IDM_EXPONENTIAL) {
        ShowMessage(window, exchange, "Not Currently Implemented");
    }
    CheckSmoothingItem(monitor, id);
    Options(monitor).displayFlags = USHORT((Options(monitor).displayFlags & ~DF_SMOOTHING) |
                                           ((id - IDM_SMOOTH_NONE) << DF_SMOOTHING_SHIFT));
    DeriveAverageWindow(history, settings);
}

void StartStop(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& interval = monitor.interval;
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    auto& commands = monitor.commands;
    const char* text;
    if (commands.TimerStopped) {
        // The seconds that passed while stopped add no points; the interval set aside at the
        // stop goes on.
        SyncElapsedSeconds(interval, exchange);
        RequestIntervalWake(interval, exchange, settings);
        StartUpdateWake(window, exchange);
        text = STOP_TEXT;
    } else {
        // Every second measured before the stop is kept for the interval in progress.
        UpdateGraphs(monitor);
        SetIntervalAside(interval);
        // Stopped, nothing is taken in, seen or not.
        monitor.timerTick.intervalsDeferred = 0;
        CancelWake(exchange);
        StopUpdateWake(window, exchange);
        text = START_TEXT;
    }
    WinSendMsg(window.hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(IDM_START_STOP), MPFROMP(text));
    commands.TimerStopped ^= 1;
}

// Shown directly rather than through ShowMessage: the graphs go on advancing behind it.
void ShowAbout(Monitor& monitor) {
    auto& window = monitor.window;
    char text[160];
    std::snprintf(
        text, sizeof text, "%s %d.%d\nCurrent interval = %d seconds\nSmoothing option = %s\n",
        PROGRAM_NAME, CORVANE_VERSION_MAJOR, CORVANE_VERSION_MINOR,
        int(Options(monitor).secondsPerPoint), SmoothingNames[SmoothingModeOf(Options(monitor))]);
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, window.TitleText, 0, 0);
}

// What each key does, in the order the help lists them. The keys themselves are read from the
// key table, so the help names every key the monitor takes and none it does not.
struct KeyHelp {
    USHORT command;
    const char* action;
};

constexpr KeyHelp KEY_HELP[] = {
    {IDM_HELP, "this help"},
    {IDM_EXIT, "exit (changed settings are saved)"},
    {IDM_SAVE_CONFIG, "save the settings now"},
    {IDM_QUIT_NO_SAVE, "quit without saving"},
    {IDM_HORZ_GRID, "horizontal grid on/off"},
    {IDM_VERT_GRID, "vertical grid on/off"},
    {IDM_HIDE_LABELS, "hide/show the title and labels"},
    {IDM_YMAX, "Y-axis maximum (1 to 65000); switches the automatic maximum off"},
    {IDM_AUTO_YMAX, "automatic Y maximum on/off"},
};
// After those, the switches of series, in the catalogue's order; then these.
constexpr KeyHelp KEY_HELP_AFTER_SWITCHES[] = {
    {IDM_NOTIFICATIONS, "thrashing notifications on/off"},
    {IDM_INTERVAL, "time interval: seconds per data point (1 to 60)"},
    {IDM_RESET, "reset the graphs"},
    {IDM_ABOUT, "about"},
    {IDM_SMOOTH_NONE, "no smoothing"},
    {IDM_AVG15, "moving average over 15 seconds"},
    {IDM_AVG30, "moving average over 30 seconds"},
    {IDM_AVG60, "moving average over 60 seconds"},
    {IDM_TOGGLE_FRAME, "hide/show the frame controls (title bar, buttons, menu)"},
    {IDM_MINIMIZE, "minimize"},
    {IDM_MAXIMIZE, "maximize"},
    {IDM_RESTORE, "restore"},
};

constexpr USHORT FUNCTION_KEYS = 12;
// Longer than the whole help (about 3,000 characters), than every command's keys ("F9, Alt+Q")
// and than any one key's name.
constexpr size_t HELP_SIZE = 4096;
constexpr size_t KEYS_SIZE = 32;
constexpr size_t KEY_NAME_SIZE = 16;

// A text put together piece by piece in a buffer of its own; what would not fit is cut off.
struct TextBuffer {
    char* text;
    size_t size;
    size_t length;
};

__attribute__((format(printf, 2, 3))) void Append(TextBuffer& out, const char* format, ...) {
    if (out.length + 1 >= out.size) {
        return;
    }
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(out.text + out.length, out.size - out.length, format, args);
    va_end(args);
    if (written > 0) {
        out.length = std::min(out.size - 1, out.length + size_t(written));
    }
}

// The key of one entry of the key table as the user reads it, "F9" or "Alt+Q"; false for an
// entry that names no key. A letter is named in upper case: the table takes both cases.
bool KeyName(const AccelEntry& entry, char (&name)[KEY_NAME_SIZE]) {
    const char* alt = (entry.flags & AF_ALT) ? "Alt+" : "";
    if (entry.flags & AF_VIRTUALKEY) {
        if (entry.key < VK_F1 || entry.key >= VK_F1 + FUNCTION_KEYS) {
            return false;
        }
        std::snprintf(name, sizeof name, "%sF%d", alt, entry.key - VK_F1 + 1);
        return true;
    }
    if (!(entry.flags & AF_CHAR) || entry.key <= ' ' || entry.key >= 0x7F) {
        return false;
    }
    std::snprintf(name, sizeof name, "%s%c", alt, std::toupper(entry.key));
    return true;
}

// Every key of the command, each once, in the order of the key table: "F9, Alt+Q".
void KeysOf(USHORT command, char (&keys)[KEYS_SIZE]) {
    TextBuffer out = {keys, sizeof keys, 0};
    keys[0] = '\0';
    const AccelTable* table = ModuleAccelTable(IDR_MAIN);
    for (size_t i = 0; table != nullptr && i < table->count; i++) {
        char name[KEY_NAME_SIZE];
        if (table->entries[i].command != command || !KeyName(table->entries[i], name)) {
            continue;
        }
        bool named = false;
        for (size_t j = 0; j < i && !named; j++) {
            char earlier[KEY_NAME_SIZE];
            named = table->entries[j].command == command && KeyName(table->entries[j], earlier) &&
                    std::strcmp(earlier, name) == 0;
        }
        if (!named) {
            Append(out, "%s%s", out.length > 0 ? ", " : "", name);
        }
    }
}

// The help as Markdown: what the graphs and the strip measure, how to read them together, when
// a thrashing notification is sent, and the keys.
void WriteHelp(char (&text)[HELP_SIZE], const ThrashingThresholds& thresholds) {
    TextBuffer out = {text, sizeof text, 0};
    text[0] = '\0';
    char stall[KEYS_SIZE];
    char frame[KEYS_SIZE];
    KeysOf(IDM_STALL_STRIP, stall);
    KeysOf(IDM_TOGGLE_FRAME, frame);
    char thrashing[KEYS_SIZE];
    KeysOf(IDM_NOTIFICATIONS, thrashing);
    Append(out, "# %s %d.%d\n\n", PROGRAM_NAME, CORVANE_VERSION_MAJOR, CORVANE_VERSION_MINOR);
    Append(out,
           "Once per chosen interval the monitor adds a point to each graph: the pages the kernel "
           "counted over the interval, divided by the seconds it measured. The counters are read "
           "once a second from `/proc/vmstat` (with `--node`, from that machine's exporter).\n\n"
           "## The graphs\n\n");
    for (int g = 0; g < GRAPH_COUNT; ++g) {
        const SeriesRow& row = SeriesCatalogue[g];
        char keys[KEYS_SIZE] = "";
        if (row.switchText != nullptr) {
            KeysOf(row.switchCommand, keys);
        }
        Append(out, "- **%s** (graph %d%s%s): `%s`, %s.\n", row.readoutName, g + 1,
               keys[0] != '\0' ? ", " : "", keys, row.description.name, row.meaning);
    }
    Append(out,
           "\nThe thin magenta strip along the plot's bottom edge (%s) is the memory stall, from "
           "`/proc/pressure/memory`: the share of each point's time in which some task waited "
           "for memory, from the background colour at 0 %% to full magenta at 100 %%.\n\n",
           stall);
    Append(out,
           "## Thrashing or just busy\n\n"
           "Read the graphs and the strip together. A high stall with swap-in near swap-out is "
           "thrashing: pages go out and come straight back, and the tasks wait for them. A high "
           "discard rate with a low stall is a busy but healthy machine: the kernel drops clean "
           "cache as fast as the reads fill it, and nobody waits.\n\n"
           "When the stall stays at %lu %% or more over %lu seconds, the monitor sends one "
           "desktop notification naming the machine and the stall (%s switches them on and off), "
           "and the next one only after %lu seconds below %lu %%.\n\n"
           "## The readout\n\n"
           "With the pointer over the plot, a readout gives the point beneath it: its time span, "
           "each graph's pages and bytes per second, and the memory stall.\n\n"
           "## Keys\n\n"
           "| Key | Action |\n"
           "|---|---|\n",
           static_cast<unsigned long>(thresholds.stallPercent),
           static_cast<unsigned long>(thresholds.stallSeconds), thrashing,
           static_cast<unsigned long>(thresholds.clearSeconds),
           static_cast<unsigned long>(thresholds.clearPercent));
    const auto keyLine = [&out](const KeyHelp& help) {
        char keys[KEYS_SIZE];
        KeysOf(help.command, keys);
        if (keys[0] != '\0') {
            Append(out, "| %s | %s |\n", keys, help.action);
        }
    };
    for (const KeyHelp& help : KEY_HELP) {
        keyLine(help);
    }
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.switchText != nullptr) {
            keyLine({row.switchCommand, row.switchHelp});
        }
    }
    for (const KeyHelp& help : KEY_HELP_AFTER_SWITCHES) {
        keyLine(help);
    }
    Append(out,
           "\nWithout its frame controls (%s) the window is moved by dragging the graph and "
           "resized by its border; a double click on the graph brings the controls back. "
           "STOP/START in the Control menu freezes and resumes the display.\n\n"
           "## More\n\n"
           "The manual page has the options, keys, files, counters and exit codes: "
           "`man corvane`.\n",
           frame);
}

void CloseFrame(Monitor& monitor) {
    auto& window = monitor.window;
    WinSendMsg(window.hwndFrame, WM_CLOSE, 0, 0);
}

void RunCommand(Monitor& monitor, USHORT id, USHORT source) {
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& window = monitor.window;
    switch (id) {
        case IDM_RESET:
            ResetHistory(history);
            FollowReadout(monitor);
            InvalidateClient(monitor);
            break;
        case IDM_ABOUT:
            ShowAbout(monitor);
            break;
        case IDM_INTERVAL:
            WinDlgBox(HWND_DESKTOP, window.hwndClient, INTERVALDLGPROC, 0, IDD_INTERVAL, &monitor);
            InvalidateClient(monitor);
            break;
        case IDM_HELP: {
            // Not modal: the monitor goes on measuring and drawing while the help is read.
            char help[HELP_SIZE];
            WriteHelp(help, settings.thrashing);
            OpenHelpWindow(window.hwndFrame, HELP_CAPTION, help);
            break;
        }
        case IDM_HORZ_GRID:
        case IDM_VERT_GRID:
            ToggleGrid(monitor, Options(monitor), id);
            break;
        case IDM_START_STOP:
            StartStop(monitor);
            break;
        case IDM_YMAX:
            // Choosing a fixed maximum ends the automatic one; the fixed one stays stored.
            if (Options(monitor).displayFlags & DF_AUTO_YMAX) {
                Options(monitor).displayFlags &= USHORT(~DF_AUTO_YMAX);
                SetItemChecked(monitor, IDM_AUTO_YMAX, false);
            }
            WinDlgBox(HWND_DESKTOP, window.hwndClient, YMAXDLGPROC, 0, IDD_YMAX, &monitor);
            LayOutMonitorPlot(monitor);
            break;
        case IDM_AUTO_YMAX:
            ToggleAutoMaximum(monitor);
            break;
        case IDM_NOTIFICATIONS:
            ToggleThrashingNotifications(settings);
            SetItemChecked(monitor, id, settings.thrashingNotifications != 0);
            break;
        case IDM_TOGGLE_FRAME:
        case IDM_MINIMIZE:
        case IDM_MAXIMIZE:
        case IDM_RESTORE:
            FrameCommand(monitor, id, source);
            break;
        case IDM_EXIT:
            CloseFrame(monitor);
            break;
        case IDM_HIDE_LABELS:
            ToggleLabels(monitor);
            break;
        case IDM_SAVE_CONFIG:
            SaveConfig(monitor);
            break;
        case IDM_QUIT_NO_SAVE:
            settings.saveOnExit = 0;
            CloseFrame(monitor);
            break;
        case IDM_SMOOTH_NONE:
        case IDM_AVG15:
        case IDM_AVG30:
        case IDM_AVG60:
        case IDM_EXPONENTIAL:
            ChooseSmoothing(monitor, id);
            break;
        default:
            if (SeriesOfSwitch(id) >= 0) {
                ToggleShown(monitor, SeriesOfSwitch(id));
            }
            break;
    }
}

}  // namespace

void ResetCommandState(CommandState& commands) {
    commands = CommandState{};
}

MRESULT ClientCommand(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT id = SHORT1FROMMP(mp1);
    if (IsColorCommand(id)) {
        ColorCommand(monitor, id);
    } else {
        RunCommand(monitor, id, SHORT1FROMMP(mp2));
    }
    return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
}

MRESULT ClientInitMenu(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto& window = monitor.window;
    const USHORT id = SHORT1FROMMP(mp1);
    if (!IsColorCommand(id) || id % 10 != 0) {
        return WinDefWindowProc(hwnd, WM_INITMENU, mp1, mp2);
    }
    USHORT index;
    if (id == IDM_BACKGROUND) {
        index = Options(monitor).backgroundColor;
    } else if (id == IDM_TITLES) {
        index = Options(monitor).titleColor;
    } else {
        index = CurveColor(monitor.settings, GraphOfColorId(id));
    }
    WinSendMsg(window.hwndMenu, MM_SELECTITEM, MPFROM2SHORT(USHORT(id + index + 1), TRUE), 0);
    return 0;
}

void SetItemChecked(Monitor& monitor, USHORT id, bool checked) {
    auto& window = monitor.window;
    WinSendMsg(window.hwndMenu, MM_SETITEMATTR, MPFROM2SHORT(id, TRUE),
               MPFROM2SHORT(MIA_CHECKED, checked ? MIA_CHECKED : 0));
}

void ShowSettingsMessage(Monitor& monitor, const char* text) {
    if (text[0] != '\0') {
        ShowMessage(monitor.window, monitor.sampler.exchange, text);
    }
}

// On the way out, at a logout perhaps, no box may wait for a click: the exit save's problem goes
// where the session's messages are kept.
void LogSettingsProblem(const char* text) {
    if (text[0] != '\0') {
        char line[TEXT_SETTINGS_MESSAGE_SIZE + 16];
        std::snprintf(line, sizeof line, "corvane: %s", text);
        DosLogError(line);
    }
}

void SaveConfig(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& window = monitor.window;
    auto& watchedSource = monitor.watchedSource;
    const OptionsOutcome record = SaveOptions(settings, window.hab, watchedSource.name);
    const TextSaveOutcome text = SaveSettingsText(settings, window.hab, watchedSource.name);
    ShowSettingsMessage(monitor, record.message);
    // A store that refuses the record refuses the text beside it for the same reason.
    if (std::strcmp(text.message, record.message) != 0) {
        ShowSettingsMessage(monitor, text.message);
    }
}

void ToggleGrid(Monitor& monitor, OptionsRecord& options, USHORT which) {
    auto& layout = monitor.layout;
    auto& hGridPath = monitor.hGridPath;
    auto& vGridPath = monitor.vGridPath;
    const USHORT flag = which == IDM_VERT_GRID ? DF_VERT_GRID : DF_HORZ_GRID;
    options.displayFlags ^= flag;
    SetItemChecked(monitor, which, (options.displayFlags & flag) != 0);
    // Built at every toggle so a grid switched on matches the current Y-axis maximum.
    BuildGridPath(layout, hGridPath, vGridPath,
                  which == IDM_VERT_GRID ? GridKind::VERTICAL : GridKind::HORIZONTAL);
    InvalidateClient(monitor);
}

void CheckSmoothingItem(Monitor& monitor, USHORT newItem) {
    const USHORT mode = SmoothingModeOf(Options(monitor));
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
    SetItemChecked(monitor, oldItem, false);
    if (mode != SMOOTH_NONE) {
        SetItemChecked(monitor, IDM_MOVING_AVG, false);
    }
    if (newItem >= IDM_AVG15 && newItem <= IDM_AVG60) {
        SetItemChecked(monitor, IDM_MOVING_AVG, true);
    }
    SetItemChecked(monitor, newItem, true);
}

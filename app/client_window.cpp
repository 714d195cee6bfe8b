// SPDX-License-Identifier: MIT
#include "app/client_window.h"
#include "app/monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/frame_controls.h"
#include "app/monitor_windows.h"
#include "app/readout.h"
#include "app/timer_tick.h"
#include "draw/grid_path.h"
#include "draw/paint.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/update_wake.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

namespace {

constexpr UCHAR SWL_VISIBLE = 4;
constexpr UCHAR SWL_JUMPABLE = 2;

// The sampler runs in the time-critical class while the shutdown waits for it to end.
constexpr SHORT STOP_WAIT_PRIORITY_DELTA = 31;
constexpr ULONG STOP_WAIT_MS = 100;
// Lets the new sampler thread take its first baselines before the interval starts counting.
constexpr ULONG SAMPLER_START_MS = 10;

OptionsRecord& Options(Monitor& monitor) {
    auto& settings = monitor.settings;
    return settings.options;
}

void ReadScreenFontMetrics(Monitor& monitor) {
    auto& layout = monitor.layout;
    auto& window = monitor.window;
    const HPS hps = WinGetPS(window.hwndClient);
    FONTMETRICS metrics{};
    GpiQueryFontMetrics(hps, LONG(sizeof metrics), &metrics);
    layout.screenCharHeight = metrics.lMaxBaselineExt;
    layout.screenCharWidth = metrics.lAveCharWidth;
    WinReleasePS(hps);
}

// Only graphs that are measured keep a colour submenu, named after the graph.
void AdjustGraphMenus(Monitor& monitor) {
    auto& window = monitor.window;
    for (int i = GRAPH_COUNT; i < GRAPH_MENUS_BEFORE_TITLES; i++) {
        WinSendMsg(window.hwndMenu, MM_DELETEITEM, MPFROM2SHORT(GraphColorMenu(i), TRUE), 0);
    }
    for (int i = 0; i < GRAPH_COUNT; i++) {
        char text[40];
        std::snprintf(text, sizeof text, "%s Graph", SeriesCatalogue[i].menuName);
        WinSendMsg(window.hwndMenu, MM_SETITEMTEXT, MPFROMSHORT(GraphColorMenu(i)), MPFROMP(text));
    }
}

void CheckInitialItems(Monitor& monitor) {
    const auto& settings = monitor.settings;
    const USHORT flags = Options(monitor).displayFlags;
    if (flags & DF_HORZ_GRID) {
        SetItemChecked(monitor, IDM_HORZ_GRID, true);
    }
    if (flags & DF_VERT_GRID) {
        SetItemChecked(monitor, IDM_VERT_GRID, true);
    }
    if (flags & DF_HIDE_LABELS) {
        SetItemChecked(monitor, IDM_HIDE_LABELS, true);
    }
    if (flags & DF_AUTO_YMAX) {
        SetItemChecked(monitor, IDM_AUTO_YMAX, true);
    }
    for (int s = 0; s < SERIES_COUNT; ++s) {
        if (SeriesCatalogue[s].switchText != nullptr && SeriesShown(settings, s)) {
            SetItemChecked(monitor, SeriesCatalogue[s].switchCommand, true);
        }
    }
    if (settings.thrashingNotifications) {
        SetItemChecked(monitor, IDM_NOTIFICATIONS, true);
    }
    const USHORT mode = SmoothingModeOf(Options(monitor));
    SetItemChecked(monitor, USHORT(IDM_SMOOTH_NONE + mode), true);
    if (mode >= SMOOTH_AVG15 && mode <= SMOOTH_AVG60) {
        SetItemChecked(monitor, IDM_MOVING_AVG, true);
    }
}

void StartSampler(Monitor& monitor) {
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    auto& pointer = monitor.pointer;
    auto& clientWindow = monitor.clientWindow;
    auto& commandLine = *monitor.commandLine;
    // The node's past, if a server keeps it, fills the plot at the interval it opens with.
    SetSamplerHistory(monitor.sampler.setup, commandLine.prometheus,
                      ULONG(HISTORY_POINTS) * ULONG(Options(monitor).secondsPerPoint));
    monitor.sampler.setup.thrashing = monitor.settings.thrashing;
    clientWindow.samplerStack = new (std::nothrow) char[SAMPLER_STACK_SIZE];
    if (clientWindow.samplerStack == nullptr) {
        ShowMessage(window, exchange, "Not enough storage for thread stack");
        // At once: nothing is saved and no destruction runs.
        std::_Exit(0);
    }
    if (DosCreateThread(SamplerThread, &monitor.sampler, &clientWindow.samplerTid,
                        clientWindow.samplerStack + SAMPLER_STACK_SIZE) != 0) {
        // No sample will ever come: say so, and leave the wait pointer. Thread id 0 names no
        // thread, so the shutdown wait ends at once.
        clientWindow.samplerTid = 0;
        ShowMessage(window, exchange, "Cannot start the measuring thread");
        ShowArrowPointer(pointer);
    }
}

// Without a presentation space yet (the placement changed no size), the first later WM_SIZE
// lays the plot out, which reads these metrics and builds the region itself.
void PrepareGraphPS(Monitor& monitor) {
    auto& layout = monitor.layout;
    auto& GraphPS = monitor.GraphPS;
    auto& ClipRegion = monitor.ClipRegion;
    if (GraphPS == 0) {
        return;
    }
    QueryGraphFontMetrics(layout, GraphPS);
    BuildClipRegion(layout, GraphPS, ClipRegion);
    GpiSetMix(GraphPS, FM_OVERPAINT);
}

// -geometry's size and place over the stored ones. Its offsets count from the screen's top-left
// corner, or its right and bottom edges; the stored place counts from the lower-left corner.
void ApplyFirstGeometry(Monitor& monitor, LONG* x, LONG* y, LONG* cx, LONG* cy) {
    auto& commandLine = *monitor.commandLine;
    const FirstGeometry& geometry = commandLine.geometry;
    if (geometry.sized) {
        *cx = geometry.width;
        *cy = geometry.height;
    }
    if (geometry.placed) {
        const LONG screenCx = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
        const LONG screenCy = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
        *x = geometry.fromRight ? screenCx - *cx - geometry.x : geometry.x;
        *y = geometry.fromBottom ? geometry.y : screenCy - *cy - geometry.y;
    }
}

// The default place, 4 pixels from the lower-left corner, is taken from the corner of the work
// area, so that a first start does not put the window under a panel; a window opened beside
// others is set off from it by its cascade steps. -geometry places the
// window for this run alone: the frame's bounds keep it on the screen, and the exit save keeps
// the stored place.
void PlaceFrame(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& window = monitor.window;
    auto& commandLine = *monitor.commandLine;
    const SWP& pos = Options(monitor).windowPos;
    LONG x = pos.x;
    LONG y = pos.y;
    LONG cx = pos.cx;
    LONG cy = pos.cy;
    USHORT fs = pos.fs;
    RECTL work{};
    if (settings.defaultsApplied && WinQueryDesktopWorkArea(HWND_DESKTOP, &work)) {
        x += work.xLeft + monitor.clientWindow.cascadeSteps * CASCADE_STEP;
        y += work.yBottom + monitor.clientWindow.cascadeSteps * CASCADE_STEP;
    }
    if (commandLine.hasGeometry) {
        ApplyFirstGeometry(monitor, &x, &y, &cx, &cy);
        fs = USHORT(fs | SWP_SIZE | SWP_MOVE | SWP_SHOW);
        settings.placeForThisRun = 1;
    }
    WinSetWindowPos(window.hwndFrame, HWND_TOP, SHORT(std::clamp<LONG>(x, -32768, 32767)),
                    SHORT(std::clamp<LONG>(y, -32768, 32767)), SHORT(cx), SHORT(cy), fs);
}

// For assistive technology: the newest point of each graph, as the readout tells a point.
void DescribePlot(HWND hwnd, char* text, ULONG size) {
    Monitor* found = static_cast<Monitor*>(WindowUserPointer(hwnd));
    if (found == nullptr) {
        std::snprintf(text, size, "%s", NO_POINT_YET);
        return;
    }
    Monitor& monitor = *found;
    auto& history = monitor.history;
    TakeInDeferredIntervals(monitor);
    if (CurvePointCount(history) == 0) {
        std::snprintf(text, size, "%s", NO_POINT_YET);
        return;
    }
    FormatReadout(monitor, text, size, NewestPosition(history));
}

// A node's monitor says which machine it watches first, so that a plot too narrow for its whole
// title still shows it.
void SetTitleText(Monitor& monitor) {
    auto& window = monitor.window;
    auto& watchedSource = monitor.watchedSource;
    static_assert(COUNTER_SOURCE_NAME_SIZE - 1 + std::char_traits<char>::length(" - ") +
                      std::char_traits<char>::length(SERIES_TITLE) +
                      std::char_traits<char>::length(" Monitor") <
                  TITLE_TEXT_SIZE);
    if (WatchingNode(watchedSource)) {
        std::snprintf(window.TitleText, sizeof window.TitleText, "%s - %s Monitor",
                      watchedSource.name, SERIES_TITLE);
    } else {
        std::snprintf(window.TitleText, sizeof window.TitleText, "%s Monitor", SERIES_TITLE);
    }
    window.TitleLength = USHORT(std::strlen(window.TitleText));
}

MRESULT ClientCreate(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto& hGridPath = monitor.hGridPath;
    auto& vGridPath = monitor.vGridPath;
    auto& settings = monitor.settings;
    auto& history = monitor.history;
    auto& interval = monitor.interval;
    auto& exchange = monitor.sampler.exchange;
    auto& layout = monitor.layout;
    auto& window = monitor.window;
    auto& watchedSource = monitor.watchedSource;
    auto& pointer = monitor.pointer;
    CreateHistory(history);
    SetTitleText(monitor);
    // The creation call fills hwndClient only after WM_CREATE; the steps below need it now.
    window.hwndClient = hwnd;
    window.hwndFrame = WinQueryWindow(hwnd, QW_PARENT, FALSE);
    WinSetAccessibleText(hwnd, PLOT_NAME, DescribePlot);
    layout.plotMatrix = MATRIXLF{};
    layout.plotMatrix.fxM11 = MAKEFIXED_ONE;
    layout.plotMatrix.fxM22 = MAKEFIXED_ONE;
    layout.plotMatrix.lM33 = 1;
    ReadScreenFontMetrics(monitor);
    ShowWaitPointer(pointer);
    const OptionsOutcome record = LoadOptions(settings, window.hab, watchedSource.name);
    ShowSettingsMessage(monitor, record.message);
    const TextLoadOutcome text = LoadSettingsText(settings, window.hab, watchedSource.name);
    ShowSettingsMessage(monitor, text.message);
    if (Options(monitor).displayFlags & DF_HIDE_FRAME) {
        HideFrameControls(monitor);
    } else {
        WinSetWindowText(window.hwndFrame, window.TitleText);
    }
    // Before the placement: its WM_SIZE creates the plot's presentation space on this context.
    window.ClientDC = WinOpenWindowDC(hwnd);
    PlaceFrame(monitor);
    if (window.hwndMenu == 0) {
        window.hwndMenu = WinWindowFromID(window.hwndFrame, FID_MENU);
    }
    AdjustGraphMenus(monitor);
    CheckInitialItems(monitor);
    DeriveAverageWindow(history, settings);
    WinSetFocus(HWND_DESKTOP, window.hwndFrame);
    AddTaskListEntry(monitor);
    StartUpdateWake(window, exchange);
    if (Options(monitor).displayFlags & DF_HORZ_GRID) {
        BuildGridPath(layout, hGridPath, vGridPath, GridKind::HORIZONTAL);
    }
    if (Options(monitor).displayFlags & DF_VERT_GRID) {
        BuildGridPath(layout, hGridPath, vGridPath, GridKind::VERTICAL);
    }
    if (Options(monitor).displayFlags & DF_MINIMIZED) {
        FrameSysCommand(monitor, SC_MINIMIZE);
    }
    StartSampler(monitor);
    PrepareGraphPS(monitor);
    DosSleep(SAMPLER_START_MS);
    SyncElapsedSeconds(interval, exchange);
    RequestIntervalWake(interval, exchange, settings);
    return WinDefWindowProc(hwnd, WM_CREATE, mp1, mp2);
}

MRESULT ClientDestroy(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto& settings = monitor.settings;
    auto& exchange = monitor.sampler.exchange;
    auto& GraphPS = monitor.GraphPS;
    auto& ClipRegion = monitor.ClipRegion;
    auto& window = monitor.window;
    auto& watchedSource = monitor.watchedSource;
    auto& clientWindow = monitor.clientWindow;
    exchange.samplerStop.store(1);
    // The sampler would otherwise see the stop only once its second's sleep is over.
    DosInterruptSleep(clientWindow.samplerTid);
    // The options are saved and the drawing objects go only once the sampler has gone.
    while (DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, STOP_WAIT_PRIORITY_DELTA,
                      clientWindow.samplerTid) == 0) {
        DosSleep(STOP_WAIT_MS);
    }
    delete[] clientWindow.samplerStack;
    clientWindow.samplerStack = nullptr;
    const OptionsOutcome record = SaveOptionsOnExit(settings, window.hab, watchedSource.name);
    const TextSaveOutcome text = SaveSettingsTextOnExit(settings, window.hab, watchedSource.name);
    LogSettingsProblem(record.message);
    if (std::strcmp(text.message, record.message) != 0) {
        LogSettingsProblem(text.message);
    }
    // After the save, so the next start hides the controls again.
    if (Options(monitor).displayFlags & DF_HIDE_FRAME) {
        ShowFrameControls(monitor);
    }
    if (GraphPS != 0) {
        GpiDestroyRegion(GraphPS, ClipRegion);
        GpiDestroyPS(GraphPS);
        ClipRegion = 0;
        GraphPS = 0;
    }
    return WinDefWindowProc(hwnd, WM_DESTROY, mp1, mp2);
}

}  // namespace

void ResetClientWindowState(ClientWindowState& clientWindow) {
    delete[] clientWindow.samplerStack;
    clientWindow = ClientWindowState{};
}

MRESULT CLIENTWNDPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    Monitor* found = static_cast<Monitor*>(WindowUserPointer(hwnd));
    if (found == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    Monitor& monitor = *found;
    switch (msg) {
        case WM_CREATE:
            return ClientCreate(monitor, hwnd, mp1, mp2);
        case WM_DESTROY:
            return ClientDestroy(monitor, hwnd, mp1, mp2);
        case WM_CLOSE:
            return CloseMonitorWindow(monitor, hwnd, mp1, mp2);
        case WM_MOVE:
            return FrameMove(monitor, hwnd, mp1, mp2);
        case WM_SIZE:
            // The plot moves under the pointer; the next move shows its point again.
            HideReadout(monitor);
            return FrameSize(monitor, hwnd, mp1, mp2);
        case WM_COMMAND:
            return ClientCommand(monitor, hwnd, mp1, mp2);
        case WM_PAINT:
            TakeInDeferredIntervals(monitor);
            PaintClient(monitor.layout, monitor.GraphPS, monitor.hGridPath, monitor.vGridPath,
                        monitor.history, monitor.settings, monitor.window, monitor.ClipRegion);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SEM1:
            TimerTick(monitor);
            FollowReadout(monitor);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_INITMENU:
            return ClientInitMenu(monitor, hwnd, mp1, mp2);
        case WM_MINMAXFRAME:
            HideReadout(monitor);
            return FrameMinMax(monitor, hwnd, mp1, mp2);
        case WM_MOUSEMOVE:
            ReadoutMouseMove(monitor, mp1);
            return PointerMouseMove(monitor.pointer);
        case WM_MOUSELEAVE:
            HideReadout(monitor);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_BUTTON1DOWN:
            // A press may start a drag of the whole window.
            HideReadout(monitor);
            return FrameButton1Down(monitor, hwnd, mp1, mp2);
        case WM_BUTTON1DBLCLK:
            return FrameButton1DblClk(monitor, hwnd, mp1, mp2);
        case WM_MSGBOXDISMISS:
            ReportDismissed(monitor.messages, SHORT1FROMMP(mp1));
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

ULONG AddTaskListEntry(Monitor& monitor) {
    auto& window = monitor.window;
    auto& clientWindow = monitor.clientWindow;
    SEL globalSeg = 0;
    SEL localSeg = 0;
    DosGetInfoSeg(&globalSeg, &localSeg);
    SWCNTRL& entry = clientWindow.TaskListEntry;
    entry.hwnd = window.hwndFrame;
    entry.hwndIcon = 0;
    entry.hprog = 0;
    entry.idProcess = DosReadInfoSegUShort(localSeg, INFOSEG_LOCAL_PID);
    entry.idSession = 0;
    entry.uchVisibility = SWL_VISIBLE;
    entry.fbJump = SWL_JUMPABLE;
    // The entry holds at most 60 characters of the title.
    const size_t length = std::min(size_t(window.TitleLength), sizeof entry.szSwtitle - 1);
    std::memcpy(entry.szSwtitle, window.TitleText, length);
    entry.szSwtitle[length] = '\0';
    WinAddSwitchEntry(&entry);
    return 1;
}

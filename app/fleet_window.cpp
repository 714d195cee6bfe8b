// SPDX-License-Identifier: MIT
#include "app/fleet_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/command_line.h"
#include "app/decimal.h"
#include "app/monitor_windows.h"
#include "platform/doscalls.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "resources/ids.h"

namespace {

// Runs the fleet's window on the thread that calls RunFleet, while FleetThread queries beside it.
// The thread posts a semaphore after each query, which reaches FLEETWNDPROC as WM_SEM1 and leads
// to a repaint; Paint then lays out and draws the shared state under the link's lock. Keys and
// double clicks move the selection and hand its node to OpenFleetNode. The lock is not recursive,
// so helpers that take it are called only after the caller has let it go. On closing, Destroy
// waits for the thread to end before it frees what the thread uses.
constexpr ULONG FLEET_FRAME_FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                    FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION;
// The monitor's bounds of an interval, and the room its dialog's field is read into.
constexpr LONG INTERVAL_MIN = 1;
constexpr LONG INTERVAL_MAX = 60;
// Four characters and the terminator, so an entry of 100 arrives whole and is refused, not cut to
// 10.
constexpr SHORT INTERVAL_READ_SIZE = 5;
constexpr USHORT DISMISS_RESULT = 1;
constexpr size_t TITLE_SIZE = 320;
// The querying thread is waited for this often while the window closes.
constexpr ULONG STOP_WAIT_MS = 20;

// Null until the window's user pointer is set; FLEETWNDPROC and DescribeFleet both check for that.
FleetWindow* FleetOf(HWND hwnd) {
    return static_cast<FleetWindow*>(WindowUserPointer(hwnd));
}

// For assistive technology and the tests that read the window: the status line, when it says
// anything, then the rows shown, worst first, each with the seconds its stall is measured over.
void DescribeFleet(HWND hwnd, char* text, ULONG size) {
    // The caller gets a terminated string even when there is no fleet yet.
    std::snprintf(text, size, "%s", "");
    FleetWindow* found = FleetOf(hwnd);
    if (found == nullptr) {
        return;
    }
    FleetWindow& fleet = *found;
    const std::lock_guard<std::mutex> hold(fleet.link.lock);
    const FleetState& state = fleet.link.state;
    size_t used = 0;
    const auto append = [&](const char* format, const char* a, const char* b, const char* c) {
        if (used + 1 >= size) {
            return;
        }
        const int wrote =
            std::snprintf(text + used, size - used, format, used > 0 ? "; " : "", a, b, c);
        // snprintf returns the length it wanted, not what fitted: with size 100, used 90 and 30
        // wanted, used becomes 99, and the next append returns at once instead of writing past the
        // end.
        used = wrote > 0 ? std::min<size_t>(size - 1, used + size_t(wrote)) : used;
    };
    if (fleet.link.status[0] != '\0') {
        append("%s%s%s%s", fleet.link.status, "", "");
    }
    // rowsShown dates from the last layout, and the order may have become shorter since.
    const ULONG rows = std::min<ULONG>(fleet.layout.rowsShown, ULONG(state.order.size()));
    for (ULONG r = 0; r < rows; ++r) {
        const FleetNode& node = state.nodes[state.order[r]];
        char rates[64];
        FormatFleetRates(node, rates, sizeof rates);
        char view[32];
        std::snprintf(view, sizeof view, " over %u s%s", node.viewSeconds,
                      FleetNodeGrey(node) ? " grey" : "");
        append("%s%s %s%s", node.instance, rates, view);
    }
}

// Call with the link's lock held, as it reads the order's length. The layout depends on the number
// of nodes as well as the size, so Paint calls it each time and not only after WM_SIZE.
void LayOut(FleetWindow& fleet) {
    fleet.layout = LayOutFleet(fleet.clientSize.cx, fleet.clientSize.cy, fleet.font,
                               ULONG(fleet.link.state.order.size()));
}

MRESULT Create(FleetWindow& fleet, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    fleet.hwndClient = hwnd;
    fleet.hwndFrame = WinQueryWindow(hwnd, QW_PARENT, FALSE);
    fleet.dc = WinOpenWindowDC(hwnd);
    const HPS hps = WinGetPS(hwnd);
    GpiQueryFontMetrics(hps, LONG(sizeof fleet.font), &fleet.font);
    WinReleasePS(hps);
    WinSetAccessibleText(hwnd, FLEET_NAME, DescribeFleet);
    char title[TITLE_SIZE];
    std::snprintf(title, sizeof title, "Fleet - %s", fleet.link.server);
    WinSetWindowText(fleet.hwndFrame, title);
    // The semaphore exists and is tied to the window before the thread starts, because FleetCycle
    // posts it at the end of its first query.
    DosCreateEventSem(nullptr, &fleet.link.wake, 0, FALSE);
    WinAssociateEventSem(hwnd, fleet.link.wake, WM_SEM1);
    if (DosCreateThread(FleetThread, &fleet.link, &fleet.tid, nullptr) != 0) {
        // A tid of 0 tells Destroy that there is no thread to wait for.
        fleet.tid = 0;
        std::snprintf(fleet.link.status, sizeof fleet.link.status, "%s",
                      "Cannot start the querying thread");
    }
    return WinDefWindowProc(hwnd, WM_CREATE, mp1, mp2);
}

MRESULT Destroy(FleetWindow& fleet, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    // stop is set before the sleep is interrupted, so the woken thread finds it in its loop's
    // condition and ends.
    fleet.link.stop.store(1, std::memory_order_release);
    DosInterruptSleep(fleet.tid);
    // The priority call doubles as a test for the thread: it fails once the thread is gone.
    // Interrupting ends only a sleep, so a query under way is waited out here. The semaphore may
    // be closed only afterwards, since the thread posts it.
    while (fleet.tid != 0 && DosSetPrty(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, fleet.tid) == 0) {
        DosSleep(STOP_WAIT_MS);
    }
    WinAssociateEventSem(hwnd, fleet.link.wake, 0);
    DosCloseEventSem(fleet.link.wake);
    if (fleet.ps != 0) {
        GpiDestroyPS(fleet.ps);
        fleet.ps = 0;
    }
    return WinDefWindowProc(hwnd, WM_DESTROY, mp1, mp2);
}

// The picture's presentation space: a page of the client's pixels, made again when its size
// changes.
HPS PicturePS(FleetWindow& fleet) {
    // At least one pixel each way, so an empty client does not ask for a page of size zero.
    const SIZEL size{std::max<LONG>(fleet.layout.width, 1), std::max<LONG>(fleet.layout.height, 1)};
    if (fleet.ps != 0 && size.cx == fleet.psSize.cx && size.cy == fleet.psSize.cy) {
        return fleet.ps;
    }
    // The old space goes first: a device context can be associated with only one presentation
    // space at a time.
    if (fleet.ps != 0) {
        GpiDestroyPS(fleet.ps);
    }
    fleet.ps = GpiCreatePS(fleet.hab, fleet.dc, &size, PU_ARBITRARY | GPIT_MICRO | GPIA_ASSOC);
    // The viewport equals the page, which makes one page unit one pixel. It and the mix belong to
    // the space and are set again on each new one.
    const RECTL viewport{0, 0, size.cx, size.cy};
    GpiSetPageViewport(fleet.ps, &viewport);
    GpiSetMix(fleet.ps, FM_OVERPAINT);
    fleet.psSize = size;
    return fleet.ps;
}

// The lock is held through the drawing, so the nodes and their order cannot change halfway down
// the picture. LayOut comes before PicturePS, which takes its size from the layout.
void Paint(FleetWindow& fleet) {
    const std::lock_guard<std::mutex> hold(fleet.link.lock);
    LayOut(fleet);
    PaintFleet(PicturePS(fleet), fleet.layout, fleet.link.state, fleet.link.status);
}

// Call without the lock: both the repaint and DescribeFleet take it themselves.
void Redraw(FleetWindow& fleet) {
    WinInvalidateRect(fleet.hwndClient, nullptr, FALSE);
    WinAccessibleChanged(fleet.hwndClient);
}

// The selected row's node handed to OpenFleetNode; nothing while there is none.
void OpenSelected(FleetWindow& fleet) {
    // The name is copied because the thread may rearrange or drop nodes once the lock is released.
    // It must be released before OpenFleetNode, which takes it again to report a failure.
    char instance[FLEET_INSTANCE_SIZE] = "";
    {
        const std::lock_guard<std::mutex> hold(fleet.link.lock);
        const FleetState& state = fleet.link.state;
        if (state.selected < state.order.size()) {
            std::snprintf(instance, sizeof instance, "%s",
                          state.nodes[state.order[state.selected]].instance);
        }
    }
    if (instance[0] != '\0') {
        OpenFleetNode(fleet, instance);
    }
}

MRESULT Key(FleetWindow& fleet, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    if ((SHORT1FROMMP(mp1) & KC_VIRTUALKEY) == 0) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    const USHORT vk = SHORT2FROMMP(mp2);
    if (vk == VK_NEWLINE || vk == VK_ENTER) {
        OpenSelected(fleet);
        return 1;
    }
    if (vk != VK_UP && vk != VK_DOWN) {
        return WinDefWindowProc(hwnd, WM_CHAR, mp1, mp2);
    }
    {
        const std::lock_guard<std::mutex> hold(fleet.link.lock);
        FleetState& state = fleet.link.state;
        // The selection stays among the rows drawn. With 10 of them Down stops at index 9;
        // comparing selected + 1 with rows also holds for no rows, where rows - 1 would wrap.
        const ULONG rows = std::min<ULONG>(fleet.layout.rowsShown, ULONG(state.order.size()));
        if (vk == VK_UP && state.selected > 0) {
            --state.selected;
        } else if (vk == VK_DOWN && state.selected + 1 < rows) {
            ++state.selected;
        }
    }
    Redraw(fleet);
    return 1;
}

MRESULT DoubleClick(FleetWindow& fleet, MPARAM mp1) {
    // The row is found in the layout last painted, which is what the user clicked on. The cast to
    // SHORT keeps the sign of a coordinate below the client's origin.
    const ULONG row = FleetRowAt(fleet.layout, SHORT(SHORT2FROMMP(mp1)));
    if (row == FLEET_NO_ROW) {
        return 1;
    }
    {
        const std::lock_guard<std::mutex> hold(fleet.link.lock);
        // An answer accounted since that painting may have left fewer rows.
        if (row < fleet.link.state.order.size()) {
            fleet.link.state.selected = row;
        }
    }
    Redraw(fleet);
    OpenSelected(fleet);
    return 1;
}

// A new interval restarts the view, as the monitor's graphs start again: points of two lengths
// side by side would read as one.
void SetFleetInterval(FleetWindow& fleet, USHORT seconds) {
    // Confirming the interval already in force keeps the points in view.
    if (seconds == fleet.link.secondsPerPoint.load(std::memory_order_relaxed)) {
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(fleet.link.lock);
        fleet.link.secondsPerPoint.store(seconds, std::memory_order_relaxed);
        // Only the view is emptied; the nodes, their order and the selection stay. The thread
        // accounts under the same lock, so it cannot change the count in between.
        fleet.link.state.count = 0;
    }
    // The thread takes it at its next sleep: ending this one would end every later one too.
    Redraw(fleet);
}

// The monitor's interval dialog, its template and its words, for the fleet.
MRESULT FleetIntervalDialog(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_INITDLG) {
        // mp2 carries the last argument of WinDlgBox, the FleetWindow. Messages that come before
        // it is stored get the default handling below.
        SetWindowUserPointer(hwndDlg, PVOIDFROMMP(mp2));
    }
    FleetWindow* found = static_cast<FleetWindow*>(WindowUserPointer(hwndDlg));
    if (found == nullptr) {
        return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
    }
    FleetWindow& fleet = *found;
    switch (msg) {
        case WM_INITDLG: {
            char text[8];
            std::snprintf(text, sizeof text, "%u",
                          unsigned(fleet.link.secondsPerPoint.load(std::memory_order_relaxed)));
            WinSetDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, text);
            break;
        }
        case WM_CHAR:
            if (SHORT2FROMMP(mp2) == VK_ESC) {
                WinDismissDlg(hwndDlg, DISMISS_RESULT);
            }
            break;
        case WM_COMMAND: {
            const USHORT id = SHORT1FROMMP(mp1);
            if (id == IDD_INTERVAL_OK) {
                char text[8];
                WinQueryDlgItemText(hwndDlg, IDD_INTERVAL_FIELD, INTERVAL_READ_SIZE, text);
                const LONG seconds = DecimalToLong(text);
                if (seconds < INTERVAL_MIN || seconds > INTERVAL_MAX) {
                    WinMessageBox(HWND_DESKTOP, hwndDlg, "Interval must be between 1 and 60",
                                  "corvane", 0, 0);
                    // Returning without WinDefDlgProc leaves the dialog open for another try, as
                    // the default handling of WM_COMMAND would dismiss it.
                    return 0;
                }
                // The range check makes the cast to USHORT lossless.
                SetFleetInterval(fleet, USHORT(seconds));
                WinDismissDlg(hwndDlg, DISMISS_RESULT);
            } else if (id == IDD_INTERVAL_CANCEL) {
                WinDismissDlg(hwndDlg, DISMISS_RESULT);
            }
            return 0;
        }
        default:
            break;
    }
    return WinDefDlgProc(hwndDlg, msg, mp1, mp2);
}

MRESULT Command(FleetWindow& fleet, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    switch (SHORT1FROMMP(mp1)) {
        case IDM_INTERVAL:
            WinDlgBox(HWND_DESKTOP, fleet.hwndFrame, FleetIntervalDialog, 0, IDD_INTERVAL, &fleet);
            return 0;
        case IDM_EXIT:
            // The default answer to WM_CLOSE is WM_QUIT, which ends the message loop in RunFleet;
            // the window is destroyed there, not here.
            WinSendMsg(fleet.hwndFrame, WM_CLOSE, 0, 0);
            return 0;
        default:
            return WinDefWindowProc(hwnd, WM_COMMAND, mp1, mp2);
    }
}

}  // namespace

// Call without the lock, which is taken here to write the reason. requested is filled first, so it
// names the node whether or not its window opens.
void OpenFleetNode(FleetWindow& fleet, const char* instance) {
    std::snprintf(fleet.requested, sizeof fleet.requested, "%s", instance);
    char reason[FLEET_STATUS_SIZE];
    if (OpenMonitorWindow(nullptr, fleet.link.server, instance, reason, sizeof reason)) {
        return;
    }
    // Said where the queries' failures are, until the next query answers.
    {
        const std::lock_guard<std::mutex> hold(fleet.link.lock);
        std::snprintf(fleet.link.status, sizeof fleet.link.status, "%s", reason);
    }
    Redraw(fleet);
}

MRESULT FLEETWNDPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    FleetWindow* found = FleetOf(hwnd);
    if (found == nullptr) {
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    FleetWindow& fleet = *found;
    switch (msg) {
        case WM_CREATE:
            return Create(fleet, hwnd, mp1, mp2);
        case WM_DESTROY:
            return Destroy(fleet, hwnd, mp1, mp2);
        case WM_PAINT:
            // Paint draws through its own presentation space without WinBeginPaint; the default
            // procedure then validates the window, or WM_PAINT would keep coming.
            Paint(fleet);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SIZE:
            // Only the size is noted; the layout and the presentation space follow at the next
            // paint.
            fleet.clientSize = SIZEL{LONG(SHORT1FROMMP(mp2)), LONG(SHORT2FROMMP(mp2))};
            Redraw(fleet);
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
        case WM_SEM1:
            Redraw(fleet);
            return 0;
        case WM_CHAR:
            return Key(fleet, hwnd, mp1, mp2);
        case WM_COMMAND:
            return Command(fleet, hwnd, mp1, mp2);
        case WM_BUTTON1DBLCLK:
            return DoubleClick(fleet, mp1);
        default:
            return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
}

int RunFleet(CommandLine& commandLine) {
    // make_unique zeroes the plain members, and the code relies on it: ps 0 means no space yet,
    // answered 0 a first query, and an empty status no message.
    const std::unique_ptr<FleetWindow> fleet = std::make_unique<FleetWindow>();
    if (!PrepareFleetLink(fleet->link, commandLine.fleet, commandLine.match)) {
        const char text[] = "corvane: --fleet: not enough storage for the answers\n";
        // The length leaves out the terminating zero.
        DosPutMessage(STDERR_HANDLE, USHORT(sizeof text - 1), text);
        return 1;
    }
    fleet->commandLine = &commandLine;
    WinSetToolkitArguments(int(commandLine.toolkitArguments.size()),
                           commandLine.toolkitArguments.data());
    fleet->hab = WinInitialize(0);
    if (fleet->hab == 0) {
        return 1;
    }
    const HMQ hmq = WinCreateMsgQueue(fleet->hab, 0);
    WinRegisterClass(fleet->hab, FLEET_CLASS, FLEETWNDPROC, 0, 0);
    ULONG createFlags = FLEET_FRAME_FLAGS;
    HWND client = 0;
    fleet->hwndFrame =
        WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | FS_ACCELTABLE, &createFlags, FLEET_CLASS,
                           nullptr, 0, 0, IDR_FLEET, &client, fleet.get());
    SHORT cx = FLEET_FIRST_WIDTH;
    SHORT cy = FLEET_FIRST_HEIGHT;
    if (commandLine.hasGeometry && commandLine.geometry.sized) {
        cx = SHORT(commandLine.geometry.width);
        cy = SHORT(commandLine.geometry.height);
    }
    // Without SWP_MOVE the two zeros are ignored, and the position stays the one the shell chose.
    WinSetWindowPos(fleet->hwndFrame, HWND_TOP, 0, 0, cx, cy, SWP_SIZE | SWP_SHOW);
    WinSetFocus(HWND_DESKTOP, fleet->hwndFrame);
    // The nodes opened from the fleet are monitors of this process; the fleet's window stands
    // beside them, and closing it ends the loop.
    StartMonitorWindows(fleet->hab, nullptr);
    SetOtherWindowStands(true);
    QMSG qmsg{};
    while (WinGetMsg(fleet->hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(fleet->hab, &qmsg);
        // Done after the dispatch has returned, so a monitor window is not torn down inside its
        // own message.
        EndClosedMonitorWindows();
    }
    EndMonitorWindows();
    // Destroying the frame runs Destroy, which waits for the thread. That has to happen while the
    // queue and hab still exist, and before the FleetWindow with its lock and buffers is freed on
    // return.
    WinDestroyWindow(fleet->hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(fleet->hab);
    return 0;
}

// SPDX-License-Identifier: MIT
#include "app/frame_controls.h"
#include "app/monitor.h"

#include "draw/plot_layout.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "settings/options.h"
#include "shell/message.h"
#include "shell/window_state.h"

namespace {

// The controls whose presence changes when all four come and go, and when only min/max does.
constexpr USHORT ALL_CONTROLS_MASK =
    USHORT(FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_MINBUTTON | FCF_MAXBUTTON);
constexpr USHORT MINMAX_MASK = USHORT(FCF_MINBUTTON | FCF_MAXBUTTON);

// Move by all four edges together.
constexpr USHORT TF_MOVE = 0x000F;

// A minimize brings a move and a size notification, and so does the restore that follows.
constexpr USHORT MINIMIZE_NOTIFICATIONS = 4;

constexpr const char* TOGGLE_HINT = "Double Click on left Mouse Button\nor alt+f toggles frame";

USHORT& Flags(Monitor& monitor) {
    auto& settings = monitor.settings;
    return settings.options.displayFlags;
}

void UpdateFrame(Monitor& monitor, USHORT mask) {
    auto& window = monitor.window;
    WinSendMsg(window.hwndFrame, WM_UPDATEFRAME, MPFROMSHORT(mask), 0);
}

void ToggleFrameControls(Monitor& monitor) {
    if (Flags(monitor) & DF_HIDE_FRAME) {
        ShowFrameControls(monitor);
    } else {
        HideFrameControls(monitor);
    }
}

// Shared by move and size notifications: both use up the same skip count.
void TrackWindowPos(Monitor& monitor) {
    auto& settings = monitor.settings;
    auto& window = monitor.window;
    auto& frameControls = monitor.frameControls;
    if (frameControls.MoveSizeSkipCount != 0) {
        frameControls.MoveSizeSkipCount--;
        return;
    }
    if (Flags(monitor) & DF_MINIMIZED) {
        return;
    }
    SWP& stored = settings.options.windowPos;
    const SHORT x = stored.x;
    const SHORT y = stored.y;
    WinQueryWindowPos(window.hwndFrame, &stored);
    // Where the window system places the window itself, the place it tells is not the window's:
    // the stored one is kept for a session where the program places its window again.
    if (WinQuerySysValue(HWND_DESKTOP, SV_CANPLACEWINDOWS) == 0) {
        stored.x = x;
        stored.y = y;
    }
}

}  // namespace

void ResetFrameControlsState(FrameControlsState& frameControls) {
    frameControls = FrameControlsState{};
}

void HideFrameControls(Monitor& monitor) {
    auto& window = monitor.window;
    auto& frameControls = monitor.frameControls;
    // The handles are taken while the controls are still children of the frame; once detached
    // they can no longer be found there.
    if (frameControls.hwndTitleBar == 0) {
        frameControls.hwndTitleBar = WinWindowFromID(window.hwndFrame, FID_TITLEBAR);
        frameControls.hwndSysMenu = WinWindowFromID(window.hwndFrame, FID_SYSMENU);
        frameControls.hwndMinMax = WinWindowFromID(window.hwndFrame, FID_MINMAX);
        window.hwndMenu = WinWindowFromID(window.hwndFrame, FID_MENU);
    }
    WinSetParent(frameControls.hwndTitleBar, HWND_OBJECT, FALSE);
    WinSetParent(frameControls.hwndSysMenu, HWND_OBJECT, FALSE);
    WinSetParent(frameControls.hwndMinMax, HWND_OBJECT, FALSE);
    WinSetParent(window.hwndMenu, HWND_OBJECT, FALSE);
    UpdateFrame(monitor, ALL_CONTROLS_MASK);
    Flags(monitor) |= DF_HIDE_FRAME;
}

void ShowFrameControls(Monitor& monitor) {
    auto& window = monitor.window;
    auto& frameControls = monitor.frameControls;
    WinSetParent(frameControls.hwndTitleBar, window.hwndFrame, FALSE);
    WinSetParent(frameControls.hwndSysMenu, window.hwndFrame, FALSE);
    WinSetParent(frameControls.hwndMinMax, window.hwndFrame, FALSE);
    WinSetParent(window.hwndMenu, window.hwndFrame, FALSE);
    UpdateFrame(monitor, ALL_CONTROLS_MASK);
    WinSetWindowText(window.hwndFrame, window.TitleText);
    WinInvalidateRect(window.hwndFrame, nullptr, TRUE);
    Flags(monitor) &= USHORT(~DF_HIDE_FRAME);
}

void FrameSysCommand(Monitor& monitor, USHORT command) {
    auto& window = monitor.window;
    auto& frameControls = monitor.frameControls;
    // The frame carries out the command with its min/max control in place.
    if (Flags(monitor) & DF_HIDE_FRAME) {
        WinSetParent(frameControls.hwndMinMax, window.hwndFrame, FALSE);
        UpdateFrame(monitor, MINMAX_MASK);
    }
    WinSendMsg(window.hwndFrame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(0, 2));
    // Read again: WM_MINMAXFRAME has run meanwhile. A minimized frame keeps all its controls.
    if ((Flags(monitor) & DF_HIDE_FRAME) && command != SC_MINIMIZE) {
        WinSetParent(frameControls.hwndMinMax, HWND_OBJECT, FALSE);
        UpdateFrame(monitor, MINMAX_MASK);
    }
}

void FrameCommand(Monitor& monitor, USHORT id, USHORT source) {
    auto& exchange = monitor.sampler.exchange;
    auto& window = monitor.window;
    switch (id) {
        case IDM_TOGGLE_FRAME:
            ToggleFrameControls(monitor);
            if (source == CMDSRC_MENU) {
                ShowMessage(window, exchange, TOGGLE_HINT);
            }
            break;
        case IDM_MINIMIZE:
            // Off the screen while the controls are put back for the minimized frame.
            WinShowWindow(window.hwndFrame, FALSE);
            FrameSysCommand(monitor, SC_MINIMIZE);
            WinShowWindow(window.hwndFrame, TRUE);
            break;
        case IDM_MAXIMIZE:
            FrameSysCommand(monitor, SC_MAXIMIZE);
            break;
        case IDM_RESTORE:
            FrameSysCommand(monitor, SC_RESTORE);
            break;
        default:
            break;
    }
}

MRESULT FrameMinMax(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto& frameControls = monitor.frameControls;
    const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1));
    const USHORT fs = swp != nullptr ? swp->fs : 0;
    if (fs & SWP_MINIMIZE) {
        frameControls.MoveSizeSkipCount = MINIMIZE_NOTIFICATIONS;
        Flags(monitor) |= DF_MINIMIZED;
        // The minimized frame shows all its controls while the setting still says hidden.
        if (Flags(monitor) & DF_HIDE_FRAME) {
            ShowFrameControls(monitor);
            Flags(monitor) |= DF_HIDE_FRAME;
        }
    } else if (fs & (SWP_MAXIMIZE | SWP_RESTORE)) {
        if (Flags(monitor) & DF_HIDE_FRAME) {
            HideFrameControls(monitor);
        }
        Flags(monitor) &= USHORT(~DF_MINIMIZED);
    }
    return WinDefWindowProc(hwnd, WM_MINMAXFRAME, mp1, mp2);
}

MRESULT FrameMove(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    TrackWindowPos(monitor);
    return WinDefWindowProc(hwnd, WM_MOVE, mp1, mp2);
}

MRESULT FrameSize(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    monitor.layout.clientRect.xRight = LONG(SHORT1FROMMP(mp2));
    monitor.layout.clientRect.yTop = LONG(SHORT2FROMMP(mp2));
    TrackWindowPos(monitor);
    LayOutMonitorPlot(monitor);
    return WinDefWindowProc(hwnd, WM_SIZE, mp1, mp2);
}

MRESULT FrameButton1Down(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    auto& window = monitor.window;
    if (Flags(monitor) & DF_MINIMIZED) {
        return WinDefWindowProc(hwnd, WM_BUTTON1DOWN, mp1, mp2);
    }
    return WinSendMsg(window.hwndFrame, WM_TRACKFRAME,
                      MPFROM2SHORT(USHORT(SHORT1FROMMP(mp2) | TF_MOVE), 0), 0);
}

MRESULT FrameButton1DblClk(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    ToggleFrameControls(monitor);
    return WinDefWindowProc(hwnd, WM_BUTTON1DBLCLK, mp1, mp2);
}

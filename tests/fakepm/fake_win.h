// SPDX-License-Identifier: MIT
// Fake window manager: one standard frame with its client, four frame controls and the menu
// tree built from the program's resources, and frames created while it stands, each a frame and
// its client alone; message boxes answered at once and recorded, event
// semaphores associated with windows and delivered when the test lets the loop pass, the help
// window, a posted-message queue, pointers, focus and invalidations recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/frame_model.h"
#include "platform/pmtypes.h"
#include "platform/pmwin.h"

struct FakeMessageBox {
    HWND parent;
    HWND owner;
    std::string text;
    std::string caption;
    USHORT windowId;
    USHORT style;
    bool updateWakeRunning;  // whether an event semaphore was associated with the client meanwhile
    bool standing;           // a non-modal box the test has not closed yet
};

struct FakeMenuItem {
    USHORT id;
    std::string text;
    USHORT style;
    USHORT attribute;
    bool selected;
    std::vector<FakeMenuItem> submenu;
};

struct FakeWindow {
    HWND parent;
    USHORT id;
    PFNWP proc;
    ULONG classStyle;
    std::string text;
    bool visible;
};

// Fixed handles of the one standard frame and its children.
inline constexpr HWND FAKE_HWND_FRAME = 0x4000;
inline constexpr HWND FAKE_HWND_CLIENT = 0x4001;
inline constexpr HWND FAKE_HWND_TITLEBAR = 0x4002;
inline constexpr HWND FAKE_HWND_SYSMENU = 0x4003;
inline constexpr HWND FAKE_HWND_MINMAX = 0x4004;
inline constexpr HWND FAKE_HWND_MENU = 0x4005;
// Frames created while the first stands: the nth (from 0) at this handle plus 0x10 times n, its
// client at the one after it.
inline constexpr HWND FAKE_HWND_OTHER_FRAME_FIRST = 0x5000;
inline constexpr HAB FAKE_HAB = 0x10;
inline constexpr HMQ FAKE_HMQ = 0x20;
// Handles of fake dialogs start here; calls on them go to the fake dialogs.
inline constexpr HWND FAKE_DIALOG_HWND_FIRST = 0x7000;

// Frame geometry: a sizing border all round; the title bar and the menu each take a row while
// attached, so the client grows when they are detached. The one screen leaves all of itself to
// windows, and a maximized frame fills it; a minimized one keeps its place and its client's size.
inline constexpr SHORT FAKE_BORDER = 4;
inline constexpr SHORT FAKE_TITLEBAR_CY = 20;
inline constexpr SHORT FAKE_MENU_CY = 20;
inline constexpr FrameRect FAKE_SCREEN = {0, 0, 1024, 768};
// A panel 40 rows high along the screen's bottom edge, where a test puts one.
inline constexpr FrameRect FAKE_ABOVE_PANEL = {0, 40, 1024, 728};

inline constexpr HPOINTER FAKE_SYS_POINTER_BASE = 0x100;

struct FakeReadout {
    bool shown;
    HWND hwnd;
    SHORT x;
    SHORT y;
    std::string text;
    int shows;  // calls that showed or moved it
};

// The help window: one at a time, as in the real layer.
struct FakeHelpWindow {
    bool open;
    HWND owner;
    std::string title;
    std::string text;
    int opened;  // windows opened; a call that finds one open raises it instead
    int raised;  // calls that raised the one open
};

struct FakeWinState {
    std::vector<FakeMessageBox> messageBoxes;
    // What SetWindowUserPointer kept, by window.
    std::map<HWND, void*> userPointers;
    FakeReadout readout{};
    FakeHelpWindow help{};
    // Runs while a box is open, before it is answered.
    std::function<void(const FakeMessageBox&)> onMessageBox;
    // Event semaphores associated with windows: the window and the message of each.
    std::map<HEV, std::pair<HWND, USHORT>> associations;
    int invalidations = 0;
    HPOINTER shownPointer = 0;

    // Start-up of the window system: the toolkit's arguments it was given, the program's name
    // first.
    std::vector<std::string> toolkitArguments;
    bool initializeFails = false;
    std::map<std::string, std::pair<PFNWP, ULONG>> classes;

    // Windows by handle; the frame's rules in its model beside them.
    std::map<HWND, FakeWindow> windows;
    bool frameExists = false;
    bool frameDestroyed = false;
    // The frames created while the first stood, and their clients, that stand.
    std::map<HWND, HWND> otherFrames;
    int otherFramesCreated = 0;
    FrameModel frame{};
    // WinQuerySysValue(SV_CANPLACEWINDOWS): false stands for a Wayland session.
    bool canPlaceWindows = true;
    // What the one screen leaves to windows: all of it unless a test puts panels on it.
    FrameRect workArea = FAKE_SCREEN;
    // Where the shell puts a new frame before the program places it.
    FrameRect shellPosition{};
    // The frame's outer rectangle when it is not maximized.
    FrameRect normalRect{};
    // Other windows cover the program's: WinIsWindowShowing answers FALSE, as it does while the
    // frame is minimized, whatever handle it is asked about, since the fake shows one window.
    bool covered = false;
    std::vector<USHORT> updateFrameMasks;
    HWND focus = 0;

    std::vector<FakeMenuItem> menu;

    // WM_TRACKFRAME: counted; the hook stands for the user's drag.
    int trackFrames = 0;
    std::function<void()> onTrackFrame;

    std::deque<QMSG> queue;
    bool quitPosted = false;
    // Runs when the message loop finds the queue empty; an empty queue afterwards ends the loop.
    std::function<void()> onIdle;

    // What WinSetAccessibleText was told last.
    std::string accessibleName;
    PFNDESCRIBE describe = nullptr;

    SWCNTRL switchEntry{};
    int switchEntries = 0;
};

extern FakeWinState fakeWin;

// Whether an event semaphore is associated with the window.
bool FakeWakeAssociated(HWND hwnd);
// One pass of the event loop over the semaphores: each associated one that is posted is reset
// and its message sent to its window. Answers how many were delivered.
int FakeDeliverEventSems();
void ResetFakeWin();

// The user closes non-modal box number index of messageBoxes: its owner gets WM_MSGBOXDISMISS.
void FakeDismissMessageBox(size_t index);
// How many non-modal boxes stand.
int FakeStandingMessageBoxes();

// The user closes the help window.
void FakeCloseHelpWindow();

// Posts a message for the message loop.
void FakePostMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);
// The client size the frame has now, as WM_SIZE reports it.
std::pair<SHORT, SHORT> FakeClientSize();
// Whether the control is a child of the frame.
bool FakeAttached(HWND control);

// Menu items searched through all submenus; nullptr when absent.
const FakeMenuItem* FakeMenuFind(USHORT id);
bool FakeMenuChecked(USHORT id);
// Ids of every checked item, in menu order.
std::vector<USHORT> FakeMenuCheckedItems();

// SPDX-License-Identifier: MIT
// Window-manager operations of the platform layer: queue, windows, messages, menus, event
// semaphores, dialogs, message boxes, pointers, and the window side of drawing.
#pragma once

#include "platform/pmtypes.h"

// The command line's options meant for the window system's toolkit (-platform NAME,
// -display NAME, ...), after the program's name; kept for WinInitialize, which hands them on.
// The strings must live as long as the program.
void WinSetToolkitArguments(int argc, char** argv);
HAB WinInitialize(USHORT options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, SHORT queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);

BOOL WinRegisterClass(HAB hab, const char* className, PFNWP windowProc, ULONG classStyle,
                      USHORT windowDataBytes);
// Builds the frame with menu and accelerators from resource resourceId, gives the client
// clientUserPointer as its user pointer, sends WM_CREATE to the client before it returns, then
// fills *clientOut.
HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, HMODULE module, USHORT resourceId,
                        HWND* clientOut, void* clientUserPointer = nullptr);
// A pointer the program keeps with one window (a client, a dialog), so that the procedure called
// for the window finds the state it belongs to; nullptr until set, and for a handle that names
// no window. The layer never follows it.
BOOL SetWindowUserPointer(HWND hwnd, void* pointer);
void* WindowUserPointer(HWND hwnd);
BOOL WinDestroyWindow(HWND hwnd);

// Runs event processing; returns FALSE once WM_QUIT has been posted.
BOOL WinGetMsg(HAB hab, QMSG* msg, HWND filter, USHORT first, USHORT last);
MRESULT WinDispatchMsg(HAB hab, const QMSG* msg);
MRESULT WinDefWindowProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

HWND WinQueryWindow(HWND hwnd, SHORT relation, BOOL lock);
HWND WinWindowFromID(HWND parent, USHORT id);
BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL redraw);
BOOL WinSetWindowText(HWND hwnd, const char* text);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy, USHORT fs);
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinShowWindow(HWND hwnd, BOOL show);
// Whether any of the window can be seen now: FALSE while it or its frame is hidden or minimized,
// or the window system reports it not exposed, and for a handle that names no window.
BOOL WinIsWindowShowing(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
// The part of the primary screen that the desktop leaves to windows, without its panels, in
// screen coordinates (origin at the lower-left corner; xRight and yTop excluded). Where the
// window system tells no usable size, the whole virtual desktop, or failing that 1024 x 768.
BOOL WinQueryDesktopWorkArea(HWND desktop, RECTL* area);

// System values: SV_CANPLACEWINDOWS is 1 where the program can place its windows on the
// screen, 0 where the window system places them itself and tells no real place (Wayland).
inline constexpr SHORT SV_CANPLACEWINDOWS = 200;
// The width and height of the screen the window system places windows on, in pixels.
inline constexpr SHORT SV_CXSCREEN = 20;
inline constexpr SHORT SV_CYSCREEN = 21;
LONG WinQuerySysValue(HWND desktop, SHORT index);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);

// While hev is associated with hwnd, its posts reach the window as msg from the message loop:
// one message for all the posts since the semaphore was last reset, which the layer resets
// before it delivers, mp1 carrying their count. Posts made while no association stands wait for
// the next one. msg 0 ends the association.
BOOL WinAssociateEventSem(HWND hwnd, HEV hev, USHORT msg);

// Modal: returns when the user has closed the box. With MB_NONMODAL it returns 0 at once, the
// box stands beside the owner's window, and closing it sends WM_MSGBOXDISMISS to the owner.
USHORT WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                     USHORT windowId, USHORT style);

// The readout: a small window of text beside the pointer at (x, y) of hwnd (client pixels,
// origin at the lower-left corner), kept on the screen. It takes no focus and no input; a new
// call moves it and replaces its text.
BOOL WinShowReadout(HWND hwnd, SHORT x, SHORT y, const char* text);
BOOL WinHideReadout(HWND hwnd);

HPOINTER WinQuerySysPointer(HWND desktop, SHORT pointerId, BOOL copy);
BOOL WinSetPointer(HWND desktop, HPOINTER pointer);

USHORT WinDlgBox(HWND parent, HWND owner, PFNWP dialogProc, HMODULE module, USHORT dialogId,
                 void* createParams);
BOOL WinDismissDlg(HWND hwndDlg, USHORT result);
// Enter (WM_CHAR) presses the default button; a WM_COMMAND closes the dialog with its id.
MRESULT WinDefDlgProc(HWND hwndDlg, USHORT msg, MPARAM mp1, MPARAM mp2);
BOOL WinSetDlgItemText(HWND hwndDlg, USHORT itemId, const char* text);
// Copies at most bufferSize - 1 characters and a terminating zero; returns the count copied.
USHORT WinQueryDlgItemText(HWND hwndDlg, USHORT itemId, SHORT bufferSize, char* buffer);

// Window side of drawing: the client's device context, its screen presentation space, fills.
HDC WinOpenWindowDC(HWND hwnd);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color);

// What assistive technology is told of a window: its name, and a function that writes its
// description (nullptr: none), which the layer calls only when assistive technology asks.
using PFNDESCRIBE = void (*)(HWND hwnd, char* text, ULONG size);
BOOL WinSetAccessibleText(HWND hwnd, const char* name, PFNDESCRIBE describe);
// The window's description has changed: assistive technology that listens is told, and asks
// for it again; while none listens this costs nothing.
BOOL WinAccessibleChanged(HWND hwnd);

// Task list: on Linux it gives the frame its title and icon.
ULONG WinAddSwitchEntry(const SWCNTRL* entry);

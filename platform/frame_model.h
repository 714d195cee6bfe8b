// SPDX-License-Identifier: MIT
// The standard frame's rules, shared by both window layers: what its client last heard of its
// size and place, its state with the place a restore returns to, the bounds it is kept within,
// and what WinQueryWindowPos answers. Each layer keeps one FrameModel per frame and provides the
// Layer* calls below.
#pragma once

#include <vector>

#include "platform/frame_bounds.h"
#include "platform/pmtypes.h"

// The frame as the window system has it now.
struct FrameShape {
    FrameRect outer;  // decorations included
    SIZEL client;
    SIZEL decorations;  // how much wider and taller the outer rectangle is than the client
    bool normal;        // shown neither minimized nor maximized
};

struct FrameModel {
    HWND frame;  // 0: no frame
    HWND client;
    bool moveNotify;  // the client's class asks for WM_MOVE

    // Until its first placement or showing the frame has no size of its own, so nothing is told
    // before then; then the last client size and frame position told to the client.
    bool placed;
    bool sizeReported;
    SIZEL reportedSize;
    bool posReported;
    POINTL reportedPos;
    FrameRect reportedOuter;  // the outer rectangle when the client last heard of either

    // Above 0 while a layer call changes the frame: the outcome is told once at its end.
    int changing;

    // The state last announced with WM_MINMAXFRAME; a minimized frame that was maximized
    // returns to maximized.
    bool minimized;
    bool maximized;
    // Where the frame stands when neither minimized nor maximized. A placement while maximized
    // goes here alone, and the next return to the normal state takes it.
    FrameRect restoreRect;
    bool restorePending;
    // While the frame is put back within its bounds: what that brings is told, not bounded again.
    bool fitting;
};

// Provided by the window layer that keeps the model.
FrameShape LayerMeasureFrame(HWND frame);
// Puts the frame's outer rectangle there; the model reports what changed.
void LayerPlaceFrame(HWND frame, const FrameRect& outer);
// Has the window system take the state a system command asked for.
void LayerTakeFrameState(HWND frame, bool minimized, bool maximized);
// The rectangle a maximized frame fills.
FrameRect LayerWorkArea();
// The area each screen leaves to windows, and each of those screens whole, panels included, in
// the same order.
std::vector<FrameRect> LayerScreenAreas();
std::vector<FrameRect> LayerScreens();
// The client is about to hear of its new size: its drawing surface takes that size first.
void LayerClientResizing(HWND client, SIZEL size);
// Shows or hides the frame.
void LayerShowFrame(HWND frame, bool show);
// Puts the frame above the other windows.
void LayerRaiseFrame(HWND frame);

// A fresh model for a frame and its client; nothing placed, nothing told.
FrameModel NewFrameModel(HWND frame, HWND client, bool moveNotify);

// Raises WM_SIZE and then WM_MOVE for what changed since they were last told, and a move for an
// outer rectangle that changed alone (the window system may tell its decorations late); nothing
// while a change is under way or before the first placement. A normal frame that the window
// system made larger than its screen or smaller than the smallest frame is first put back
// within its bounds (FrameFit), so that the client never hears of that size nor draws at it.
void FrameReport(FrameModel& model);

// One change of the frame by a layer call: what it changes is told once, when the outermost
// change ends. A handler that destroys the frame meanwhile leaves nothing to tell.
class FrameChange {
  public:
    explicit FrameChange(FrameModel& model);
    ~FrameChange();
    FrameChange(const FrameChange&) = delete;
    FrameChange& operator=(const FrameChange&) = delete;

  private:
    FrameModel& model;
    HWND frame;
};

// Places the frame within its bounds (FrameFit): at once while it is normal or minimized, as its
// restore place while it is maximized, so that the window system goes on showing it maximized.
void FramePlace(FrameModel& model, const FrameRect& outer);
// WinSetWindowPos on the frame. A size change alone keeps the lower-left corner where it is,
// as far as the bounds allow. The first placement or showing makes the frame's
// notifications due; the state flags then act as the system commands.
void FrameSetWindowPos(FrameModel& model, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy,
                       USHORT fs);
// WinShowWindow on the frame.
void FrameShow(FrameModel& model, bool show);

// SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE: announced to the client with WM_MINMAXFRAME and the
// rectangle the frame is about to take, then taken, then told. A command for the state the
// frame is in does nothing. A minimize and the return from it always bring one size and one move
// notification, as the client's bookkeeping expects, whether or not anything moved.
void FrameSysCommand(FrameModel& model, USHORT command);
// The window system changed the state itself: announced after the fact, then told the same way.
void FrameStateChanged(FrameModel& model, bool minimized, bool maximized);

// What WinQueryWindowPos answers: the frame's outer rectangle where it stands (a minimized frame
// keeps its place), fs SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW, and SWP_MAXIMIZE while
// maximized, so that placing the frame from the record puts it back in its state.
SWP FrameQueryPos(const FrameModel& model);

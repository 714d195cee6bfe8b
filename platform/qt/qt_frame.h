// SPDX-License-Identifier: MIT
// The standard frame window as the rest of the Qt window layer sees it: its procedure and a few
// questions about it. Its state is private to the frame's own files.
#pragma once

#include <vector>

#include "platform/pmtypes.h"

class QMenuBar;
class QRect;
class QWidget;

// The frame procedure: what WinSendMsg and WinDefWindowProc do for a frame handle.
MRESULT QtFrameProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

// Of the frame that a frame, client or frame control belongs to (0 or nullptr for anything
// else): its client, its frame control with that FID_ (attached or not), its menu bar and its
// top-level widget.
HWND QtFrameClient(HWND hwnd);
HWND QtFrameControl(HWND hwnd, USHORT id);
QMenuBar* QtFrameMenuBar(HWND hwnd);
QWidget* QtFrameWidget(HWND hwnd);
// The outer rectangle, decorations included, in Qt's screen coordinates, of a frame's top-level
// widget as the frame knows it; of any other window as Qt does.
QRect QtOuterRectOf(const QWidget* topLevel);
// Every frame's client widget.
std::vector<QWidget*> QtClientWidgets();

// Every frame gets WM_CLOSE, as from its close button.
void QtCloseFrames();
// WinShowWindow of a frame.
void QtShowFrame(HWND frame, bool show);
// After an invalidation or a new size, until the client has validated a WM_PAINT: the client
// waits for the WM_PAINT that draws it whole.
bool QtClientInvalid(const QWidget* client);
// The client has drawn what it owed: the default processing of WM_PAINT.
void QtValidateClient(HWND client);
// Whether the window system's own reports of the frame's state are still held against the
// state the layer set.
bool QtFrameSettling(HWND frame);

// Destroys every frame without telling anyone; part of the layer's reset.
void ResetQtFrames();

// SPDX-License-Identifier: MIT
// The few window-manager calls the graphics tests need, standing in for the window layer: one
// client window whose widget the test chooses, whether it can be seen, and a count of its
// invalidations; desktop notifications, which the drawing never sends, dropped.
#pragma once

#include "platform/pmtypes.h"

class QWidget;

inline constexpr HWND STUB_CLIENT = 7;

// No client widget, no invalidations, the client seen.
void ResetWindowStub();
// STUB_CLIENT stands for widget from now on.
void SetStubClient(QWidget* widget);
int StubInvalidations();
// The client has been painted whole after the invalidations so far; until then
// StubWholePictureHeld answers false for it, as the window layer does for an invalid client.
void StubPaintedWhole();
bool StubWholePictureHeld(const QWidget* client);
// What WinIsWindowShowing answers for the client.
void SetStubShowing(bool showing);

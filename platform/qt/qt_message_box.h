// SPDX-License-Identifier: MIT
// The message boxes beyond the layer's call: the boxes, modal or not, that stand beside their
// owner's window and follow it.
#pragma once

class QWidget;

// A window manager maps a window shown again above the boxes that stand beside it; they are
// put back on top of their owner's window.
void QtRaiseStandingBoxes(const QWidget* owner);
// The owner's window has moved or changed its size: its boxes go beside it again.
void QtKeepBoxesBeside(const QWidget* owner);

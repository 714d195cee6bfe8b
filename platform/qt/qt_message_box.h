// The message boxes beyond the layer's call: the non-modal ones that stand.
#pragma once

class QWidget;

// A window manager maps a window shown again above the boxes that stand beside it; they are
// put back on top of their owner's window.
void QtRaiseStandingBoxes(const QWidget* owner);

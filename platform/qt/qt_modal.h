// SPDX-License-Identifier: MIT
// The modal loops of the layer's message boxes and dialogs, kept so that the end of the program
// never waits on one: an end signal ends every loop that runs, and none starts after it.
#pragma once

class QDialog;

// Shows the dialog application-modal and runs its own event loop until the dialog finishes or
// the loops are ended; at once, without showing it, once they have been ended.
void QtRunModal(QDialog& dialog);
// Ends every modal loop that runs now, and every one started from now on.
void QtEndModalLoops();
// Whether the window system can show a window now: false while the screen tells no usable size
// (an X server without an active mode gives Qt a screen of 0 x 0), where a box would never
// appear and its loop would wait for an answer no one can give.
bool QtCanShowWindows();
// Loops run again; part of the layer's reset for tests.
void ResetQtModal();

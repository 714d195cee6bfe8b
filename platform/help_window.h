// SPDX-License-Identifier: MIT
// The help window of the platform layer: the program's own help text, in a window of its own
// beside the owner's frame, read while the monitor goes on measuring and drawing.
#pragma once

#include "platform/pmtypes.h"

// Shows text under the caption title in a window that scrolls, not modal, beside the owner's
// frame; Escape or its Close button closes it. There is one at a time for an owner: while one is
// open, a new call gives it the title and text and raises it instead of opening a second. text
// is Markdown: headings, paragraphs, lists, tables and code spans. FALSE where no window can be
// made (no window system).
BOOL OpenHelpWindow(HWND owner, const char* title, const char* text);

// What the window layer knows of a client's picture: whether it waits for the WM_PAINT that
// draws it whole (WinIsWindowShowing, whether it can be seen at all, is in pmwin.h).
#pragma once

class QWidget;

// After an invalidation or a new size, until the client has validated a WM_PAINT.
bool QtClientInvalid(const QWidget* client);

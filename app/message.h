// The one message box through which every message reaches the user; the update timer does not
// tick while it is open.
#pragma once

inline constexpr const char* MESSAGE_CAPTION = "List Message Box";

void ShowMessage(const char* text);

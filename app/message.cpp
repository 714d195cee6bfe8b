#include "app/message.h"

#include "app/window_state.h"
#include "platform/pmwin.h"

void ShowMessage(const char* text) {
    WinStopTimer(window.hab, window.hwndClient, UPDATE_TIMER_ID);
    WinMessageBox(HWND_DESKTOP, window.hwndFrame, text, MESSAGE_CAPTION, 0, 0);
    WinStartTimer(window.hab, window.hwndClient, UPDATE_TIMER_ID, UPDATE_TIMER_MS);
}

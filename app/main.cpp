#include "app/client_window.h"
#include "app/window_state.h"
#include "platform/pmwin.h"
#include "resources/ids.h"

int main() {
    window.hab = WinInitialize(0);
    // No reachable display: the window layer has already said so.
    if (window.hab == 0) {
        return 1;
    }
    const HMQ hmq = WinCreateMsgQueue(window.hab, 0);
    WinRegisterClass(window.hab, CLIENT_CLASS, CLIENTWNDPROC, CS_MOVENOTIFY, 0);
    ULONG createFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINBUTTON |
                        FCF_MAXBUTTON | FCF_SHELLPOSITION;
    // The title is set while the window is created, or when hidden controls come back.
    WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE | FS_ACCELTABLE, &createFlags, CLIENT_CLASS,
                       nullptr, 0, 0, IDR_MAIN, &window.hwndClient);
    QMSG qmsg{};
    while (WinGetMsg(window.hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(window.hab, &qmsg);
    }
    WinDestroyWindow(window.hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(window.hab);
    return 0;
}

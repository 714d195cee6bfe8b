#include "app/program_entry.h"

#include <cstring>

#include "app/client_window.h"
#include "app/command_line.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "shell/window_state.h"

void CreateMainWindow() {
    WinRegisterClass(window.hab, CLIENT_CLASS, CLIENTWNDPROC, CS_MOVENOTIFY, 0);
    ULONG createFlags = MAIN_FRAME_FLAGS;
    // The title is set while the window is created, or when hidden controls come back.
    WinCreateStdWindow(HWND_DESKTOP, MAIN_FRAME_STYLE, &createFlags, CLIENT_CLASS, nullptr, 0, 0,
                       IDR_MAIN, &window.hwndClient);
}

int ProgramEntry(int argc, char** argv) {
    // Long enough for the help text.
    char text[2048];
    const CommandLineOutcome outcome = ParseCommandLine(argc, argv, text, sizeof text);
    if (outcome != CL_RUN) {
        const bool done = outcome == CL_DONE;
        DosPutMessage(done ? STDOUT_HANDLE : STDERR_HANDLE, USHORT(std::strlen(text)), text);
        return done ? 0 : EXIT_REFUSED;
    }
    WinSetToolkitArguments(int(commandLine.toolkitArguments.size()),
                           commandLine.toolkitArguments.data());
    window.hab = WinInitialize(0);
    // No reachable display: the window layer has already said so.
    if (window.hab == 0) {
        return 1;
    }
    const HMQ hmq = WinCreateMsgQueue(window.hab, 0);
    CreateMainWindow();
    QMSG qmsg{};
    while (WinGetMsg(window.hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(window.hab, &qmsg);
    }
    WinDestroyWindow(window.hwndFrame);
    WinDestroyMsgQueue(hmq);
    WinTerminate(window.hab);
    return 0;
}

// SPDX-License-Identifier: MIT
#include "app/program_entry.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/client_window.h"
#include "app/command_line.h"
#include "app/fleet_window.h"
#include "app/monitor.h"
#include "app/monitor_windows.h"
#include "app/program_state.h"
#include "platform/counter_source.h"
#include "platform/doscalls.h"
#include "platform/fleet_samples.h"
#include "platform/pmwin.h"
#include "platform/prometheus_address.h"
#include "resources/ids.h"
#include "sampler/sampler_thread.h"
#include "series/series_catalogue.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

namespace {

// "corvane: --prometheus: " and the source's sentence.
constexpr size_t REFUSAL_SIZE = 1024;
// The 64 bytes held back leave room for the words around the reason: the longest prefix takes 23,
// then come the newline and the terminator, so a reason of 959 characters still goes out whole.
constexpr size_t SOURCE_REASON_SIZE = REFUSAL_SIZE - 64;

}  // namespace

// Each check that fails returns at once with *option naming the argument it was checking. *option
// is set on success too, so only the result tells whether a source was refused.
USHORT CheckMonitorSources(Monitor& monitor, const char** option, char* reason, ULONG size) {
    auto& watchedSource = monitor.watchedSource;
    auto& commandLine = *monitor.commandLine;
    const char* address = commandLine.node;
    *option = "--node";
    // An instance alone is watched through the server that labels it.
    if (address == nullptr && commandLine.instance != nullptr) {
        *option = "--prometheus";
        if (FormatPrometheusAddress(commandLine.prometheus, commandLine.instance,
                                    monitor.sourceAddress, reason, size) != 0) {
            return 1;
        }
        address = monitor.sourceAddress;
    }
    std::snprintf(reason, size, "%s", "");
    // With neither a node nor an instance there is nothing to open: this counts as success, with
    // an empty reason and the sampler's setup untouched.
    if (address == nullptr) {
        return 0;
    }
    CounterHandle source{};
    if (OpenCounterSource(address, MeasuredDescriptions.data(), MEASURED_COUNT, &source, reason,
                          size) != 0) {
        return 1;
    }
    CounterSourceName(source, watchedSource.name, sizeof watchedSource.name);
    ULONG pageBytes = 0;
    // Only whether the source tells a page size is kept, not the size itself; without one the
    // readout leaves out its bytes figure.
    watchedSource.noPageSize = CounterSourcePageSize(source, &pageBytes) != 0 ? 1 : 0;
    CloseCounterSource(source);
    if (commandLine.prometheus != nullptr &&
        CheckHistoryServer(commandLine.prometheus, reason, size) != 0) {
        *option = "--prometheus";
        return 1;
    }
    // Set last, so a refused source never reaches the setup. OpenMonitorWindow then compares this
    // source with those of the open monitors to find one already watching it.
    SetSamplerSource(monitor.sampler.setup, address, commandLine.instance);
    return 0;
}

namespace {

// The server's address and the selector are checked before any display is opened.
bool CheckFleet(const CommandLine& commandLine, char* line, size_t size) {
    char reason[SOURCE_REASON_SIZE];
    // option moves along with the checks: a refused server is reported under --fleet, and --match
    // is named only once the server has passed.
    const char* option = "--fleet";
    if (CheckHistoryServer(commandLine.fleet, reason, sizeof reason) == 0) {
        option = "--match";
        if (CheckFleetMatch(commandLine.match, reason, sizeof reason) == 0) {
            return true;
        }
    }
    std::snprintf(line, size, "corvane: %s: %s\n", option, reason);
    DosPutMessage(STDERR_HANDLE, USHORT(std::strlen(line)), line);
    return false;
}

}  // namespace

// The result of WinCreateStdWindow is not passed on; OpenMonitorWindow tells a failed creation by
// window.hwndFrame being 0 afterwards.
void CreateMainWindow(Monitor& monitor) {
    auto& window = monitor.window;
    WinRegisterClass(window.hab, CLIENT_CLASS, CLIENTWNDPROC, CS_MOVENOTIFY, 0);
    // The call takes the flags through a pointer to a variable, so the constant is copied into one
    // first.
    ULONG createFlags = MAIN_FRAME_FLAGS;
    // The title is set while the window is created, or when hidden controls come back.
    WinCreateStdWindow(HWND_DESKTOP, MAIN_FRAME_STYLE, &createFlags, CLIENT_CLASS, nullptr, 0, 0,
                       IDR_MAIN, &window.hwndClient, &monitor);
}

int RunProgram(CommandLine& commandLine, Monitor& monitor, int argc, char** argv) {
    // Long enough for the help text and a refused source's line.
    char text[2048];
    static_assert(sizeof text >= REFUSAL_SIZE);
    const CommandLineOutcome outcome = ParseCommandLine(commandLine, argc, argv, text, sizeof text);
    if (outcome != CL_RUN) {
        const bool done = outcome == CL_DONE;
        DosPutMessage(done ? STDOUT_HANDLE : STDERR_HANDLE, USHORT(std::strlen(text)), text);
        return done ? 0 : EXIT_REFUSED;
    }
    monitor.commandLine = &commandLine;
    // A fleet run leaves here, before the monitor's sources are checked or its window is made.
    if (commandLine.fleet != nullptr) {
        return CheckFleet(commandLine, text, sizeof text) ? RunFleet(commandLine) : EXIT_REFUSED;
    }
    WindowState& window = monitor.window;
    const char* option = "";
    char reason[SOURCE_REASON_SIZE];
    if (CheckMonitorSources(monitor, &option, reason, sizeof reason) != 0) {
        std::snprintf(text, sizeof text, "corvane: %s: %s\n", option, reason);
        DosPutMessage(STDERR_HANDLE, USHORT(std::strlen(text)), text);
        return EXIT_REFUSED;
    }
    WinSetToolkitArguments(int(commandLine.toolkitArguments.size()),
                           commandLine.toolkitArguments.data());
    window.hab = WinInitialize(0);
    // No reachable display: the window layer has already said so.
    if (window.hab == 0) {
        return 1;
    }
    const HMQ hmq = WinCreateMsgQueue(window.hab, 0);
    // The first monitor must be listed before its window exists, because CloseMonitorWindow looks
    // it up there. The list does not own it, so EndMonitorWindows destroys its window but does not
    // free it.
    StartMonitorWindows(window.hab, &monitor);
    CreateMainWindow(monitor);
    QMSG qmsg{};
    while (WinGetMsg(window.hab, &qmsg, 0, 0, 0)) {
        WinDispatchMsg(window.hab, &qmsg);
        EndClosedMonitorWindows();
    }
    // The windows go first, while the message queue and the anchor block they were created on
    // still stand.
    EndMonitorWindows();
    WinDestroyMsgQueue(hmq);
    WinTerminate(window.hab);
    return 0;
}

// commandLine is declared before the monitor and so outlives it, which matters because the monitor
// keeps a pointer to it.
int ProgramEntry(int argc, char** argv) {
    CommandLine commandLine{};
    // One watched machine, one window; large (the stored scrapes), so not on the stack.
    const std::unique_ptr<Monitor> monitor = std::make_unique<Monitor>();
    ResetMonitor(*monitor);
    return RunProgram(commandLine, *monitor, argc, argv);
}

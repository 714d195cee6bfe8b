// SPDX-License-Identifier: MIT
#include "app/monitor_windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/client_window.h"
#include "app/command_line.h"
#include "app/monitor.h"
#include "app/program_entry.h"
#include "app/program_state.h"
#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"
#include "shell/update_wake.h"

namespace {

// A monitor the process opened, with the command line it reads, which holds its own copies of
// the addresses.
struct OpenedMonitor {
    std::unique_ptr<char[]> node;
    std::unique_ptr<char[]> prometheus;
    std::unique_ptr<char[]> instance;
    CommandLine commandLine{};
    // Large (the stored scrapes): on the heap, as the first one is.
    std::unique_ptr<Monitor> monitor = std::make_unique<Monitor>();
};

struct MonitorWindow {
    Monitor* monitor;
    // Owned here for monitors the process opened; nullptr for the first, the program's.
    std::unique_ptr<OpenedMonitor> opened;
    bool closed;
};

// The process's monitors, in the order they were opened: state of the process, not of any one
// watched machine.
struct MonitorWindows {
    HAB hab = 0;
    std::vector<MonitorWindow> windows;
    bool otherWindowStands = false;
};

MonitorWindows monitorWindows;

// Plain copies: a std::string's members, instantiated here, would stand in for other code's
// and bring this file, and the window layer it calls, into programs that use none of it.
const char* Kept(const char* text, std::unique_ptr<char[]>* copy) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t size = std::strlen(text) + 1;
    *copy = std::make_unique<char[]>(size);
    std::memcpy(copy->get(), text, size);
    return copy->get();
}

// Its sampler stops and its settings are saved with the window; a Monitor the process opened
// gives back its wake semaphore too, before the record goes with it.
void EndWindowOf(MonitorWindow& window) {
    Monitor& monitor = *window.monitor;
    if (monitor.window.hwndFrame != 0) {
        WinDestroyWindow(monitor.window.hwndFrame);
        monitor.window.hwndFrame = 0;
        monitor.window.hwndClient = 0;
    }
    if (window.opened != nullptr) {
        ResetSampleExchange(monitor.sampler.exchange, monitor.sampler.storedScrapes);
    }
}

}  // namespace

void StartMonitorWindows(HAB hab, Monitor* first) {
    EndMonitorWindows();
    monitorWindows.hab = hab;
    if (first != nullptr) {
        monitorWindows.windows.push_back(MonitorWindow{first, nullptr, false});
    }
}

void SetOtherWindowStands(bool stands) {
    monitorWindows.otherWindowStands = stands;
}

bool OpenMonitorWindow(const char* node, const char* prometheus, const char* instance, char* reason,
                       ULONG size) {
    if (monitorWindows.hab == 0) {
        std::snprintf(reason, size, "%s", "No window can be opened before the program's first.");
        return false;
    }
    if (monitorWindows.windows.size() >= MAX_MONITOR_WINDOWS) {
        std::snprintf(reason, size, "At most %u monitors are open at once.",
                      unsigned(MAX_MONITOR_WINDOWS));
        return false;
    }
    if (node == nullptr && (prometheus == nullptr || instance == nullptr)) {
        std::snprintf(reason, size, "%s",
                      "A monitor window watches a node, or an instance through its Prometheus "
                      "server.");
        return false;
    }
    auto opened = std::make_unique<OpenedMonitor>();
    CommandLine& commandLine = opened->commandLine;
    commandLine.node = Kept(node, &opened->node);
    commandLine.prometheus = Kept(prometheus, &opened->prometheus);
    commandLine.instance = Kept(instance, &opened->instance);
    Monitor& monitor = *opened->monitor;
    ResetMonitor(monitor);
    monitor.commandLine = &commandLine;
    const char* option = "";
    if (CheckMonitorSources(monitor, &option, reason, size) != 0) {
        return false;
    }
    // A second double-click on a node brings its monitor forward rather than a twin of it.
    for (const MonitorWindow& window : monitorWindows.windows) {
        const char* watched = window.monitor->sampler.setup.source;
        if (!window.closed && watched != nullptr && window.monitor->window.hwndFrame != 0 &&
            std::strcmp(watched, monitor.sampler.setup.source) == 0) {
            WinShowWindow(window.monitor->window.hwndFrame, TRUE);
            WinSetFocus(HWND_DESKTOP, window.monitor->window.hwndFrame);
            return true;
        }
    }
    monitor.window.hab = monitorWindows.hab;
    monitor.clientWindow.cascadeSteps = LONG(MonitorWindowsOpen());
    monitorWindows.windows.push_back(MonitorWindow{&monitor, std::move(opened), false});
    CreateMainWindow(monitor);
    if (monitor.window.hwndFrame == 0) {
        monitorWindows.windows.pop_back();
        std::snprintf(reason, size, "%s", "The monitor's window cannot be created.");
        return false;
    }
    std::snprintf(reason, size, "%s", "");
    return true;
}

ULONG MonitorWindowsOpen() {
    return ULONG(std::count_if(monitorWindows.windows.begin(), monitorWindows.windows.end(),
                               [](const MonitorWindow& window) {
                                   return !window.closed && window.monitor->window.hwndFrame != 0;
                               }));
}

MRESULT CloseMonitorWindow(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const auto found = std::find_if(
        monitorWindows.windows.begin(), monitorWindows.windows.end(),
        [&monitor](const MonitorWindow& window) { return window.monitor == &monitor; });
    if (found == monitorWindows.windows.end() ||
        (MonitorWindowsOpen() <= 1 && !monitorWindows.otherWindowStands)) {
        return WinDefWindowProc(hwnd, WM_CLOSE, mp1, mp2);
    }
    // The window may be inside its own menu's or frame's event: it is ended from the loop, and
    // until then hears nothing more from its sampler, so no box of its comes up meanwhile.
    found->closed = true;
    StopUpdateWake(monitor.window, monitor.sampler.exchange);
    WinShowWindow(monitor.window.hwndFrame, FALSE);
    return 0;
}

void EndClosedMonitorWindows() {
    auto& windows = monitorWindows.windows;
    for (MonitorWindow& window : windows) {
        if (window.closed) {
            EndWindowOf(window);
        }
    }
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](const MonitorWindow& window) { return window.closed; }),
                  windows.end());
}

void EndMonitorWindows() {
    for (MonitorWindow& window : monitorWindows.windows) {
        EndWindowOf(window);
    }
    monitorWindows = MonitorWindows{};
}

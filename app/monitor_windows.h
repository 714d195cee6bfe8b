// SPDX-License-Identifier: MIT
// The monitor windows of one process: the first, which the command line opens, and every one
// opened later for another source, each with a Monitor, a sampler thread and a window of its
// own. Closing one ends that monitor alone; closing the last ends the message loop.
#pragma once

#include "platform/pmtypes.h"

struct Monitor;

// The process's monitors at most, the first included.
inline constexpr ULONG MAX_MONITOR_WINDOWS = 32;

// The process's windows are created on hab from now on; first is the monitor whose window the
// program is about to create, nullptr where the program opens with another window. Forgets any
// monitors of an earlier run in the process.
void StartMonitorWindows(HAB hab, Monitor* first);
// While set, a window that is no monitor's stands (the program's other window): the last
// monitor's close then ends that monitor alone, as any other's, and the loop goes on.
void SetOtherWindowStands(bool stands);
// Opens one more monitor window in the running process, for the sources given as the command
// line gives them: node a node exporter's URL, or nullptr with instance the label of the
// instance watched through the Prometheus server at prometheus; prometheus, beside a node, the
// server whose history fills the first plot (nullptr for none); instance, beside a node, its
// label there (nullptr to look for it). Its settings are the watched source's own records, its
// title names it, and it stands until it is closed; a source that a monitor already watches has
// that monitor's window brought forward instead. True once the window stands; false with
// why in reason (cut to size - 1, never quoting a URL) for a source refused, too many monitors,
// or a process whose window system is not up.
bool OpenMonitorWindow(const char* node, const char* prometheus, const char* instance, char* reason,
                       ULONG size);
// The monitors whose windows stand and are not closed.
ULONG MonitorWindowsOpen();
// The client's WM_CLOSE: a monitor that is not the last is closed, its window hidden at once
// and ended by EndClosedMonitorWindows; the last one's close ends the message loop, unless
// another window stands.
MRESULT CloseMonitorWindow(Monitor& monitor, HWND hwnd, MPARAM mp1, MPARAM mp2);
// Called by the message loop between messages, outside any window's procedure: destroys the
// closed monitors' windows (their samplers stop, their settings are saved) and frees the
// Monitors the process opened.
void EndClosedMonitorWindows();
// After the message loop: every monitor's window that still stands is destroyed, and the
// Monitors the process opened are freed.
void EndMonitorWindows();

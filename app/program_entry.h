// SPDX-License-Identifier: MIT
// The program's entry and its main window: the window system brought up, the frame created with
// the flags the program gives it, the message loop run, and everything taken down again.
#pragma once

#include "platform/pmtypes.h"

struct CommandLine;
struct Monitor;

// The frame is visible and loads its key table; it has a title bar, system menu, menu, sizing
// border, minimize and maximize buttons, and the shell chooses its first place.
inline constexpr ULONG MAIN_FRAME_STYLE = WS_VISIBLE | FS_ACCELTABLE;
inline constexpr ULONG MAIN_FRAME_FLAGS = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER |
                                          FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION;

// Checks the sources monitor.commandLine names, as the program does before any display is
// opened: a node's URL, or an instance and the server it is watched through (whose address it
// keeps in sourceAddress), by opening its source, which fetches nothing, and closing it again;
// the server whose history fills the first plot. 0 with the watched source's name and page size
// known and the sampler's source set; non-zero with the option at fault in *option and why in
// reason.
USHORT CheckMonitorSources(Monitor& monitor, const char** option, char* reason, ULONG size);
// Registers the client class and creates the main window with its menu and keys; the client's
// WM_CREATE runs inside. window.hab must be set.
void CreateMainWindow(Monitor& monitor);

// The whole run; its result is the process exit code: 0, 1 when there is no display, 2 for a
// command line the program refuses, a node's or a Prometheus server's address among it.
int ProgramEntry(int argc, char** argv);
// The same run with the process's command line record and the one monitor given, as it was put
// back to the program-start values.
int RunProgram(CommandLine& commandLine, Monitor& monitor, int argc, char** argv);

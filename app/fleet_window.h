// SPDX-License-Identifier: MIT
// The fleet window: every node a Prometheus server scrapes in one window, worst first, kept up
// by the fleet's querying thread; its keys and pointer choose a node to open.
#pragma once

#include "app/fleet_paint.h"
#include "app/fleet_thread.h"
#include "platform/pmtypes.h"

struct CommandLine;

inline constexpr const char* FLEET_CLASS = "CorvaneFleet";
inline constexpr const char* FLEET_NAME = "Nodes by memory stall, worst first";
inline constexpr SHORT FLEET_FIRST_WIDTH = 900;
inline constexpr SHORT FLEET_FIRST_HEIGHT = 600;

struct FleetWindow {
    FleetLink link;
    const CommandLine* commandLine;
    HAB hab;
    HWND hwndFrame;
    HWND hwndClient;
    TID tid;
    FONTMETRICS font;
    // The client's size as WM_SIZE tells it, and the picture laid out on it.
    SIZEL clientSize;
    FleetLayout layout;
    // The client's device context and the picture's presentation space on it, of psSize.
    HDC dc;
    HPS ps;
    SIZEL psSize;
    // The node last asked to be opened; "" for none yet.
    char requested[FLEET_INSTANCE_SIZE];
};

// Opens a node of the fleet in a monitor window of its own in this process, fed live from the
// fleet's server, its first plot filled from the server's history: a double click on its row and
// Return on the selected row call it. Where it cannot, the status line says why.
void OpenFleetNode(FleetWindow& fleet, const char* instance);
MRESULT FLEETWNDPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);
// The run of corvane --fleet URL: the window until it is closed; 1 when there is no display.
int RunFleet(CommandLine& commandLine);

// SPDX-License-Identifier: MIT
// Set-up shared by the drawing tests: the fake layer, layout, grid paths, settings, history and
// window state as start-up leaves them, a helper that lays out a client of a given size, and
// readable forms of the logged calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "platform/pmwin.h"
#include "settings/options.h"
#include "shell/window_state.h"
#include "tests/app/test_monitor.h"
#include "tests/fakepm/fake_gpi.h"
#include "tests/fakepm/fake_log.h"

inline bool operator==(const POINTL& a, const POINTL& b) {
    return a.x == b.x && a.y == b.y;
}

inline void PrintTo(const POINTL& p, std::ostream* os) {
    *os << '(' << p.x << ", " << p.y << ')';
}

inline bool operator==(const FakeCall& a, const FakeCall& b) {
    return a.op == b.op && a.args == b.args && a.text == b.text;
}

inline void PrintTo(const FakeCall& call, std::ostream* os) {
    *os << call.op;
    for (LONG a : call.args) {
        *os << ' ' << a;
    }
    if (!call.text.empty()) {
        *os << " \"" << call.text << '"';
    }
}

inline constexpr HAB TEST_HAB = 0x11;
inline constexpr HWND TEST_CLIENT = 0x51;
inline constexpr LONG BACKGROUND = CLR_WHITE;
inline constexpr LONG TITLE = CLR_BLACK;
inline constexpr LONG GRAPH0 = CLR_RED;
inline constexpr LONG GRAPH1 = CLR_GREEN;

class DrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetFake();
        ResetProgramState();
        history = GraphHistory{};

        window.hab = TEST_HAB;
        window.hwndClient = TEST_CLIENT;
        window.ClientDC = WinOpenWindowDC(TEST_CLIENT);
        std::snprintf(window.TitleText, sizeof window.TitleText, "%s Monitor",
                      "Swapping/Discarding");
        window.TitleLength = USHORT(std::strlen(window.TitleText));
        layout.plotMatrix = {MAKEFIXED_ONE, 0, 0, 0, MAKEFIXED_ONE, 0, 0, 0, 1};

        settings.options.yAxisMax = 100;
        // The scale a layout of that maximum gives; tests that lay the plot out get it anew.
        layout.axisMax = 100;
        layout.plotTop = 100;
        settings.options.displayFlags = 0;
        settings.backgroundColorValue = BACKGROUND;
        settings.titleColorValue = TITLE;
        settings.graphColorValue[0] = GRAPH0;
        settings.graphColorValue[1] = GRAPH1;
        fakeLog.Clear();
    }

    static void Layout(LONG width, LONG height, LONG charWidth = 8, LONG charHeight = 16) {
        layout.clientRect = {0, 0, width, height};
        layout.screenCharWidth = charWidth;
        layout.screenCharHeight = charHeight;
        LayoutPlot(layout, GraphPS, hGridPath, vGridPath, history, settings, window, ClipRegion);
    }

    static void SetFlag(USHORT flag, bool on) {
        USHORT& flags = settings.options.displayFlags;
        flags = on ? USHORT(flags | flag) : USHORT(flags & ~flag);
    }
};

// The logged calls of one kind.
inline std::vector<FakeCall> CallsOf(const std::string& op) {
    std::vector<FakeCall> calls;
    for (const FakeCall& c : fakeLog.calls) {
        if (c.op == op) {
            calls.push_back(c);
        }
    }
    return calls;
}

// One line per call: the op and its arguments without the leading handle, a polyline by
// its count only.
inline std::vector<std::string> Summary() {
    std::vector<std::string> lines;
    for (const FakeCall& c : fakeLog.calls) {
        std::string line = c.op;
        const bool drawing = c.op == "GpiSetCurrentPosition" || c.op == "GpiPolyLine" ||
                             c.op == "GpiBox" || c.op == "GpiCharStringAt";
        const size_t first = drawing ? 0 : 1;
        const size_t last = c.op == "GpiPolyLine" ? 1 : c.args.size();
        for (size_t i = first; i < last; ++i) {
            line += ' ' + std::to_string(c.args[i]);
        }
        lines.push_back(line);
    }
    return lines;
}

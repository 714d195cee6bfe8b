// SPDX-License-Identifier: MIT
// The one Monitor most tests work with, and its records under the names the program's code gives
// them, so that a test reads as the code it checks; ResetProgramState puts it all back.
#pragma once

#include "app/monitor.h"
#include "app/program_state.h"

inline CommandLine commandLine;
inline Monitor testMonitor;
// Tests that start from the program-start values without ResetProgramState find the line too.
inline const bool testMonitorHasCommandLine = (testMonitor.commandLine = &commandLine, true);

inline SettingsState& settings = testMonitor.settings;
inline GraphHistory& history = testMonitor.history;
inline IntervalState& interval = testMonitor.interval;
inline SamplerLink& sampler = testMonitor.sampler;
inline SampleExchange& exchange = testMonitor.sampler.exchange;
inline StoredScrapes& storedScrapes = testMonitor.sampler.storedScrapes;
inline PlotLayout& layout = testMonitor.layout;
inline HPS& GraphPS = testMonitor.GraphPS;
inline HRGN& ClipRegion = testMonitor.ClipRegion;
inline GridPath& hGridPath = testMonitor.hGridPath;
inline GridPath& vGridPath = testMonitor.vGridPath;
inline WindowState& window = testMonitor.window;
inline WatchedSource& watchedSource = testMonitor.watchedSource;
inline MessageState& messages = testMonitor.messages;
inline PointerState& pointer = testMonitor.pointer;
inline ReadoutState& readout = testMonitor.readout;
inline CommandState& commands = testMonitor.commands;
inline FrameControlsState& frameControls = testMonitor.frameControls;
inline ClientWindowState& clientWindow = testMonitor.clientWindow;
inline TimerTickState& timerTick = testMonitor.timerTick;

inline void ResetProgramState() {
    ResetMonitor(testMonitor);
    ResetCommandLine(commandLine);
    testMonitor.commandLine = &commandLine;
}

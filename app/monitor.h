// SPDX-License-Identifier: MIT
// The state of one watched machine: its settings, history, sampler link, plot, window and what
// the window shows. Each main window has one; its procedures find it from the window.
#pragma once

#include "app/client_window.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/frame_controls.h"
#include "app/readout.h"
#include "app/timer_tick.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/interval_accounting.h"
#include "platform/prometheus_address.h"
#include "sampler/sampler_thread.h"
#include "settings/options.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

struct Monitor {
    // The process's command line, which every monitor of the run reads; set before the window.
    const CommandLine* commandLine;
    // The address of an instance watched through its Prometheus server, made from the command
    // line's server and label; a node's URL is the command line's own.
    char sourceAddress[PROMETHEUS_ADDRESS_SIZE];
    SettingsState settings;
    GraphHistory history;
    IntervalState interval;
    // The source, the exchange and the stored scrapes its sampler thread alone is given.
    SamplerLink sampler;
    PlotLayout layout;
    HPS GraphPS;
    HRGN ClipRegion;
    GridPath hGridPath;
    GridPath vGridPath;
    WindowState window;
    WatchedSource watchedSource;
    MessageState messages;
    PointerState pointer;
    ReadoutState readout;
    CommandState commands;
    FrameControlsState frameControls;
    ClientWindowState clientWindow;
    TimerTickState timerTick;
};

// The monitor's plot laid out anew for its window and settings, and painted again.
inline void LayOutMonitorPlot(Monitor& monitor) {
    LayoutPlot(monitor.layout, monitor.GraphPS, monitor.hGridPath, monitor.vGridPath,
               monitor.history, monitor.settings, monitor.window, monitor.ClipRegion);
}

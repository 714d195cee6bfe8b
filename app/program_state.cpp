// SPDX-License-Identifier: MIT
#include "app/program_state.h"

#include "app/monitor.h"

// monitor.commandLine is left as it was, so the caller sets it after the reset and before
// CheckMonitorSources, which reads through it.
void ResetMonitor(Monitor& monitor) {
    ResetSettingsState(monitor.settings);
    ResetSampleExchange(monitor.sampler.exchange, monitor.sampler.storedScrapes);
    CreateHistory(monitor.history);
    ResetIntervalState(monitor.interval);
    ResetTimerTickState(monitor.timerTick);
    ResetPlotLayout(monitor.layout, monitor.GraphPS, monitor.ClipRegion);
    ResetGridPaths(monitor.hGridPath, monitor.vGridPath);
    ResetWindowState(monitor.window);
    ResetPointerState(monitor.pointer);
    ResetMessageState(monitor.messages);
    ResetReadoutState(monitor.readout);
    ResetFrameControlsState(monitor.frameControls);
    ResetCommandState(monitor.commands);
    ResetClientWindowState(monitor.clientWindow);
    ResetWatchedSource(monitor.watchedSource);
    monitor.sampler.setup = SamplerSetup{};
    // The terminator alone makes the address an empty string; the bytes after it stay until
    // FormatPrometheusAddress is next given the buffer.
    monitor.sourceAddress[0] = '\0';
}

// SPDX-License-Identifier: MIT
#include "app/program_state.h"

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
#include "sampler/sample_exchange.h"
#include "sampler/sampler_thread.h"
#include "settings/options.h"
#include "shell/message.h"
#include "shell/pointer.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

// Runs the reset of one part after another, so that nothing left by an earlier run carries into
// the next. The history is set up through CreateHistory instead of a reset function, and the
// sampler through its setters, given null and zero. Static state added elsewhere needs its own
// call here.
void ResetProgramState() {
    ResetSettingsState();
    ResetSampleExchange();
    CreateHistory();
    ResetIntervalState();
    ResetTimerTickState();
    ResetPlotLayout();
    ResetGridPaths();
    ResetWindowState();
    ResetPointerState();
    ResetMessageState();
    ResetReadoutState();
    ResetFrameControlsState();
    ResetCommandState();
    ResetClientWindowState();
    ResetCommandLine();
    ResetWatchedSource();
    SetSamplerSource(nullptr);
    SetSamplerHistory(nullptr, 0);
}

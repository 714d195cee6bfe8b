#include "app/program_state.h"

#include "app/client_window.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/frame_controls.h"
#include "app/message.h"
#include "app/pointer.h"
#include "app/readout.h"
#include "app/window_state.h"
#include "draw/grid_path.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "sampler/sample_exchange.h"
#include "settings/options.h"

void ResetProgramState() {
    ResetSettingsState();
    ResetSampleExchange();
    CreateHistory();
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
}

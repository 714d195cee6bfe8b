// SPDX-License-Identifier: MIT
// The window's update wake: the sampler's semaphore associated with the client, so that what
// the sampler posts (an interval measured, the first sample, an outage, a burst) reaches the
// client as WM_SEM1. It stops while a message box waits and while the user stops the display.
#pragma once

#include "sampler/sample_exchange.h"
#include "shell/window_state.h"

// Posts that came while the wake was stopped are delivered once it starts again.
void StartUpdateWake(const WindowState& window, SampleExchange& exchange);
void StopUpdateWake(const WindowState& window, SampleExchange& exchange);

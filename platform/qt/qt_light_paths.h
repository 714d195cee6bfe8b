// SPDX-License-Identifier: MIT
// Where Qt offers two ways of doing what the monitor does every interval, the lighter one,
// chosen before the application object exists.
#pragma once

void QtPreferLightPaths();

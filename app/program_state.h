// SPDX-License-Identifier: MIT
// All of the program's state in static storage put back as the process starts it, for tests
// that run the program's parts many times in one process.
#pragma once

void ResetProgramState();

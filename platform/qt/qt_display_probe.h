// Whether the program can reach a display, found out before Qt is started: Qt aborts when it
// cannot open its platform.
#pragma once

#include <string>

// Empty when a display is reachable or the Qt platform was chosen explicitly; otherwise why
// not, in a few words ("cannot open the display: DISPLAY is not set"). Where only the X server
// can be reached, Qt is pointed at it.
std::string QtDisplayProblem();

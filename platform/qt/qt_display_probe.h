// SPDX-License-Identifier: MIT
// Whether the program can reach a display, found out before Qt is started, and Qt's start
// itself: Qt aborts when it cannot open its platform, where one clear line is wanted.
#pragma once

#include <string>

class QApplication;

// Empty when a display is reachable or the Qt platform was chosen explicitly and is not X11;
// otherwise why not, in a few words ("cannot open the display: DISPLAY is not set"). Where only
// the X server can be reached, Qt is pointed at it.
std::string QtDisplayProblem();

// Creates the application. Where Qt still cannot open its platform, prints one line saying why
// and ends the process with exit code 1 instead of Qt's abort; Qt's messages of a start that
// succeeds are shown as they would have been.
QApplication* QtStartApplication(int& argc, char** argv);

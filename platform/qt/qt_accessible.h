// SPDX-License-Identifier: MIT
// What assistive technology is told of the layer's windows: the plot's name and description, and
// the menu items named by their text alone, the key beside it told as their shortcut.
#pragma once

class QWidget;

// The property that marks a client widget, whose name and description the program gives.
inline constexpr const char* ACCESSIBLE_CLIENT = "corvaneClient";

// Puts the layer's own accessible interfaces in place; before any of its windows is made.
void QtInstallAccessibility();

// SPDX-License-Identifier: MIT
// The action bar built from a menu template, the accelerator keys built from a key table, and
// the menu messages that find items by id through every submenu.
#pragma once

#include "platform/pmtypes.h"
#include "platform/resources.h"

class QMenuBar;
class QWidget;

// The property of each menu item that holds its text as the program wrote it, "~" and all.
inline constexpr const char* QT_MENU_TEXT = "corvaneText";
// The property of each menu item whose command has keys: their names ("F9", "Alt+Q") in the
// order of the key table.
inline constexpr const char* QT_MENU_KEYS = "corvaneKeys";

// A menu bar in the frame's top-level widget; its choices and pull-downs reach the client.
QMenuBar* QtBuildMenuBar(HWND frame, QWidget* frameWidget, const MenuTemplate& menu);
// One window shortcut per distinct key of the table, so the keys work while the bar is hidden;
// the items of the frame's menu bar, built before, are given their commands' keys to tell.
void QtBuildAccelerators(HWND frame, QWidget* frameWidget, const AccelTable& table);

// The menu window's procedure: MM_ messages.
MRESULT QtMenuProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2);

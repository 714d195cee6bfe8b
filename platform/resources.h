// SPDX-License-Identifier: MIT
// Shapes of the program's resources (menu tree, key table, dialog templates) and the lookups
// through which the layer finds them in the program.
#pragma once

#include <cstddef>

#include "platform/pmtypes.h"

// One menu item; level 1 is the action bar, deeper levels open submenus in item order.
struct MenuItemTemplate {
    uint8_t level;
    const char* text;
    USHORT id;
    USHORT style;
    USHORT attribute;
};

struct MenuTemplate {
    const MenuItemTemplate* items;
    size_t count;
};

struct AccelEntry {
    USHORT flags;
    USHORT key;
    USHORT command;
};

struct AccelTable {
    const AccelEntry* entries;
    size_t count;
};

enum class DlgItemClass { Static, EntryField, PushButton };

// Coordinates in dialog units, origin at the lower-left corner, y upwards.
struct DlgItemTemplate {
    DlgItemClass itemClass;
    const char* text;
    USHORT id;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG style;
};

struct DlgTemplate {
    USHORT id;
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
    ULONG style;
    const DlgItemTemplate* items;
    size_t count;
};

// Provided by the program's resources; nullptr for an id it does not have.
const MenuTemplate* ModuleMenu(USHORT resourceId);
const AccelTable* ModuleAccelTable(USHORT resourceId);
const DlgTemplate* ModuleDialog(USHORT dialogId);

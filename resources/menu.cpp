// SPDX-License-Identifier: MIT
#include <array>

#include "platform/resources.h"
#include "resources/ids.h"

namespace {

constexpr MenuItemTemplate Text(uint8_t level, const char* text, USHORT id) {
    return {level, text, id, MIS_TEXT, 0};
}

constexpr MenuItemTemplate Submenu(uint8_t level, const char* text, USHORT id) {
    return {level, text, id, MIS_TEXT | MIS_SUBMENU, 0};
}

// Separators share one id, so none can be addressed singly by it; MIA_DISABLED keeps them from
// being chosen.
constexpr MenuItemTemplate Separator(uint8_t level) {
    return {level, "", MID_SEPARATOR, MIS_SEPARATOR, MIA_DISABLED};
}

// In the order of the colour table, so that submenu id + index + 1 names the colour.
constexpr const char* COLOR_ITEM_TEXTS[] = {"~Yellow", "~Green", "~Red",
                                            "B~lue",   "~Black", "~White"};

// Five colour submenus at least, as the menu has always had; the window names those of the
// curves measured and removes the rest.
constexpr const char* GRAPH_MENU_TEXTS[] = {"Graph # ~1", "Graph # ~2", "Graph # ~3", "Graph # ~4",
                                            "Graph # ~5", "Graph # ~6", "Graph # ~7", "Graph # ~8"};
// The larger of the two: 3 graphs still give 5 submenus, 7 graphs give 7.
constexpr int GRAPH_COLOR_MENUS =
    GRAPH_COUNT > GRAPH_MENUS_BEFORE_TITLES ? GRAPH_COUNT : GRAPH_MENUS_BEFORE_TITLES;
static_assert(GRAPH_COLOR_MENUS <= int(std::size(GRAPH_MENU_TEXTS)), "a text for every curve");

// The 78 counts the fixed entries with five graph submenus of 7 entries each (the submenu and its
// six colours). Taking out those 35 leaves 43, to which come 7 per submenu really built and one
// per series switch. An item added to or removed from BuildMainMenu must change the 78 too.
constexpr size_t MAIN_MENU_ITEMS =
    78 - 7 * GRAPH_MENUS_BEFORE_TITLES + 7 * size_t(GRAPH_COLOR_MENUS) + size_t(SWITCH_COUNT);

// Lists the tree flat, depth first: an item belongs to the nearest submenu above it that is one
// level lower, so moving a line can move it to another parent.
constexpr std::array<MenuItemTemplate, MAIN_MENU_ITEMS> BuildMainMenu() {
    std::array<MenuItemTemplate, MAIN_MENU_ITEMS> items{};
    size_t count = 0;
    auto add = [&](MenuItemTemplate item) { items[count++] = item; };
    // Background, at 40, gets the colour ids 41 to 46. Ids in steps of 10 leave room for nine
    // colours; a seventh would also change the 7s in MAIN_MENU_ITEMS.
    auto addColors = [&](const char* text, USHORT id) {
        add(Submenu(3, text, id));
        for (USHORT i = 0; i < std::size(COLOR_ITEM_TEXTS); i++) {
            add(Text(4, COLOR_ITEM_TEXTS[i], USHORT(id + i + 1)));
        }
    };

    add(Submenu(1, "~Display", IDM_DISPLAY));
    add(Text(2, "~Vertical Grid", IDM_VERT_GRID));
    add(Text(2, "~Horizontal Grid", IDM_HORZ_GRID));
    add(Text(2, "~Y Axis Maximum ...", IDM_YMAX));
    add(Text(2, "Au~tomatic Y Maximum\tAlt+M", IDM_AUTO_YMAX));
    add(Text(2, "Hide ~Frame Controls", IDM_TOGGLE_FRAME));
    add(Text(2, "Hide ~Labels", IDM_HIDE_LABELS));
    // The rows with a switch text must number SWITCH_COUNT, or the table's size is wrong.
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.switchText != nullptr) {
            add(Text(2, row.switchText, row.switchCommand));
        }
    }
    add(Text(2, "Thrashin~g Notifications\tAlt+G", IDM_NOTIFICATIONS));
    add(Separator(2));
    add(Submenu(2, "S~moothing", IDM_SMOOTHING));
    add(Text(3, "~None", IDM_SMOOTH_NONE));
    add(Text(3, "~Exponential Average", IDM_EXPONENTIAL));
    add(Submenu(3, "~Moving Average ...", IDM_MOVING_AVG));
    add(Text(4, "~15 second average", IDM_AVG15));
    add(Text(4, "~30 second average", IDM_AVG30));
    add(Text(4, "~60 second average", IDM_AVG60));
    add(Separator(2));
    add(Submenu(2, "~Color", IDM_COLOR));
    addColors("~Background", IDM_BACKGROUND);
    addColors("~Titles", IDM_TITLES);
    // Graph 4 gets id 90 and graph 5 gets 200, which steps over the Titles submenu at 100.
    for (int g = 0; g < GRAPH_COLOR_MENUS; ++g) {
        addColors(GRAPH_MENU_TEXTS[g], GraphColorMenu(g));
    }
    add(Separator(2));
    add(Text(2, "~About corvane", IDM_ABOUT));

    // Both pull-downs carry the same id; nothing addresses a pull-down by it.
    add(Submenu(1, "~Control", IDM_DISPLAY));
    // The trailing blank makes the label as long as "~START", which replaces it while stopped.
    add(Text(2, "~STOP ", IDM_START_STOP));
    add(Text(2, "Rese~t", IDM_RESET));
    add(Text(2, "Time ~Interval ...", IDM_INTERVAL));
    add(Separator(2));
    add(Text(2, "Save ~Config\tF4", IDM_SAVE_CONFIG));
    add(Text(2, "~Quit without saving\tF9", IDM_QUIT_NO_SAVE));
    add(Text(2, "E~xit\tF3", IDM_EXIT));

    // At level 1 without MIS_SUBMENU, this is a command on the menu bar itself.
    add({1, "F1=Help", IDM_HELP, MIS_BUTTONSEPARATOR, 0});

    // Reached while compiling, the throw is no constant expression and stops the build. It catches
    // too few items; one too many already fails in add, by writing past the array's end.
    if (count != items.size()) {
        throw "the menu tree does not fill its table";
    }
    return items;
}

// Being constexpr, this makes the compiler run BuildMainMenu, and with it the check of the count.
constexpr std::array<MenuItemTemplate, MAIN_MENU_ITEMS> mainMenuItems = BuildMainMenu();
constexpr MenuTemplate mainMenu = {mainMenuItems.data(), mainMenuItems.size()};

// The fleet window's: the monitor's interval item, under the monitor's Control.
constexpr MenuItemTemplate FLEET_MENU_ITEMS[] = {
    Submenu(1, "~Control", IDM_DISPLAY),
    Text(2, "Time ~Interval ...", IDM_INTERVAL),
    Separator(2),
    Text(2, "E~xit\tF3", IDM_EXIT),
};
constexpr MenuTemplate fleetMenu = {FLEET_MENU_ITEMS, std::size(FLEET_MENU_ITEMS)};

}  // namespace

// The templates are constants that the caller does not own; any other id gives nullptr.
const MenuTemplate* ModuleMenu(USHORT resourceId) {
    return resourceId == IDR_MAIN ? &mainMenu : resourceId == IDR_FLEET ? &fleetMenu : nullptr;
}

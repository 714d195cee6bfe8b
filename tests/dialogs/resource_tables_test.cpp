// SPDX-License-Identifier: MIT
// The program's menu tree, key table and dialog templates as the window layer reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/resources.h"
#include "resources/ids.h"
#include "series/series_catalogue.h"
#include "settings/options.h"

namespace {

// The flat item list read back as a tree: each item's parent is the nearest item before it
// one level up.
struct MenuNode {
    // Points into the template's own item array rather than to a copy, so a node is only good for
    // as long as that template is.
    const MenuItemTemplate* item;
    int parent;  // index into the item list; -1 on the action bar
};

// One pass over the flat list, giving one node per item in the same order. Index i therefore means
// the same item in the node list and in the template, and parent can hold either. Levels count
// from 1, the action bar being level 1.
std::vector<MenuNode> MenuTree() {
    const MenuTemplate* menu = ModuleMenu(IDR_MAIN);
    std::vector<MenuNode> nodes;
    std::vector<int> openAt;  // index of the open submenu per level
    for (size_t i = 0; i < menu->count; i++) {
        const MenuItemTemplate& item = menu->items[i];
        // Cuts away the submenus left behind when the level falls, or adds one slot when it rises.
        // For levels 1, 2, 3, 2 the list is {0, 1, 2} after the third item; the fourth shrinks it
        // to {0, 1}, finds its parent in slot 0 and then puts its own index 3 in slot 1.
        openAt.resize(item.level);
        // Slot level - 2 holds the latest item one level up: a level 2 item reads slot 0, a level
        // 3 item slot 1. Level 1 has no such slot and takes -1.
        nodes.push_back({&item, item.level > 1 ? openAt[item.level - 2] : -1});
        openAt[item.level - 1] = int(i);
    }
    return nodes;
}

// Matches direct children only, not deeper descendants, and returns their indices in menu order. A
// parent of -1 gives the action bar, and the -2 of a failed IndexOf gives an empty list.
std::vector<int> Children(const std::vector<MenuNode>& nodes, int parent) {
    std::vector<int> children;
    for (size_t i = 0; i < nodes.size(); i++) {
        if (nodes[i].parent == parent) {
            children.push_back(int(i));
        }
    }
    return children;
}

// Keeps menu order and repeated ids, so comparing the result with a literal list checks
// membership, order and separators at once.
std::vector<USHORT> ChildIds(const std::vector<MenuNode>& nodes, int parent) {
    std::vector<USHORT> ids;
    for (int child : Children(nodes, parent)) {
        ids.push_back(nodes[size_t(child)].item->id);
    }
    return ids;
}

// The parent is part of the search because an id alone does not name one item: two entries of the
// action bar share id 10. The first match in menu order wins.
int IndexOf(const std::vector<MenuNode>& nodes, USHORT id, int parent) {
    for (size_t i = 0; i < nodes.size(); i++) {
        if (nodes[i].item->id == id && nodes[i].parent == parent) {
            return int(i);
        }
    }
    // Not -1, which already stands for the action bar. No node has parent -2, so a failed lookup
    // passed on as the parent of another lookup fails there too instead of searching the wrong
    // level.
    return -2;
}

constexpr USHORT SEP = MID_SEPARATOR;

// The curves' colour submenus: the menu's five, then one for each further curve the catalogue
// holds.
std::vector<USHORT> GraphColorSubmenus() {
    std::vector<USHORT> ids = {50, 60, 70, 80, 90};
    // Adds nothing unless GRAPH_COUNT is above GRAPH_MENUS_BEFORE_TITLES.
    for (int g = GRAPH_MENUS_BEFORE_TITLES; g < GRAPH_COUNT; ++g) {
        ids.push_back(GraphColorMenu(g));
    }
    return ids;
}

std::vector<USHORT> ColorSubmenus() {
    // Background (40) and Titles (100) stand ahead of the curves. The Color pull-down is compared
    // with this whole list, so the order here is part of what is tested.
    std::vector<USHORT> ids = {40, 100};
    for (const USHORT id : GraphColorSubmenus()) {
        ids.push_back(id);
    }
    return ids;
}

// The catalogue's rows that the Display menu switches, in the catalogue's order; the rows
// themselves are held to the program's texts by the catalogue's own table test.
std::vector<const SeriesRow*> Switches() {
    // Holds pointers to the catalogue's own rows. A null switchText marks a row without a switch;
    // of the seven rows in the catalogue test's table, four have one, giving commands 28, 25, 26
    // and 29.
    std::vector<const SeriesRow*> rows;
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.switchText != nullptr) {
            rows.push_back(&row);
        }
    }
    return rows;
}

TEST(MenuTree, LevelsStepDownOneAtATimeAndOnlySubmenusOpenOne) {
    const MenuTemplate* menu = ModuleMenu(IDR_MAIN);
    // Stops the test here, since the lines below read through the pointer and then the first item.
    ASSERT_NE(menu, nullptr);
    ASSERT_GT(menu->count, 0u);
    EXPECT_EQ(menu->items[0].level, 1);
    for (size_t i = 0; i < menu->count; i++) {
        const MenuItemTemplate& item = menu->items[i];
        // An item opens a submenu exactly when the next item lies deeper. The last item has no
        // next one, so it cannot open any.
        const bool opens = i + 1 < menu->count && menu->items[i + 1].level > item.level;
        SCOPED_TRACE(item.text);
        // Works both ways: a submenu style with nothing beneath it fails, and so do deeper items
        // after an entry without that style.
        EXPECT_EQ(opens, (item.style & MIS_SUBMENU) != 0);
        if (opens) {
            // Only steps down into a submenu are held to one level. Coming back up may skip
            // several, as when a nested submenu ends a pull-down.
            EXPECT_EQ(menu->items[i + 1].level, item.level + 1);
        }
    }
    EXPECT_EQ(ModuleMenu(IDR_FLEET + 1), nullptr);
}

TEST(MenuTree, EveryPullDownHoldsItsItemsInOrder) {
    const std::vector<MenuNode> nodes = MenuTree();
    // Asserted before the lines below take children 0 and 1 by position. Position is needed
    // because both pull-downs carry id 10, so a lookup by id would find the first one only.
    ASSERT_EQ(ChildIds(nodes, -1), (std::vector<USHORT>{10, 10, 14}));
    const int display = Children(nodes, -1)[0];
    const int control = Children(nodes, -1)[1];
    EXPECT_STREQ(nodes[size_t(display)].item->text, "~Display");
    EXPECT_STREQ(nodes[size_t(control)].item->text, "~Control");
    const int smoothing = IndexOf(nodes, IDM_SMOOTHING, display);
    const int color = IndexOf(nodes, IDM_COLOR, display);
    // The catalogue's switches go between 21 and 24. With the rows of the catalogue test the list
    // runs 16, 15, 18, 27, 19, 21, then 28, 25, 26, 29, then 24 and the rest.
    std::vector<USHORT> displayIds = {16, 15, 18, 27, 19, 21};
    for (const SeriesRow* row : Switches()) {
        displayIds.push_back(row->switchCommand);
    }
    displayIds.insert(displayIds.end(), {24, SEP, 120, SEP, 39, SEP, 12});
    // Each entry pairs the index of an item in the node list with the ids expected directly
    // beneath it. Submenus appear there as their own id, and their contents are checked by a
    // separate entry.
    const std::vector<std::pair<int, std::vector<USHORT>>> pullDowns = {
        {display, displayIds},        {control, {17, 11, 13, SEP, 22, 23, 20}},
        {smoothing, {122, 126, 121}}, {IndexOf(nodes, IDM_MOVING_AVG, smoothing), {123, 124, 125}},
        {color, ColorSubmenus()},
    };
    for (const auto& [parent, ids] : pullDowns) {
        // A failed IndexOf arrives here as -2, which would become a huge index once converted to
        // size_t.
        ASSERT_GE(parent, 0);
        SCOPED_TRACE(nodes[size_t(parent)].item->text);
        EXPECT_EQ(ChildIds(nodes, parent), ids);
    }
}

TEST(MenuTree, ItemsCarryTheirTextsStylesAndAttributes) {
    std::map<USHORT, std::string> texts = {
        {16, "~Vertical Grid"},
        {15, "~Horizontal Grid"},
        {18, "~Y Axis Maximum ..."},
        {19, "Hide ~Frame Controls"},
        {21, "Hide ~Labels"},
        {27, "Au~tomatic Y Maximum\tAlt+M"},
        {120, "S~moothing"},
        {122, "~None"},
        {126, "~Exponential Average"},
        {121, "~Moving Average ..."},
        {123, "~15 second average"},
        {124, "~30 second average"},
        {125, "~60 second average"},
        {39, "~Color"},
        {40, "~Background"},
        {100, "~Titles"},
        {50, "Graph # ~1"},
        {60, "Graph # ~2"},
        {70, "Graph # ~3"},
        {80, "Graph # ~4"},
        {90, "Graph # ~5"},
        {12, "~About corvane"},
        {17, "~STOP "},
        {11, "Rese~t"},
        {13, "Time ~Interval ..."},
        {22, "Save ~Config\tF4"},
        {23, "~Quit without saving\tF9"},
        {24, "Thrashin~g Notifications\tAlt+G"},
        {20, "E~xit\tF3"},
        {14, "F1=Help"},
    };
    for (const SeriesRow* row : Switches()) {
        // emplace leaves an existing entry alone and reports false, so a switch fails here if its
        // command equals that of a fixed item or of an earlier switch.
        EXPECT_TRUE(texts.emplace(row->switchCommand, row->switchText).second)
            << "the switch of " << row->id << " takes another item's command";
    }
    for (int g = GRAPH_MENUS_BEFORE_TITLES; g < GRAPH_COUNT; ++g) {
        // Labels count from one while g counts from zero: g = 5 gives "Graph # ~6".
        texts.emplace(GraphColorMenu(g), "Graph # ~" + std::to_string(g + 1));
    }
    // Smoothing, Moving Average and Color; the colour submenus are added below. Any other item
    // outside the special cases in the loop must have the plain text style.
    std::set<USHORT> submenus = {120, 121, 39};
    for (const USHORT id : ColorSubmenus()) {
        submenus.insert(id);
    }
    const MenuTemplate* menu = ModuleMenu(IDR_MAIN);
    // The loop can only check items the menu has. Collecting the ids that were matched lets the
    // size comparison at the end catch an expected text whose item is absent.
    std::set<USHORT> seen;
    for (size_t i = 0; i < menu->count; i++) {
        const MenuItemTemplate& item = menu->items[i];
        SCOPED_TRACE(testing::Message() << "item " << i << " id " << item.id);
        // Separators share one id and have a style and attribute of their own, so they leave the
        // loop before the checks for ordinary items.
        if (item.id == SEP) {
            EXPECT_EQ(item.style, MIS_SEPARATOR);
            EXPECT_EQ(item.attribute, MIA_DISABLED);
            continue;
        }
        EXPECT_EQ(item.attribute, 0);
        // Display and Control share this id, so one map entry could not hold both texts. Their
        // texts are compared by position in the pull-down test.
        if (item.id == IDM_DISPLAY) {
            EXPECT_EQ(item.style, MIS_TEXT | MIS_SUBMENU);
            continue;
        }
        if (item.id == IDM_HELP) {
            EXPECT_EQ(item.style, MIS_BUTTONSEPARATOR);
        } else if (submenus.count(item.id)) {
            EXPECT_EQ(item.style, MIS_TEXT | MIS_SUBMENU);
        } else {
            EXPECT_EQ(item.style, MIS_TEXT);
        }
        // Items without an entry, such as the single colours, pass without a text check here; the
        // colour submenu test compares their texts.
        if (texts.count(item.id)) {
            EXPECT_EQ(item.text, texts.at(item.id));
            seen.insert(item.id);
        }
    }
    EXPECT_EQ(seen.size(), texts.size());
}

TEST(MenuTree, EachColorSubmenuOffersTheSixColorsInColorTableOrder) {
    // Keyed by colour value, not by position, so the expected order comes from ColorTable alone
    // and the labels follow it if the table is reordered.
    const std::map<LONG, std::string> colorText = {
        {CLR_YELLOW, "~Yellow"}, {CLR_GREEN, "~Green"}, {CLR_RED, "~Red"},
        {CLR_BLUE, "B~lue"},     {CLR_BLACK, "~Black"}, {CLR_WHITE, "~White"},
    };
    const std::vector<MenuNode> nodes = MenuTree();
    // The inner lookup finds the first action bar entry with the shared id, which is Display,
    // where the Color submenu hangs.
    const int color = IndexOf(nodes, IDM_COLOR, IndexOf(nodes, IDM_DISPLAY, -1));
    for (USHORT submenu : ColorSubmenus()) {
        SCOPED_TRACE(submenu);
        const int parent = IndexOf(nodes, submenu, color);
        ASSERT_GE(parent, 0);
        std::vector<std::pair<USHORT, std::string>> items;
        for (int child : Children(nodes, parent)) {
            items.emplace_back(nodes[size_t(child)].item->id, nodes[size_t(child)].item->text);
        }
        // Must hold before the loop, which indexes items up to COLOR_COUNT.
        ASSERT_EQ(items.size(), size_t(COLOR_COUNT));
        for (int i = 0; i < COLOR_COUNT; i++) {
            // A colour's command is its submenu's id plus its place in ColorTable, counted from
            // one: under submenu 50 the first colour is 51 and the sixth 56.
            EXPECT_EQ(items[size_t(i)].first, submenu + i + 1);
            EXPECT_EQ(items[size_t(i)].second, colorText.at(ColorTable[i]));
        }
    }
}

TEST(MenuTree, EveryCommandStandsOnceAndFrameCommandsOnlyAsKeys) {
    std::vector<USHORT> commands = {11, 12, 13, 14, 15,  16,  17,  18,  19, 20,
                                    21, 22, 23, 24, 122, 123, 124, 125, 126};
    // Adds the colour commands of these submenus, for example 41 to 46 for base 40 with six
    // colours.
    for (USHORT base : {40, 50, 60, 100}) {
        for (USHORT i = 1; i <= COLOR_COUNT; i++) {
            commands.push_back(USHORT(base + i));
        }
    }
    // Reading a missing id through operator[] yields 0. An absent command thus fails the
    // comparison with 1, and an absent frame command passes the comparison with 0.
    std::map<USHORT, int> count;
    const MenuTemplate* menu = ModuleMenu(IDR_MAIN);
    for (size_t i = 0; i < menu->count; i++) {
        count[menu->items[i].id]++;
    }
    for (USHORT id : commands) {
        EXPECT_EQ(count[id], 1) << "command " << id;
    }
    for (USHORT id : {IDM_MINIMIZE, IDM_MAXIMIZE, IDM_RESTORE}) {
        EXPECT_EQ(count[id], 0) << "frame command " << id;
    }
}

using Key = std::tuple<USHORT, USHORT, USHORT>;  // flags, key, command

// Copies the entries in table order without sorting or merging, so callers can check both the
// order and repeated keys.
std::vector<Key> Keys() {
    const AccelTable* table = ModuleAccelTable(IDR_MAIN);
    std::vector<Key> keys;
    for (size_t i = 0; i < table->count; i++) {
        keys.emplace_back(table->entries[i].flags, table->entries[i].key,
                          table->entries[i].command);
    }
    return keys;
}

TEST(AccelTable, HoldsTheProgramsKeysThenTheSeriesSwitchesInOrder) {
    constexpr USHORT V = AF_VIRTUALKEY, AV = AF_VIRTUALKEY | AF_ALT, AC = AF_CHAR | AF_ALT;
    // The whole table is compared in order, so a moved entry fails as well as a changed one.
    // Character entries hold the character itself, which is why each letter stands twice, lower
    // case first, and each digit once.
    std::vector<Key> expected = {
        {V, VK_F1, 14},   {V, VK_F3, 20},    {V, VK_F4, 22}, {AV, VK_F5, 112}, {V, VK_F9, 23},
        {AV, VK_F9, 110}, {AV, VK_F10, 111}, {AC, 'v', 16},  {AC, 'V', 16},    {AC, 'h', 15},
        {AC, 'H', 15},    {AC, 'i', 13},     {AC, 'I', 13},  {AC, 'y', 18},    {AC, 'Y', 18},
        {AC, 'f', 19},    {AC, 'F', 19},     {AC, 'l', 21},  {AC, 'L', 21},    {AC, 't', 11},
        {AC, 'T', 11},    {AC, 'a', 12},     {AC, 'A', 12},  {AC, 'n', 110},   {AC, 'N', 110},
        {AC, 'x', 111},   {AC, 'X', 111},    {AC, 'r', 112}, {AC, 'R', 112},   {AC, 'q', 23},
        {AC, 'Q', 23},    {AC, '1', 123},    {AC, '3', 124}, {AC, '6', 125},   {AC, 'o', 122},
        {AC, 'O', 122},   {AC, 'm', 27},     {AC, 'M', 27},  {AC, 'g', 24},    {AC, 'G', 24},
    };
    for (const SeriesRow* row : Switches()) {
        const USHORT lower = USHORT(row->switchKey);
        expected.emplace_back(AC, lower, row->switchCommand);
        // Moves a lower case letter to its capital: 'w' is 119, and 119 - 97 + 65 = 87, which is
        // 'W'. This holds only while switchKey is a lower case letter.
        expected.emplace_back(AC, USHORT(lower - 'a' + 'A'), row->switchCommand);
    }
    // Comes before the call to Keys(), which reads the table without a null check of its own.
    ASSERT_NE(ModuleAccelTable(IDR_MAIN), nullptr);
    EXPECT_EQ(Keys(), expected);
    EXPECT_EQ(ModuleAccelTable(IDR_FLEET + 1), nullptr);
}

// The fleet window's keys and menu: the monitor's interval and Exit, by the monitor's keys.
TEST(AccelTable, TheFleetsKeysAreTheMonitorsOfItsItems) {
    const AccelTable* table = ModuleAccelTable(IDR_FLEET);
    ASSERT_NE(table, nullptr);
    std::vector<Key> keys;
    for (size_t i = 0; i < table->count; ++i) {
        keys.emplace_back(table->entries[i].flags, table->entries[i].key,
                          table->entries[i].command);
    }
    constexpr USHORT V = AF_VIRTUALKEY, AC = AF_CHAR | AF_ALT;
    // Compared as a whole and in order, so an additional key in the fleet's table fails too.
    EXPECT_EQ(keys, (std::vector<Key>{
                        {V, VK_F3, IDM_EXIT}, {AC, 'i', IDM_INTERVAL}, {AC, 'I', IDM_INTERVAL}}));
    const MenuTemplate* menu = ModuleMenu(IDR_FLEET);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> texts;
    for (size_t i = 0; i < menu->count; ++i) {
        texts.emplace_back(menu->items[i].text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"~Control", "Time ~Interval ...", "", "E~xit\tF3"}));
}

TEST(AccelTable, EachKeyLeadsToOneCommand) {
    // Flags belong to the key: F9 alone leads to IDM_QUIT_NO_SAVE while Alt+F9 leads to
    // IDM_MINIMIZE, and the two must not count as a clash.
    std::map<std::pair<USHORT, USHORT>, USHORT> byKey;
    for (const auto& [flags, key, command] : Keys()) {
        // A repeated pair of flags and key fails even when both entries lead to the same command.
        EXPECT_TRUE(byKey.emplace(std::pair{flags, key}, command).second)
            << "flags " << flags << " key " << key << " stands twice";
    }
    const std::vector<std::tuple<USHORT, USHORT, USHORT>> cases = {
        {AF_VIRTUALKEY, VK_F9, IDM_QUIT_NO_SAVE},   {AF_VIRTUALKEY | AF_ALT, VK_F9, IDM_MINIMIZE},
        {AF_CHAR | AF_ALT, 'o', IDM_SMOOTH_NONE},   {AF_CHAR | AF_ALT, 'O', IDM_SMOOTH_NONE},
        {AF_CHAR | AF_ALT, '1', IDM_AVG15},         {AF_CHAR | AF_ALT, '3', IDM_AVG30},
        {AF_CHAR | AF_ALT, '6', IDM_AVG60},         {AF_CHAR | AF_ALT, 'g', IDM_NOTIFICATIONS},
        {AF_CHAR | AF_ALT, 'G', IDM_NOTIFICATIONS},
    };
    for (const auto& [flags, key, command] : cases) {
        // A pair missing from the table reads as command 0 here, so it shows up as a mismatch with
        // the expected command.
        EXPECT_EQ(byKey[std::pair(flags, key)], command) << "flags " << flags << " key " << key;
    }
    std::set<USHORT> keyed;
    for (const auto& [flags, key, command] : Keys()) {
        keyed.insert(command);
    }
    // These commands must have no key at all. The plain numbers are samples from the colour
    // submenus: 41 is the first Background colour, 56 the last of graph 1 and 106 the last of
    // Titles.
    for (USHORT none : {IDM_START_STOP, IDM_EXPONENTIAL, USHORT(41), USHORT(56), USHORT(106)}) {
        EXPECT_EQ(keyed.count(none), 0u) << none;
    }
}

struct ExpectedControl {
    DlgItemClass itemClass;
    // A std::string, so that comparing it with the template's text compares characters and not
    // addresses.
    std::string text;
    USHORT id;
    // Signed, as the heading of both dialogs starts at x = -1.
    SHORT x, y, cx, cy;
    ULONG style;
};

TEST(DialogTemplates, BothDialogsHoldTheirFiveControls) {
    // Each entry holds the dialog's id, its frame as x, y, cx, cy, and its controls in template
    // order, which the loop below matches index by index.
    const std::vector<std::tuple<USHORT, std::vector<SHORT>, std::vector<ExpectedControl>>>
        dialogs = {
            {IDD_INTERVAL,
             {103, 105, 156, 62},
             {
                 {DlgItemClass::Static, "Time Interval", 0, -1, 50, 158, 8, 0x80010501},
                 {DlgItemClass::EntryField, "1", 31, 27, 37, 12, 8, 0x8002000A},
                 {DlgItemClass::Static, "Seconds per data point", 0, 47, 35, 106, 10, 0x80010401},
                 {DlgItemClass::PushButton, "OK", 32, 27, 8, 38, 12, 0x80020400},
                 {DlgItemClass::PushButton, "Cancel", 33, 84, 8, 38, 12, 0x80020000},
             }},
            {IDD_YMAX,
             {109, 57, 156, 62},
             {
                 {DlgItemClass::Static, "Y Axis Maximum", 0, -1, 50, 158, 8, 0x80010501},
                 {DlgItemClass::EntryField, "100", 35, 30, 37, 21, 8, 0x8002000A},
                 {DlgItemClass::Static, "Maximum for Y Axis", 0, 59, 35, 92, 10, 0x80010401},
                 {DlgItemClass::PushButton, "OK", 36, 27, 8, 38, 12, 0x80020400},
                 {DlgItemClass::PushButton, "Cancel", 37, 84, 8, 38, 12, 0x80020000},
             }},
        };
    for (const auto& [id, frame, controls] : dialogs) {
        SCOPED_TRACE(id);
        const DlgTemplate* dialog = ModuleDialog(id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->id, id);
        EXPECT_EQ((std::vector<SHORT>{dialog->x, dialog->y, dialog->cx, dialog->cy}), frame);
        EXPECT_EQ(dialog->style, 0x94000091u);
        // Asserted because the loop uses one index for both lists and takes its bound from the
        // expected one.
        ASSERT_EQ(dialog->count, controls.size());
        for (size_t i = 0; i < controls.size(); i++) {
            const DlgItemTemplate& item = dialog->items[i];
            const ExpectedControl& want = controls[i];
            SCOPED_TRACE(want.text);
            EXPECT_EQ(item.itemClass, want.itemClass);
            EXPECT_EQ(item.text, want.text);
            EXPECT_EQ(item.id, want.id);
            EXPECT_EQ((std::vector<SHORT>{item.x, item.y, item.cx, item.cy}),
                      (std::vector<SHORT>{want.x, want.y, want.cx, want.cy}));
            EXPECT_EQ(item.style, want.style);
        }
    }
    // 31 is the id of the entry field inside the interval dialog, not of a dialog, so the lookup
    // must find nothing.
    EXPECT_EQ(ModuleDialog(31), nullptr);
}

// The catalogue's rows, each against the texts, keys, bits and counters the program has always
// shown them by, and the zswap rows beside them.
TEST(SeriesCatalogue, EachRowHoldsTheProgramsNamesKeysBitsAndCounters) {
    struct Row {
        const char* id;
        const char* name;
        const char* nodeMetric;
        const char* nodeField;
        CounterUnit unit;
        ULONG standIns;
        SeriesPlace place;
        // Null on the two stall strip rows; the five curves each have one.
        const char* menuName;
        const char* readoutName;
        UCHAR defaultColor;
        // Null when the row has no switch, in which case command and key are both 0.
        const char* switchText;
        USHORT command;
        char key;
        USHORT displayFlag;
        FirstStartShown firstStart;
        bool sourceMayLack;
    };
    constexpr auto PAGES = CounterUnit::PAGES;
    constexpr auto STALL = CounterUnit::STALL_MICROSECONDS;
    constexpr auto CURVE = SeriesPlace::CURVE;
    constexpr auto STRIP = SeriesPlace::STALL_STRIP;
    // The position here is the series index used throughout the loop, with the five curves ahead
    // of the two strip rows. Both strip rows carry flag 0x0800, yet only memory_some has a switch.
    const Row expected[] = {
        {"pswpout", "pswpout", "node_vmstat_pswpout", "pswpout", PAGES, 0, CURVE, "~Swapping",
         "Swapping", 0, nullptr, 0, 0, 0, FirstStartShown::ALWAYS, false},
        {"pgsteal_file", "pgsteal_file", "node_vmstat_pgsteal_file", "pgsteal_", PAGES, 2, CURVE,
         "~Discarding", "Discarding", 0, nullptr, 0, 0, 0, FirstStartShown::ALWAYS, false},
        {"pswpin", "pswpin", "node_vmstat_pswpin", "pswpin", PAGES, 0, CURVE, "Swapping ~in",
         "Swapping in", 1, "S~wap-in Graph\tAlt+W", 28, 'w', 0x0400, FirstStartShown::NEVER, false},
        {"zswpout", "zswpout", "node_vmstat_zswpout", "zswpout", PAGES, 0, CURVE,
         "Swapping to ~zswap", "Swapping to zswap", 2, "~Zswap-out Graph\tAlt+Z", 25, 'z', 0,
         FirstStartShown::WHERE_ZSWAP_IS_ON, true},
        {"zswpin", "zswpin", "node_vmstat_zswpin", "zswpin", PAGES, 0, CURVE,
         "Swapping in ~from zswap", "Swapping in from zswap", 5, "Zswa~p-in Graph\tAlt+P", 26, 'p',
         0, FirstStartShown::WHERE_ZSWAP_IS_ON, true},
        {"memory_some", "memory_some", "node_pressure_memory_waiting_seconds_total", "", STALL, 0,
         STRIP, nullptr, "Memory stall", 0, "Memory ~Stall Strip\tAlt+S", 29, 's', 0x0800,
         FirstStartShown::ALWAYS, false},
        {"memory_full", "memory_full", "node_pressure_memory_stalled_seconds_total", "", STALL, 0,
         STRIP, nullptr, "all tasks", 0, nullptr, 0, 0, 0x0800, FirstStartShown::ALWAYS, false},
    };
    // Turns null into a printable mark, since a std::string must not be built from a null pointer.
    // Two nulls then compare equal, and a null against a real text fails with a readable message.
    const auto text = [](const char* t) { return std::string(t == nullptr ? "(none)" : t); };
    // Both tables are read with the same index below, so their lengths have to agree first.
    ASSERT_EQ(SERIES_COUNT, int(std::size(expected)));
    EXPECT_EQ(GRAPH_COUNT, 5);
    EXPECT_STREQ(SeriesTitleText.data(), "Swapping/Discarding");
    for (int s = 0; s < SERIES_COUNT; ++s) {
        const Row& want = expected[s];
        const SeriesRow& row = SeriesCatalogue[s];
        SCOPED_TRACE(want.id);
        EXPECT_STREQ(row.id, want.id);
        // The lookup by id must lead back to the same index, which also rules out an earlier row
        // with the same id.
        EXPECT_EQ(SeriesOfId(want.id), s);
        EXPECT_STREQ(row.description.name, want.name);
        // MeasuredCounters runs parallel to the catalogue: entry s must name the counter of row s.
        EXPECT_STREQ(MeasuredCounters[size_t(s)], want.name);
        EXPECT_STREQ(row.description.nodeMetric, want.nodeMetric);
        EXPECT_STREQ(row.description.nodeField, want.nodeField);
        EXPECT_EQ(row.description.unit, want.unit);
        EXPECT_EQ(row.description.standInCount, want.standIns);
        EXPECT_EQ(row.place, want.place);
        EXPECT_EQ(text(row.menuName), text(want.menuName));
        EXPECT_STREQ(row.readoutName, want.readoutName);
        EXPECT_EQ(row.defaultColor, want.defaultColor);
        EXPECT_EQ(text(row.switchText), text(want.switchText));
        EXPECT_EQ(row.switchCommand, want.command);
        EXPECT_EQ(row.switchKey, want.key);
        EXPECT_EQ(row.displayFlag, want.displayFlag);
        EXPECT_EQ(row.firstStart, want.firstStart);
        EXPECT_EQ(row.sourceMayLack, want.sourceMayLack);
        EXPECT_NE(row.meaning, nullptr);
        // Rows without a switch have command 0 and key 0, for which the menu and key checks below
        // would be meaningless.
        if (want.switchText == nullptr) {
            continue;
        }
        // The menu item and both cases of the key lead to the switch's command.
        EXPECT_EQ(SeriesOfSwitch(want.command), s);
        // Counts every match instead of stopping at the first, so a command placed twice in the
        // menu fails.
        int items = 0;
        const MenuTemplate* menu = ModuleMenu(IDR_MAIN);
        for (size_t i = 0; i < menu->count; i++) {
            if (menu->items[i].id == want.command) {
                ++items;
                EXPECT_STREQ(menu->items[i].text, want.switchText);
            }
        }
        EXPECT_EQ(items, 1);
        for (const USHORT key : {USHORT(want.key), USHORT(want.key - 'a' + 'A')}) {
            // Keys() builds a new vector on each call; keeping one here makes begin and end belong
            // to the same vector.
            const auto keys = Keys();
            EXPECT_NE(std::find(keys.begin(), keys.end(), Key{AF_CHAR | AF_ALT, key, want.command}),
                      keys.end())
                << char(key);
        }
    }
    // Every switch has an id of its own, which no other command and no colour item takes.
    std::set<USHORT> commands;
    for (const SeriesRow& row : SeriesCatalogue) {
        if (row.switchText != nullptr) {
            EXPECT_TRUE(commands.insert(row.switchCommand).second) << row.switchCommand;
            // Keeps switches out of the range from IDM_COLOR to 108 inclusive. Command 28, for
            // instance, passes by lying below it.
            EXPECT_TRUE(row.switchCommand < IDM_COLOR || row.switchCommand > 108)
                << row.switchCommand;
        }
    }
    // The set drops repeats, so this compares the number of distinct switch commands with
    // SWITCH_COUNT; the expected table above has four.
    EXPECT_EQ(int(commands.size()), SWITCH_COUNT);
}

}  // namespace

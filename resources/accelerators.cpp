// SPDX-License-Identifier: MIT
#include <array>

#include "platform/resources.h"
#include "resources/ids.h"

namespace {

// The flags are part of an entry's identity: the same key may stand in the table once under
// VIRTUAL and once under ALT_VIRTUAL with different commands.
constexpr USHORT VIRTUAL = AF_VIRTUALKEY;
constexpr USHORT ALT_VIRTUAL = AF_VIRTUALKEY | AF_ALT;
// Matched by character rather than by virtual key, which is why a letter needs an entry for each
// case while the digits need one.
constexpr USHORT ALT_CHAR = AF_CHAR | AF_ALT;

// F9 quits without saving while Alt+F9 minimizes: the flags, not the key, tell them apart.
// Letters stand in both cases so that Caps Lock does not matter.
constexpr AccelEntry FIXED_ENTRIES[] = {
    {VIRTUAL, VK_F1, IDM_HELP},          {VIRTUAL, VK_F3, IDM_EXIT},
    {VIRTUAL, VK_F4, IDM_SAVE_CONFIG},   {ALT_VIRTUAL, VK_F5, IDM_RESTORE},
    {VIRTUAL, VK_F9, IDM_QUIT_NO_SAVE},  {ALT_VIRTUAL, VK_F9, IDM_MINIMIZE},
    {ALT_VIRTUAL, VK_F10, IDM_MAXIMIZE}, {ALT_CHAR, 'v', IDM_VERT_GRID},
    {ALT_CHAR, 'V', IDM_VERT_GRID},      {ALT_CHAR, 'h', IDM_HORZ_GRID},
    {ALT_CHAR, 'H', IDM_HORZ_GRID},      {ALT_CHAR, 'i', IDM_INTERVAL},
    {ALT_CHAR, 'I', IDM_INTERVAL},       {ALT_CHAR, 'y', IDM_YMAX},
    {ALT_CHAR, 'Y', IDM_YMAX},           {ALT_CHAR, 'f', IDM_TOGGLE_FRAME},
    {ALT_CHAR, 'F', IDM_TOGGLE_FRAME},   {ALT_CHAR, 'l', IDM_HIDE_LABELS},
    {ALT_CHAR, 'L', IDM_HIDE_LABELS},    {ALT_CHAR, 't', IDM_RESET},
    {ALT_CHAR, 'T', IDM_RESET},          {ALT_CHAR, 'a', IDM_ABOUT},
    {ALT_CHAR, 'A', IDM_ABOUT},          {ALT_CHAR, 'n', IDM_MINIMIZE},
    {ALT_CHAR, 'N', IDM_MINIMIZE},       {ALT_CHAR, 'x', IDM_MAXIMIZE},
    {ALT_CHAR, 'X', IDM_MAXIMIZE},       {ALT_CHAR, 'r', IDM_RESTORE},
    {ALT_CHAR, 'R', IDM_RESTORE},        {ALT_CHAR, 'q', IDM_QUIT_NO_SAVE},
    {ALT_CHAR, 'Q', IDM_QUIT_NO_SAVE},   {ALT_CHAR, '1', IDM_AVG15},
    {ALT_CHAR, '3', IDM_AVG30},          {ALT_CHAR, '6', IDM_AVG60},
    {ALT_CHAR, 'o', IDM_SMOOTH_NONE},    {ALT_CHAR, 'O', IDM_SMOOTH_NONE},
    {ALT_CHAR, 'm', IDM_AUTO_YMAX},      {ALT_CHAR, 'M', IDM_AUTO_YMAX},
    {ALT_CHAR, 'g', IDM_NOTIFICATIONS},  {ALT_CHAR, 'G', IDM_NOTIFICATIONS},
};

// Two entries for each switch, one per letter case. SWITCH_COUNT has to equal the number of
// catalogue rows with a switchText: with more such rows the build function would write past the
// array, which stops compilation, and with fewer, zeroed entries would stay at the end and still
// be counted in the table.
constexpr size_t MAIN_ACCEL_ENTRIES = std::size(FIXED_ENTRIES) + 2 * size_t(SWITCH_COUNT);

// The switches of series follow, in the catalogue's order, each letter in both cases.
constexpr std::array<AccelEntry, MAIN_ACCEL_ENTRIES> BuildMainAccelEntries() {
    std::array<AccelEntry, MAIN_ACCEL_ENTRIES> entries{};
    // The next free place, carried on from the first loop into the second: the 40 fixed entries
    // fill 0 to 39, so the first switch takes 40 and 41.
    size_t count = 0;
    for (const AccelEntry& entry : FIXED_ENTRIES) {
        entries[count++] = entry;
    }
    for (const SeriesRow& row : SeriesCatalogue) {
        // A row without a switch text has no switch and so takes no place in the table.
        if (row.switchText == nullptr) {
            continue;
        }
        const char lower = row.switchKey;
        entries[count++] = {ALT_CHAR, USHORT(lower), row.switchCommand};
        // Turns the small letter into its capital by their distance in the alphabet: 'c' gives 99
        // - 97 + 65 = 67, 'C'. This holds only for 'a' to 'z', so a switchKey must be a small
        // letter.
        entries[count++] = {ALT_CHAR, USHORT(lower - 'a' + 'A'), row.switchCommand};
    }
    return entries;
}

// Built during compilation, so the table needs no set-up at run time and is ready before any other
// static object is constructed.
constexpr std::array<AccelEntry, MAIN_ACCEL_ENTRIES> mainAccelEntries = BuildMainAccelEntries();

// Holds a pointer into the array above, not a copy, so that array has to stay at namespace scope.
constexpr AccelTable mainAccelTable = {mainAccelEntries.data(), mainAccelEntries.size()};

// The fleet window's keys: those of its items, as the monitor has them.
constexpr AccelEntry FLEET_ENTRIES[] = {
    {VIRTUAL, VK_F3, IDM_EXIT},
    {ALT_CHAR, 'i', IDM_INTERVAL},
    {ALT_CHAR, 'I', IDM_INTERVAL},
};
constexpr AccelTable fleetAccelTable = {FLEET_ENTRIES, std::size(FLEET_ENTRIES)};

}  // namespace

// The tables last as long as the program, so a caller may keep the pointer and must not free it.
// The fleet window gets its own short table, in which the monitor's other keys do nothing.
const AccelTable* ModuleAccelTable(USHORT resourceId) {
    return resourceId == IDR_MAIN    ? &mainAccelTable
           : resourceId == IDR_FLEET ? &fleetAccelTable
                                     : nullptr;
}

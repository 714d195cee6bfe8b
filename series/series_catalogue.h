// SPDX-License-Identifier: MIT
// Everything the monitor measures, one row per series: how each source is asked for it, how it
// is shown and named, and how the user switches it. The exchange, the history, the menus, the
// keys, the readout and the help all follow these rows, in this order.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/counters.h"
#include "platform/pmtypes.h"

// Display flags of the settings' displayFlags that show a series. Records stored by earlier
// versions never set them, so such a record keeps its picture.
inline constexpr USHORT DF_SWAPIN_GRAPH = 0x0400;
// The memory stall strip along the plot's bottom edge: set in the defaults of a first start.
inline constexpr USHORT DF_STALL_STRIP = 0x0800;

enum class SeriesPlace : UCHAR {
    CURVE,
    // Shaded along the plot's bottom edge; the first such row gives its shade.
    STALL_STRIP,
};

// Whether a series is shown on a first start.
enum class FirstStartShown : UCHAR {
    ALWAYS,
    // Shown when this machine's kernel compresses pages into RAM (zswap) instead of writing
    // them to the swap device.
    WHERE_ZSWAP_IS_ON,
    NEVER,
};

struct SeriesRow {
    // Stable across versions: what a stored record names the series by.
    const char* id;
    CounterDescription description;
    SeriesPlace place;
    // "%s Graph" names a curve's colour submenu; "~" marks its mnemonic. nullptr for the strip.
    const char* menuName;
    const char* readoutName;
    // What the counter counts, as the help says it.
    const char* meaning;
    // Index into the colour table; a curve's colour slot in the record is its row's index.
    UCHAR defaultColor;
    // The Display menu's item that switches the series, its command and its Alt key (both cases
    // of a letter); nullptr, 0 and 0 for a series always shown or switched with another.
    const char* switchText;
    USHORT switchCommand;
    char switchKey;
    // What the help says the key does.
    const char* switchHelp;
    // The display flag that shows it; 0 for one always shown or whose shown state is kept
    // beside the record.
    USHORT displayFlag;
    FirstStartShown firstStart;
    // A counter many sources lack (an older kernel, an exporter that does not serve it): while
    // its curve is off, its absence is no fault to tell of.
    bool sourceMayLack;
};

inline constexpr const char* const PGSTEAL_FILE_STAND_INS[] = {"pgsteal_kswapd", "pgsteal_direct"};

constexpr CounterDescription PagesCounter(const char* name, const char* nodeMetric) {
    return {name, nodeMetric, name, CounterUnit::PAGES, nullptr, 0};
}

// Command ids of the switches; the menu, the keys and the window procedure take them from here.
inline constexpr USHORT IDM_ZSWAPOUT_GRAPH = 25;
inline constexpr USHORT IDM_ZSWAPIN_GRAPH = 26;
inline constexpr USHORT IDM_SWAPIN_GRAPH = 28;
inline constexpr USHORT IDM_STALL_STRIP = 29;

inline constexpr SeriesRow SeriesCatalogue[] = {
    {"pswpout", PagesCounter(COUNTER_PSWPOUT, "node_vmstat_pswpout"), SeriesPlace::CURVE,
     "~Swapping", "Swapping", "pages written out to swap", 0, nullptr, 0, 0, nullptr, 0,
     FirstStartShown::ALWAYS, false},
    {"pgsteal_file",
     {COUNTER_PGSTEAL_FILE, "node_vmstat_pgsteal_file", "pgsteal_", CounterUnit::PAGES,
      PGSTEAL_FILE_STAND_INS, ULONG(std::size(PGSTEAL_FILE_STAND_INS))},
     SeriesPlace::CURVE,
     "~Discarding",
     "Discarding",
     "clean file pages reclaimed without writing them",
     0,
     nullptr,
     0,
     0,
     nullptr,
     0,
     FirstStartShown::ALWAYS,
     false},
    {"pswpin", PagesCounter(COUNTER_PSWPIN, "node_vmstat_pswpin"), SeriesPlace::CURVE,
     "Swapping ~in", "Swapping in", "pages read back in from swap", 1, "S~wap-in Graph\tAlt+W",
     IDM_SWAPIN_GRAPH, 'w', "swap-in graph on/off", DF_SWAPIN_GRAPH, FirstStartShown::NEVER, false},
    {"zswpout", PagesCounter("zswpout", "node_vmstat_zswpout"), SeriesPlace::CURVE,
     "Swapping to ~zswap", "Swapping to zswap",
     "pages compressed into RAM (zswap) instead of written to the swap device", 2,
     "~Zswap-out Graph\tAlt+Z", IDM_ZSWAPOUT_GRAPH, 'z', "zswap-out graph on/off", 0,
     FirstStartShown::WHERE_ZSWAP_IS_ON, true},
    {"zswpin", PagesCounter("zswpin", "node_vmstat_zswpin"), SeriesPlace::CURVE,
     "Swapping in ~from zswap", "Swapping in from zswap",
     "pages taken back out of zswap's compressed RAM", 5, "Zswa~p-in Graph\tAlt+P",
     IDM_ZSWAPIN_GRAPH, 'p', "zswap-in graph on/off", 0, FirstStartShown::WHERE_ZSWAP_IS_ON, true},
    {"memory_some",
     {COUNTER_MEMORY_SOME, "node_pressure_memory_waiting_seconds_total", "",
      CounterUnit::STALL_MICROSECONDS, nullptr, 0},
     SeriesPlace::STALL_STRIP,
     nullptr,
     "Memory stall",
     "the share of each point's time in which some task waited for memory",
     0,
     "Memory ~Stall Strip\tAlt+S",
     IDM_STALL_STRIP,
     's',
     "memory stall strip on/off",
     DF_STALL_STRIP,
     FirstStartShown::ALWAYS,
     false},
    {"memory_full",
     {COUNTER_MEMORY_FULL, "node_pressure_memory_stalled_seconds_total", "",
      CounterUnit::STALL_MICROSECONDS, nullptr, 0},
     SeriesPlace::STALL_STRIP,
     nullptr,
     "all tasks",
     "the share in which all non-idle tasks waited",
     0,
     nullptr,
     0,
     0,
     nullptr,
     DF_STALL_STRIP,
     FirstStartShown::ALWAYS,
     false},
};

inline constexpr int SERIES_COUNT = int(std::size(SeriesCatalogue));
static_assert(SERIES_COUNT <= int(MAX_COUNTERS), "one source is asked for every series");
static_assert(SERIES_COUNT <= 16, "a series is one bit of the exchange's and points' masks");

constexpr int CountPlaced(SeriesPlace place) {
    int count = 0;
    for (const SeriesRow& row : SeriesCatalogue) {
        count += row.place == place ? 1 : 0;
    }
    return count;
}

// The curves stand first, the strip's series after them: a curve's index is its row's.
inline constexpr int GRAPH_COUNT = CountPlaced(SeriesPlace::CURVE);
inline constexpr int STALL_COUNT = CountPlaced(SeriesPlace::STALL_STRIP);
static_assert(
    [] {
        for (int s = 0; s < SERIES_COUNT; ++s) {
            if ((SeriesCatalogue[s].place == SeriesPlace::CURVE) != (s < GRAPH_COUNT)) {
                return false;
            }
        }
        return true;
    }(),
    "the curves stand before the strip's series");
// The strip's series: some task waited for memory, all non-idle tasks did.
inline constexpr int STALL_SOME = 0;
inline constexpr int STALL_FULL = 1;
static_assert(STALL_COUNT == 2, "the strip shades some task's stall and tells all tasks'");

// Everything measured, in the exchange's order: the catalogue's.
inline constexpr int MEASURED_COUNT = SERIES_COUNT;

constexpr int SeriesOfId(const char* id) {
    for (int s = 0; s < SERIES_COUNT; ++s) {
        const char* a = SeriesCatalogue[s].id;
        const char* b = id;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) {
            return s;
        }
    }
    return -1;
}

inline constexpr int SERIES_PSWPOUT = SeriesOfId("pswpout");
inline constexpr int SERIES_PGSTEAL_FILE = SeriesOfId("pgsteal_file");
inline constexpr int SERIES_PSWPIN = SeriesOfId("pswpin");
inline constexpr int SERIES_ZSWPOUT = SeriesOfId("zswpout");
inline constexpr int SERIES_ZSWPIN = SeriesOfId("zswpin");
inline constexpr int SERIES_MEMORY_SOME = SeriesOfId("memory_some");
inline constexpr int SERIES_MEMORY_FULL = SeriesOfId("memory_full");

// The counters' names, in the catalogue's order, as a source is asked for them.
inline constexpr std::array<const char*, MEASURED_COUNT> MeasuredCounters = [] {
    std::array<const char*, MEASURED_COUNT> names{};
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        names[size_t(m)] = SeriesCatalogue[m].description.name;
    }
    return names;
}();

// What a source is asked for, in the catalogue's order.
inline constexpr std::array<CounterDescription, MEASURED_COUNT> MeasuredDescriptions = [] {
    std::array<CounterDescription, MEASURED_COUNT> descriptions{};
    for (int m = 0; m < MEASURED_COUNT; ++m) {
        descriptions[size_t(m)] = SeriesCatalogue[m].description;
    }
    return descriptions;
}();

// The series the Display menu switches, and the keys and menu items that go with them.
inline constexpr int SWITCH_COUNT = [] {
    int count = 0;
    for (const SeriesRow& row : SeriesCatalogue) {
        count += row.switchText != nullptr ? 1 : 0;
    }
    return count;
}();

// The series switched by command id, or -1.
constexpr int SeriesOfSwitch(USHORT command) {
    for (int s = 0; s < SERIES_COUNT; ++s) {
        if (SeriesCatalogue[s].switchText != nullptr &&
            SeriesCatalogue[s].switchCommand == command) {
            return s;
        }
    }
    return -1;
}

// The title names the curves always drawn: "Swapping/Discarding".
constexpr bool InTitle(const SeriesRow& row) {
    return row.place == SeriesPlace::CURVE && row.switchText == nullptr;
}

inline constexpr size_t SERIES_TITLE_LENGTH = [] {
    size_t length = 0;
    for (const SeriesRow& row : SeriesCatalogue) {
        if (InTitle(row)) {
            length += (length > 0 ? 1 : 0) + std::char_traits<char>::length(row.readoutName);
        }
    }
    return length;
}();

inline constexpr std::array<char, SERIES_TITLE_LENGTH + 1> SeriesTitleText = [] {
    std::array<char, SERIES_TITLE_LENGTH + 1> text{};
    size_t used = 0;
    for (const SeriesRow& row : SeriesCatalogue) {
        if (!InTitle(row)) {
            continue;
        }
        if (used > 0) {
            text[used++] = '/';
        }
        for (const char* c = row.readoutName; *c != '\0'; ++c) {
            text[used++] = *c;
        }
    }
    text[used] = '\0';
    return text;
}();

// SPDX-License-Identifier: MIT
// What the monitor measures: the graphs it draws, one row each (the counter it plots, its names
// in the colour menu and the readout, its default colour and which display flag shows it), and
// the memory stall beside them. The sampler, the exchange,
// the history, the drawing, the readout and the menus follow the table.
#pragma once

#include "platform/counters.h"
#include "platform/pmtypes.h"

// The display flag that shows the swap-in graph (a bit of the settings' displayFlags).
inline constexpr USHORT DF_SWAPIN_GRAPH = 0x0400;

struct GraphRow {
    const char* counter;
    // "%s Graph" names the graph's colour submenu; "~" marks its mnemonic.
    const char* menuName;
    const char* readoutName;
    // Index into the colour table.
    UCHAR defaultColor;
    // The display flag that shows the graph; 0 for a graph always shown.
    USHORT shownBy;
};

inline constexpr int GRAPH_COUNT = 3;

inline constexpr GraphRow GraphTable[GRAPH_COUNT] = {
    {COUNTER_PSWPOUT, "~Swapping", "Swapping", 0, 0},
    {COUNTER_PGSTEAL_FILE, "~Discarding", "Discarding", 0, 0},
    {COUNTER_PSWPIN, "Swapping ~in", "Swapping in", 1, DF_SWAPIN_GRAPH},
};

// The memory stall, measured as the graphs are: the microseconds in which some task waited for
// memory, and in which all non-idle tasks did.
inline constexpr int STALL_COUNT = 2;
inline constexpr int STALL_SOME = 0;
inline constexpr int STALL_FULL = 1;
inline constexpr const char* StallCounters[STALL_COUNT] = {COUNTER_MEMORY_SOME,
                                                           COUNTER_MEMORY_FULL};

// Everything measured, in the exchange's order: the graphs, then the stall.
inline constexpr int MEASURED_COUNT = GRAPH_COUNT + STALL_COUNT;

// How a source is asked for them, in that order. pgsteal_file's advice for a node also switches
// on the scans and refaults the discards are judged beside, as the README's exporter flag does.
inline constexpr const char* DISCARD_STAND_INS[] = {"pgsteal_kswapd", "pgsteal_direct"};
inline constexpr CounterSpec MeasuredSpecs[MEASURED_COUNT] = {
    {COUNTER_PSWPOUT, "node_vmstat_pswpout", "pswpout", CounterUnit::PAGES, nullptr, 0},
    {COUNTER_PGSTEAL_FILE, "node_vmstat_pgsteal_file", "pgsteal_|pgscan_|workingset_",
     CounterUnit::PAGES, DISCARD_STAND_INS, 2},
    {COUNTER_PSWPIN, "node_vmstat_pswpin", "pswpin", CounterUnit::PAGES, nullptr, 0},
    {COUNTER_MEMORY_SOME, "node_pressure_memory_waiting_seconds_total", "",
     CounterUnit::STALL_MICROSECONDS, nullptr, 0},
    {COUNTER_MEMORY_FULL, "node_pressure_memory_stalled_seconds_total", "",
     CounterUnit::STALL_MICROSECONDS, nullptr, 0},
};

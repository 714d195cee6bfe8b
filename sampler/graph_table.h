// The graphs the monitor measures and draws, one row each: the counter it plots, its names in
// the colour menu and the readout, its default colour and whether its bursts are reported. The
// sampler, the exchange, the history, the drawing, the readout and the menus follow the table.
#pragma once

#include "platform/counters.h"
#include "platform/pmtypes.h"

struct GraphRow {
    const char* counter;
    // "%s Graph" names the graph's colour submenu; "~" marks its mnemonic.
    const char* menuName;
    const char* readoutName;
    // Index into the colour table.
    UCHAR defaultColor;
    // A measured second at or above the limit in this graph brings the burst report.
    bool reportsBursts;
};

inline constexpr int GRAPH_COUNT = 2;

inline constexpr GraphRow GraphTable[GRAPH_COUNT] = {
    {COUNTER_PSWPOUT, "~Swapping", "Swapping", 0, true},
    {COUNTER_PGSTEAL_FILE, "~Discarding", "Discarding", 0, true},
};

// SPDX-License-Identifier: MIT
#include "app/readout.h"
#include "app/monitor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/client_window.h"
#include "app/swap_user_lines.h"
#include "draw/plot_layout.h"
#include "history/graph_history.h"
#include "history/rates.h"
#include "platform/doscalls.h"
#include "platform/number_format.h"
#include "platform/pmwin.h"
#include "sampler/sample_exchange.h"
#include "shell/watched_source.h"
#include "shell/window_state.h"

namespace {

constexpr ULONG SECONDS_PER_DAY = 86400;
constexpr ULONG DEFAULT_PAGE_SIZE = 4096;

// The user's conventions for times.
COUNTRYINFO Country() {
    COUNTRYINFO country{};
    DosGetCtryInfo(&country);
    return country;
}

// "13:05:09", with the locale's separator, or on a 12-hour clock "1:05:09 PM".
void FormatClock(char* out, size_t size, ULONG seconds) {
    const COUNTRYINFO country = Country();
    const ULONG ofDay = seconds % SECONDS_PER_DAY;
    const auto hours = static_cast<unsigned long>(ofDay / 3600);
    const auto minutes = static_cast<unsigned long>(ofDay / 60 % 60);
    const auto secs = static_cast<unsigned long>(ofDay % 60);
    const char* sep = country.szTimeSeparator;
    // Room for the longest separators and day-half names; the caller's buffer takes what fits.
    char clock[48];
    if (country.fsTimeFmt != 0) {
        std::snprintf(clock, sizeof clock, "%02lu%s%02lu%s%02lu", hours, sep, minutes, sep, secs);
    } else {
        const unsigned long twelve = hours % 12 == 0 ? 12 : hours % 12;
        std::snprintf(clock, sizeof clock, "%lu%s%02lu%s%02lu %s", twelve, sep, minutes, sep, secs,
                      hours < 12 ? country.szAm : country.szPm);
    }
    const size_t length = std::min(std::strlen(clock), size - 1);
    std::memcpy(out, clock, length);
    out[length] = '\0';
}

ULONG PageSize() {
    ULONG bytes = 0;
    if (DosQuerySysInfo(QSV_PAGE_SIZE, QSV_PAGE_SIZE, &bytes, sizeof bytes) != 0 || bytes == 0) {
        return DEFAULT_PAGE_SIZE;
    }
    return bytes;
}

// "\nName: not measured", and why: the source's reason where the counter was missing, else
// the counter started anew (a restart, a reset, a rise no kernel can make).
size_t FormatUnmeasured(Monitor& monitor, char* text, size_t size, const char* name, int measured,
                        bool missing) {
    auto& exchange = monitor.sampler.exchange;
    char reason[REASON_SIZE] = "";
    if (missing) {
        QueryMissingReason(exchange, measured, reason, sizeof reason);
    } else {
        std::snprintf(reason, sizeof reason, "%s", "its counter started anew");
    }
    if (reason[0] == '\0') {
        return size_t(std::snprintf(text, size, "\n%s: not measured", name));
    }
    return size_t(std::snprintf(text, size, "\n%s: not measured (%s)", name, reason));
}

// The memory stall of the point, some task and all tasks waiting; or why there is none.
size_t FormatStall(Monitor& monitor, char* text, size_t size, USHORT position) {
    auto& history = monitor.history;
    const int some = GRAPH_COUNT + STALL_SOME;
    const int all = GRAPH_COUNT + STALL_FULL;
    const char* name = SeriesCatalogue[some].readoutName;
    if (history.stallMissing[STALL_SOME] || !PointMeasured(history, some, position)) {
        return FormatUnmeasured(
            monitor, text, size, name, some,
            history.stallMissing[STALL_SOME] || PointMissing(history, some, position));
    }
    char someShare[16];
    FormatPercent(someShare, sizeof someShare, history.stall[STALL_SOME][position]);
    if (history.stallMissing[STALL_FULL] || !PointMeasured(history, all, position)) {
        return size_t(std::snprintf(text, size, "\n%s: %s of the time", name, someShare));
    }
    char allShare[16];
    FormatPercent(allShare, sizeof allShare, history.stall[STALL_FULL][position]);
    return size_t(std::snprintf(text, size, "\n%s: %s of the time (%s: %s)", name, someShare,
                                SeriesCatalogue[all].readoutName, allShare));
}

// A curve switched off whose counter the source may well lack, and lacked over the point, has
// no line: an older kernel or an exporter without it is no fault to tell of.
bool QuietAbsence(Monitor& monitor, int g, USHORT position) {
    const auto& history = monitor.history;
    return SeriesCatalogue[g].sourceMayLack && !SeriesShown(monitor.settings, g) &&
           !PointMeasured(history, g, position) && PointMissing(history, g, position);
}

// A moving average stands in the curve: its raw interval value is worth showing too.
bool Smoothing(Monitor& monitor) {
    auto& history = monitor.history;
    return history.averageWindow != 0 && history.averageWindow != AVERAGE_EXPONENTIAL;
}

void Show(Monitor& monitor, SHORT x, SHORT y) {
    auto& layout = monitor.layout;
    auto& history = monitor.history;
    auto& window = monitor.window;
    auto& readout = monitor.readout;
    const LONG position = PlotPositionAt(layout, x, y);
    if (position < 0 || position >= CurvePointCount(history)) {
        HideReadout(monitor);
        return;
    }
    char text[READOUT_TEXT_SIZE];
    FormatReadout(monitor, text, sizeof text, USHORT(position));
    if (readout.shown && readout.x == x && readout.y == y && std::strcmp(text, readout.text) == 0) {
        return;
    }
    std::memcpy(readout.text, text, sizeof text);
    readout.shown = 1;
    readout.x = x;
    readout.y = y;
    WinShowReadout(window.hwndClient, x, y, readout.text);
}

}  // namespace

void ResetReadoutState(ReadoutState& readout) {
    readout = ReadoutState{};
}

void FormatReadout(Monitor& monitor, char* text, size_t size, USHORT position) {
    auto& history = monitor.history;
    auto& watchedSource = monitor.watchedSource;
    char from[16];
    char to[16];
    FormatClock(from, sizeof from, history.spanStart[position]);
    FormatClock(to, sizeof to, history.spanEnd[position]);
    // A node's readout says which machine it tells of, above the time.
    size_t used = size_t(std::snprintf(text, size, "%s%s%s-%s", watchedSource.name,
                                       WatchingNode(watchedSource) ? "\n" : "", from, to));
    const ULONG pageSize = PageSize();
    for (int g = 0; g < GRAPH_COUNT && used < size; ++g) {
        const char* name = SeriesCatalogue[g].readoutName;
        if (QuietAbsence(monitor, g, position)) {
            continue;
        }
        if (!PointMeasured(history, g, position)) {
            used += FormatUnmeasured(monitor, text + used, size - used, name, g,
                                     PointMissing(history, g, position));
            continue;
        }
        const ULONG value = history.values[g][position];
        char count[LOCALE_NUMBER_SIZE];
        FormatLocaleCount(value, count, sizeof count);
        const bool pages = SeriesCatalogue[g].description.unit == CounterUnit::PAGES;
        used += size_t(std::snprintf(text + used, size - used, "\n%s: %s%s", name, count,
                                     pages ? " pages/s" : "/s"));
        // Bytes only of pages, and only where the source tells its page size.
        if (pages && !watchedSource.noPageSize && used < size) {
            char bytes[LOCALE_NUMBER_SIZE];
            FormatLocaleBytesPerSecond(uint64_t(value) * pageSize, bytes, sizeof bytes);
            used += size_t(std::snprintf(text + used, size - used, ", %s", bytes));
        }
        if (Smoothing(monitor) && used < size) {
            FormatLocaleCount(RawValueAt(history, g, position), count, sizeof count);
            used += size_t(std::snprintf(text + used, size - used, " (raw %s)", count));
        }
    }
    if (used < size) {
        used += FormatStall(monitor, text + used, size - used, position);
    }
    if (used < size) {
        FormatSwapUserLines(SwapUsersAt(history, position), text + used, size - used);
    }
}

void ReadoutMouseMove(Monitor& monitor, MPARAM mp1) {
    Show(monitor, SHORT(SHORT1FROMMP(mp1)), SHORT(SHORT2FROMMP(mp1)));
}

void FollowReadout(Monitor& monitor) {
    auto& readout = monitor.readout;
    if (readout.shown) {
        Show(monitor, readout.x, readout.y);
    }
}

void HideReadout(Monitor& monitor) {
    auto& window = monitor.window;
    auto& readout = monitor.readout;
    if (!readout.shown) {
        return;
    }
    readout.shown = 0;
    readout.text[0] = '\0';
    WinHideReadout(window.hwndClient);
}

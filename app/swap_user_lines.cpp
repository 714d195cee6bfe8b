// SPDX-License-Identifier: MIT
#include "app/swap_user_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "history/graph_history.h"
#include "history/rates.h"
#include "platform/number_format.h"

namespace {

// "python3 (1234): 620 MiB to swap, 12 MiB back"; either part alone where the other moved none.
size_t FormatProcessLine(const KeptSwapUser& user, char* text, size_t size) {
    char out[LOCALE_NUMBER_SIZE];
    char back[LOCALE_NUMBER_SIZE];
    FormatSwapBytes(user.outBytes, out, sizeof out);
    FormatSwapBytes(user.backBytes, back, sizeof back);
    const auto pid = static_cast<unsigned long>(user.pid);
    // A side of zero bytes is left out of the line. Both figures are formatted beforehand, so the
    // branches differ only in their wording.
    if (user.backBytes == 0) {
        return size_t(std::snprintf(text, size, "\n%s (%lu): %s to swap", user.name, pid, out));
    }
    if (user.outBytes == 0) {
        return size_t(
            std::snprintf(text, size, "\n%s (%lu): %s back from swap", user.name, pid, back));
    }
    return size_t(
        std::snprintf(text, size, "\n%s (%lu): %s to swap, %s back", user.name, pid, out, back));
}

// "app-firefox.scope: stalled 41 % of the time", and the pages its memory.stat counted; the
// pages alone where no second of its stall was measured (no two sweeps a second apart).
size_t FormatGroupLine(const KeptSwapUser& user, char* text, size_t size) {
    // Counts stand in the line only when the flag says pages were measured and at least one of
    // them is not zero.
    const bool pages =
        (user.found & SWAP_USER_PAGES) != 0 && (user.pagesOut != 0 || user.pagesIn != 0);
    size_t used = size_t(std::snprintf(text, size, "\n%s:", user.name));
    // The stall part is also written when there are no pages to tell, so the line never ends at
    // the bare name. Checking used < size first keeps size - used, an unsigned difference, from
    // wrapping once the name alone filled the buffer.
    if ((user.stallNs != 0 || !pages) && used < size) {
        char share[16];
        FormatPercent(share, sizeof share, StallShare(user.stallUs, user.stallNs));
        used += size_t(std::snprintf(text + used, size - used, " stalled %s of the time%s", share,
                                     pages ? "," : ""));
    }
    if (!pages || used >= size) {
        return used;
    }
    char out[LOCALE_NUMBER_SIZE];
    char in[LOCALE_NUMBER_SIZE];
    FormatLocaleCount(user.pagesOut, out, sizeof out);
    FormatLocaleCount(user.pagesIn, in, sizeof in);
    return used +
           size_t(std::snprintf(text + used, size - used, " %s pages to swap, %s back", out, in));
}

}  // namespace

void FormatSwapBytes(uint64_t bytes, char* out, size_t size) {
    const ByteRateFigure figure = ByteRateInUnits(bytes);
    char whole[LOCALE_NUMBER_SIZE];
    // The figure comes in tenths, so adding 5 before dividing rounds to the nearest whole: 6195
    // tenths give 620, 6194 give 619.
    FormatLocaleCount((figure.tenths + 5) / 10, whole, sizeof whole);
    std::snprintf(out, size, "%s %s", whole, figure.unit);
}

void FormatPercent(char* out, size_t size, USHORT share) {
    // Half a percent is added before the division cuts: with a whole of 10000, a share of 4149
    // gives 41 and 4150 gives 42.
    std::snprintf(out, size, "%u %%", unsigned((share + STALL_WHOLE / 200) / (STALL_WHOLE / 100)));
}

size_t FormatSwapUserLines(const SwapUserList& list, char* text, size_t size) {
    constexpr int LINES = 3;
    const int groups = std::min<int>(list.groupCount, LINES);
    // One line is held back for a cgroup as soon as there is one: three processes and one cgroup
    // give two process lines and one cgroup line, while three processes alone take all three.
    const int processes = std::min<int>(list.processCount, groups > 0 ? LINES - 1 : LINES);
    size_t used = 0;
    // With a size of zero not even the terminator may be written, and both loops below are then
    // skipped.
    if (size != 0) {
        text[0] = '\0';
    }
    // A line that was cut still adds its full length, so used reaches size or passes it and both
    // loops stop. The result can therefore exceed what the buffer holds; compare it with size
    // before using it as an offset.
    for (int p = 0; p < processes && used < size; ++p) {
        used += FormatProcessLine(list.processes[p], text + used, size - used);
    }
    // Cgroups take whatever lines the processes left, so one process leaves room for two of them.
    for (int g = 0; g < std::min(groups, LINES - processes) && used < size; ++g) {
        used += FormatGroupLine(list.groups[g], text + used, size - used);
    }
    return used;
}

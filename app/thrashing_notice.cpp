// SPDX-License-Identifier: MIT
#include "app/thrashing_notice.h"
#include "app/monitor.h"

#include <atomic>
#include <cstdio>

#include "app/top_swapper.h"
#include "platform/host_name.h"
#include "platform/notifications.h"
#include "sampler/sample_exchange.h"
#include "shell/watched_source.h"

namespace {

// The node's host:port, or this machine's host name.
void MachineName(const Monitor& monitor, char* name, size_t size) {
    if (WatchingNode(monitor.watchedSource)) {
        std::snprintf(name, size, "%s", monitor.watchedSource.name);
    } else {
        QueryHostName(name, size);
    }
}

}  // namespace

void FormatThrashingSentence(char* text, size_t size, ULONG percent, ULONG seconds,
                             const char* who) {
    // Null and empty are treated alike, so the caller can pass an empty TopSwapperText straight on
    // and no stray "; " ends the sentence.
    const bool named = who != nullptr && who[0] != '\0';
    std::snprintf(text, size, "Memory thrashing: %lu %% stalled over %lu s%s%s",
                  static_cast<unsigned long>(percent), static_cast<unsigned long>(seconds),
                  named ? "; " : "", named ? who : "");
}

void TellThrashing(Monitor& monitor) {
    auto& exchange = monitor.sampler.exchange;
    auto& settings = monitor.settings;
    // Acquire pairs with the sampler's release.
    const uint16_t percent = exchange.thrashingPercent.exchange(0, std::memory_order_acquire);
    // The exchange has already put zero back, so a start is consumed even while notifications are
    // off, and switching them on later does not announce an old episode.
    if (percent == 0 || !settings.thrashingNotifications) {
        return;
    }
    char machine[COUNTER_SOURCE_NAME_SIZE];
    MachineName(monitor, machine, sizeof machine);
    char sentence[THRASHING_SENTENCE_SIZE];
    // The swapper is looked up over the same stallSeconds the sentence names. The temporary string
    // behind c_str() lives until this call ends, which is long enough because the text is copied
    // into sentence.
    FormatThrashingSentence(
        sentence, sizeof sentence, percent, monitor.sampler.setup.thrashing.stallSeconds,
        TopSwapperText(monitor, int(monitor.sampler.setup.thrashing.stallSeconds)).c_str());
    // The fixed words, the newline and the terminator take 13 bytes, so the 16 extra hold them
    // beside the longest machine name and sentence, and the newline is never cut off.
    char line[COUNTER_SOURCE_NAME_SIZE + THRASHING_SENTENCE_SIZE + 16];
    std::snprintf(line, sizeof line, "corvane: %s: %s\n", machine, sentence);
    SendDesktopNotification(machine, sentence, line);
}

#include "platform/qt/qt_timers.h"

#include <array>
#include <chrono>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_windows.h"
#include "platform/worker_wake.h"

namespace {

struct TimerEntry {
    HWND hwnd;  // 0: free
    USHORT id;
    QPointer<QTimer> timer;  // the window's widget owns it; single-shot, armed for each tick
    USHORT milliseconds;
    TimerDue due;
};

constexpr size_t MAX_TIMERS = 16;
std::array<TimerEntry, MAX_TIMERS> timers{};

TimerEntry* Find(HWND hwnd, USHORT id) {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd == hwnd && entry.id == id && entry.hwnd != 0) {
            return &entry;
        }
    }
    return nullptr;
}

bool WholePictureHeld(const QWidget* client) {
    return !QtClientInvalid(client);
}

void Arm(QTimer& timer, int64_t now, int64_t at) {
    const int64_t millisecond = 1000000;
    timer.start(
        std::chrono::milliseconds(at > now ? (at - now + millisecond - 1) / millisecond : 0));
}

// The next tick is armed before this one is delivered, as a periodic timer would be, so that
// the window may stop or restart its timer from the tick.
void Tick(HWND hwnd, USHORT id) {
    TimerEntry* entry = Find(hwnd, id);
    if (entry == nullptr || !entry->timer || QtWindowAt(hwnd) == nullptr) {
        return;
    }
    const int64_t now = WakeClockNow();
    if (TickWaitsForWorker(now, entry->due.follows)) {
        Arm(*entry->timer, now, now + TICK_RECHECK_NANOSECONDS);
        return;
    }
    entry->due = NextTimerDue(now, entry->due.at, entry->milliseconds);
    Arm(*entry->timer, now, entry->due.at);
    QtHoldBlits();
    WinSendMsg(hwnd, WM_TIMER, MPFROMSHORT(id), 0);
    QtReleaseBlits(WholePictureHeld);
}

// A stopped timer keeps its Qt timer for the next start: a timer is often stopped from its
// own tick, where the timer must live on.
TimerEntry* NewEntry(HWND hwnd, USHORT id, QWidget* owner) {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd == 0) {
            entry = TimerEntry{hwnd, id, new QTimer(owner), 0, TimerDue{}};
            entry.timer->setTimerType(Qt::PreciseTimer);
            entry.timer->setSingleShot(true);
            QObject::connect(entry.timer, &QTimer::timeout, entry.timer,
                             [hwnd, id] { Tick(hwnd, id); });
            return &entry;
        }
    }
    return nullptr;
}

void Free(TimerEntry& entry) {
    if (entry.timer) {
        entry.timer->stop();
        entry.timer->deleteLater();
    }
    entry = TimerEntry{};
}

}  // namespace

USHORT WinStartTimer(HAB, HWND hwnd, USHORT timerId, USHORT milliseconds) {
    const WindowEntry* window = QtWindowAt(hwnd);
    if (window == nullptr || !window->widget || timerId == 0) {
        return 0;
    }
    TimerEntry* entry = Find(hwnd, timerId);
    if (entry != nullptr && !entry->timer) {
        Free(*entry);
        entry = nullptr;
    }
    if (entry == nullptr) {
        entry = NewEntry(hwnd, timerId, window->widget);
    }
    if (entry == nullptr) {
        return 0;
    }
    // The first tick comes a whole period after the start; later ones may follow the program's
    // sleeping thread.
    const int64_t now = WakeClockNow();
    entry->milliseconds = milliseconds;
    entry->due = TimerDue{now + int64_t(milliseconds) * 1000000, 0};
    Arm(*entry->timer, now, entry->due.at);
    return timerId;
}

BOOL WinStopTimer(HAB, HWND hwnd, USHORT timerId) {
    TimerEntry* entry = Find(hwnd, timerId);
    if (entry == nullptr || !entry->timer || !entry->timer->isActive()) {
        return FALSE;
    }
    entry->timer->stop();
    return TRUE;
}

void QtStopTimersOf(HWND hwnd) {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd == hwnd && hwnd != 0) {
            Free(entry);
        }
    }
}

void ResetQtTimers() {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd != 0) {
            Free(entry);
        }
    }
}

#include "platform/qt/qt_timers.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_windows.h"
#include "platform/worker_wake.h"

namespace {

// Each tick is armed for its own moment, which a Qt timer could do only by registering itself
// anew, an allocation every tick; a timer file of the monotonic clock is set in place, to the
// nanosecond.
struct TimerEntry {
    HWND hwnd = 0;  // 0: free
    USHORT id = 0;
    int fd = -1;                         // the timer file, -1 when none
    QPointer<QSocketNotifier> notifier;  // the window's widget owns it
    bool armed = false;
    USHORT milliseconds = 0;
    TimerDue due{};
};

constexpr size_t MAX_TIMERS = 16;
constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
std::array<TimerEntry, MAX_TIMERS> timers;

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

// A moment already past fires at once; 0 would disarm instead.
void Arm(TimerEntry& entry, int64_t at) {
    at = at > 0 ? at : 1;
    itimerspec when{};
    when.it_value.tv_sec = time_t(at / NANOSECONDS_PER_SECOND);
    when.it_value.tv_nsec = long(at % NANOSECONDS_PER_SECOND);
    entry.armed = timerfd_settime(entry.fd, TFD_TIMER_ABSTIME, &when, nullptr) == 0;
}

void Disarm(TimerEntry& entry) {
    const itimerspec never{};
    timerfd_settime(entry.fd, 0, &never, nullptr);
    entry.armed = false;
}

// The next tick is armed before this one is delivered, as a periodic timer would be, so that
// the window may stop or restart its timer from the tick.
void Tick(HWND hwnd, USHORT id) {
    TimerEntry* entry = Find(hwnd, id);
    if (entry == nullptr) {
        return;
    }
    uint64_t expirations = 0;
    if (read(entry->fd, &expirations, sizeof expirations) != ssize_t(sizeof expirations)) {
        return;
    }
    entry->armed = false;
    if (QtWindowAt(hwnd) == nullptr) {
        return;
    }
    const int64_t now = WakeClockNow();
    if (TickWaitsForWorker(now, entry->due.follows)) {
        Arm(*entry, now + TICK_RECHECK_NANOSECONDS);
        return;
    }
    entry->due = NextTimerDue(now, entry->due.at, entry->milliseconds);
    Arm(*entry, entry->due.at);
    QtHoldBlits();
    WinSendMsg(hwnd, WM_TIMER, MPFROMSHORT(id), 0);
    QtReleaseBlits(WholePictureHeld);
}

// A stopped timer keeps its file and notifier for the next start: a timer is often stopped
// from its own tick.
TimerEntry* NewEntry(HWND hwnd, USHORT id, QWidget* owner) {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd != 0) {
            continue;
        }
        const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        entry =
            TimerEntry{hwnd,  id, fd,        new QSocketNotifier(fd, QSocketNotifier::Read, owner),
                       false, 0,  TimerDue{}};
        QObject::connect(entry.notifier, &QSocketNotifier::activated, entry.notifier,
                         [hwnd, id] { Tick(hwnd, id); });
        return &entry;
    }
    return nullptr;
}

// The notifier lets go of the file before the file is closed, so no later file that gets the
// same number is watched in its place.
void Free(TimerEntry& entry) {
    if (entry.notifier) {
        entry.notifier->setEnabled(false);
        entry.notifier->deleteLater();
    }
    if (entry.fd >= 0) {
        close(entry.fd);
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
    if (entry != nullptr && !entry->notifier) {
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
    entry->milliseconds = milliseconds;
    entry->due = TimerDue{WakeClockNow() + int64_t(milliseconds) * 1000000, 0};
    Arm(*entry, entry->due.at);
    return entry->armed ? timerId : 0;
}

BOOL WinStopTimer(HAB, HWND hwnd, USHORT timerId) {
    TimerEntry* entry = Find(hwnd, timerId);
    if (entry == nullptr || !entry->notifier || !entry->armed) {
        return FALSE;
    }
    Disarm(*entry);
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

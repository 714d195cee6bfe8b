#include "platform/qt/qt_timers.h"

#include <array>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_windows.h"

namespace {

struct TimerEntry {
    HWND hwnd;  // 0: free
    USHORT id;
    QPointer<QTimer> timer;  // the window's widget owns it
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

// A stopped timer keeps its Qt timer for the next start: a timer is often stopped from its
// own tick, where the timer must live on.
TimerEntry* NewEntry(HWND hwnd, USHORT id, QWidget* owner) {
    for (TimerEntry& entry : timers) {
        if (entry.hwnd == 0) {
            entry = TimerEntry{hwnd, id, new QTimer(owner)};
            entry.timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(entry.timer, &QTimer::timeout, entry.timer, [hwnd, id] {
                if (QtWindowAt(hwnd) != nullptr) {
                    QtHoldBlits();
                    WinSendMsg(hwnd, WM_TIMER, MPFROMSHORT(id), 0);
                    QtReleaseBlits(WholePictureHeld);
                }
            });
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
    entry->timer->start(milliseconds);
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

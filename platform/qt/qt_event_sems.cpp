// SPDX-License-Identifier: MIT
#include "platform/qt/qt_event_sems.h"

#include <array>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_windows.h"

namespace {

struct Association {
    HEV hev = 0;  // 0: free
    HWND hwnd = 0;
    USHORT msg = 0;  // 0: the association has ended; the notifier waits for the next one
    QPointer<QSocketNotifier> notifier;  // the window's widget owns it
};

constexpr size_t MAX_ASSOCIATIONS = 8;
std::array<Association, MAX_ASSOCIATIONS> associations;

// The entry of hev; with 0, a free one. nullptr if there is none.
Association* Find(HEV hev) {
    for (Association& entry : associations) {
        if (entry.hev == hev) {
            return &entry;
        }
    }
    return nullptr;
}

bool WholePictureHeld(const QWidget* client) {
    return !QtClientInvalid(client);
}

// What the message draws reaches the screen before it has been handled.
void Deliver(HEV hev) {
    Association* entry = hev != 0 ? Find(hev) : nullptr;
    ULONG posts = 0;
    if (entry == nullptr || entry->msg == 0 || DosResetEventSem(hev, &posts) != 0) {
        return;
    }
    QtHoldBlits();
    WinSendMsg(entry->hwnd, entry->msg, MPARAM(posts), 0);
    QtReleaseBlits(WholePictureHeld);
}

// The notifier lets go of the descriptor before the entry is forgotten, so a later semaphore
// that gets the same descriptor number is not watched in its place.
void Free(Association& entry) {
    if (entry.notifier) {
        entry.notifier->setEnabled(false);
        entry.notifier->deleteLater();
    }
    entry = Association{};
}

}  // namespace

BOOL WinAssociateEventSem(HWND hwnd, HEV hev, USHORT msg) {
    Association* entry = hev != 0 ? Find(hev) : nullptr;
    if (msg == 0) {
        if (entry == nullptr || entry->hwnd != hwnd) {
            return FALSE;
        }
        entry->msg = 0;
        if (entry->notifier) {
            entry->notifier->setEnabled(false);
        }
        return TRUE;
    }
    const WindowEntry* window = QtWindowAt(hwnd);
    const int fd = EventSemDescriptor(hev);
    if (window == nullptr || !window->widget || fd < 0) {
        return FALSE;
    }
    if (entry != nullptr && (entry->hwnd != hwnd || !entry->notifier)) {
        Free(*entry);
        entry = nullptr;
    }
    if (entry == nullptr) {
        entry = Find(0);
        if (entry == nullptr) {
            return FALSE;
        }
        entry->hev = hev;
        entry->hwnd = hwnd;
        entry->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window->widget);
        QObject::connect(entry->notifier, &QSocketNotifier::activated, entry->notifier,
                         [hev] { Deliver(hev); });
    }
    // A semaphore posted meanwhile is delivered at once: its descriptor is readable.
    entry->msg = msg;
    entry->notifier->setEnabled(true);
    return TRUE;
}

void QtEndEventSemsOf(HWND hwnd) {
    for (Association& entry : associations) {
        if (entry.hwnd == hwnd && hwnd != 0) {
            Free(entry);
        }
    }
}

void ResetQtEventSems() {
    for (Association& entry : associations) {
        if (entry.hev != 0) {
            Free(entry);
        }
    }
}

// SPDX-License-Identifier: MIT
#include "platform/qt/qt_pointers.h"

#include <QCursor>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_frame.h"

namespace {

struct SystemPointer {
    SHORT id;
    Qt::CursorShape shape;
};

// The pointer handle of entry i is i + 1.
constexpr SystemPointer SYSTEM_POINTERS[] = {
    {SPTR_ARROW, Qt::ArrowCursor},
    {SPTR_WAIT, Qt::WaitCursor},
};
constexpr HPOINTER POINTER_COUNT = sizeof(SYSTEM_POINTERS) / sizeof(SYSTEM_POINTERS[0]);

// Zero means that no pointer has been set yet. Any other value lies between 1 and POINTER_COUNT,
// because WinSetPointer refuses the rest, and QtApplyPointer relies on this when it indexes the
// table.
HPOINTER currentPointer = 0;

}  // namespace

// An id at index 1, such as SPTR_WAIT, gives handle 2; an id outside the table gives 0, which
// WinSetPointer refuses.
HPOINTER WinQuerySysPointer(HWND, SHORT pointerId, BOOL) {
    for (HPOINTER i = 0; i < POINTER_COUNT; i++) {
        if (SYSTEM_POINTERS[i].id == pointerId) {
            return i + 1;
        }
    }
    return 0;
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    if (pointer == 0 || pointer > POINTER_COUNT) {
        return FALSE;
    }
    // Stored before the loop, since QtApplyPointer reads the shape from here.
    currentPointer = pointer;
    for (QWidget* client : QtClientWidgets()) {
        QtApplyPointer(client);
    }
    return TRUE;
}

void QtApplyPointer(QWidget* client) {
    if (client != nullptr && currentPointer != 0) {
        const Qt::CursorShape shape = SYSTEM_POINTERS[currentPointer - 1].shape;
        if (client->cursor().shape() != shape) {
            client->setCursor(shape);
        }
    }
}

void ResetQtPointers() {
    currentPointer = 0;
}

// SPDX-License-Identifier: MIT
#include "platform/qt/qt_window_manager.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QWidget>

#include "platform/pmwin.h"
#include "platform/qt/qt_display_probe.h"
#include "platform/qt/qt_end_signals.h"
#include "platform/qt/qt_event_sems.h"
#include "platform/qt/qt_frame.h"
#include "platform/qt/qt_light_paths.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_modal.h"
#include "platform/qt/qt_pointers.h"
#include "platform/qt/qt_readout.h"
#include "platform/qt/qt_windows.h"

namespace {

constexpr HAB ANCHOR_BLOCK = 1;
constexpr HMQ MESSAGE_QUEUE = 1;
constexpr size_t MAX_CLASSES = 8;
constexpr size_t CLASS_NAME_SIZE = 32;

// A slot is free while windowClass.name is null. Once taken, that pointer refers to the slot's own
// name array, so a slot copied elsewhere would still point into the old one.
struct ClassSlot {
    char name[CLASS_NAME_SIZE];
    WindowClass windowClass;
};

std::array<ClassSlot, MAX_CLASSES> classes{};
// Set by QtPostQuit and used up by WinGetMsg when it reports WM_QUIT.
bool quitPosted = false;

// Qt keeps argc and argv for the life of the application, and takes its own options out.
char programName[] = "corvane";
std::vector<char*> arguments = {programName, nullptr};
int argc = 1;
QApplication* ownApplication = nullptr;

// The value of the toolkit option name ("-platform", "--platform", "-platform=xcb"), or nullptr.
const char* ToolkitOption(const char* name) {
    for (int i = 1; i < argc; ++i) {
        const char* token = arguments[size_t(i)];
        token += token[0] == '-' && token[1] == '-' ? 2 : 1;
        const size_t length = std::strlen(name);
        if (std::strncmp(token, name, length) != 0) {
            continue;
        }
        // For "-platform=xcb" the name is 8 characters long, token[8] is '=' and the answer is
        // "xcb". A longer option such as "-platformtheme" shares the prefix but has neither '='
        // nor the end of the string here, so the search goes on.
        if (token[length] == '=') {
            return token + length + 1;
        }
        if (token[length] == '\0' && i + 1 < argc) {
            return arguments[size_t(i) + 1];
        }
    }
    return nullptr;
}

}  // namespace

// The result points into the class table: registering the same name again changes it in place, and
// ResetQtWindowManager empties it. The name must not be null.
const WindowClass* QtFindClass(const char* name) {
    for (const ClassSlot& slot : classes) {
        if (slot.windowClass.name != nullptr && std::strcmp(slot.name, name) == 0) {
            return &slot.windowClass;
        }
    }
    return nullptr;
}

void QtPostQuit() {
    quitPosted = true;
    // WinGetMsg may be asleep inside processEvents, where the flag alone would not be noticed
    // until the next event; waking the dispatcher makes it return and look.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

void ResetQtWindowManager() {
    ResetQtReadout();
    ResetQtEventSems();
    ResetQtFrames();
    ResetQtWindowTable();
    ResetQtPointers();
    ResetQtModal();
    classes = {};
    quitPosted = false;
}

// Belongs before WinInitialize, which searches these arguments and hands the array to Qt. Only the
// pointers are copied, so the strings must outlive the application.
void WinSetToolkitArguments(int count, char** given) {
    if (count < 1 || given == nullptr) {
        return;
    }
    arguments.assign(given, given + count);
    arguments.push_back(nullptr);
    argc = count;
}

HAB WinInitialize(USHORT) {
    // An application that exists already is used as it is. ownApplication is not set for it, so
    // WinTerminate leaves it alive.
    if (QApplication::instance() != nullptr) {
        return ANCHOR_BLOCK;
    }
    // The display and the platform given on the command line win over the environment, for Qt
    // and for the look at the display before it.
    if (const char* display = ToolkitOption("display")) {
        qputenv("DISPLAY", display);
    }
    if (const char* platform = ToolkitOption("platform")) {
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // Without a display Qt prints several lines and aborts; one clear line is better.
    const std::string problem = QtDisplayProblem();
    if (!problem.empty()) {
        std::fprintf(stderr, "corvane: %s\n", problem.c_str());
        return 0;
    }
    QtPreferLightPaths();
    ownApplication = QtStartApplication(argc, arguments.data());
    // The loop ends by WM_QUIT alone: a message box closing while the frame is hidden must not
    // end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QtWatchEndSignals();
    return ANCHOR_BLOCK;
}

BOOL WinTerminate(HAB hab) {
    if (hab != ANCHOR_BLOCK) {
        return FALSE;
    }
    // Widgets must be gone before the QApplication is deleted, so the reset comes first.
    ResetQtWindowManager();
    QtStopWatchingEndSignals();
    delete ownApplication;
    ownApplication = nullptr;
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, SHORT) {
    return hab == ANCHOR_BLOCK && QApplication::instance() != nullptr ? MESSAGE_QUEUE : 0;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    return hmq == MESSAGE_QUEUE ? TRUE : FALSE;
}

BOOL WinRegisterClass(HAB, const char* className, PFNWP windowProc, ULONG classStyle, USHORT) {
    // The longest name accepted has 31 characters, which leaves room for the terminator that
    // strcpy writes below.
    if (className == nullptr || windowProc == nullptr ||
        std::strlen(className) >= CLASS_NAME_SIZE) {
        return FALSE;
    }
    ClassSlot* slot = nullptr;
    // One pass looks for both the same name and the first free slot. It does not stop at a free
    // slot, because a match replaces the old registration and must win. With all eight slots
    // taken, a ninth name is refused.
    for (ClassSlot& candidate : classes) {
        if (candidate.windowClass.name != nullptr && std::strcmp(candidate.name, className) == 0) {
            slot = &candidate;
            break;
        }
        if (slot == nullptr && candidate.windowClass.name == nullptr) {
            slot = &candidate;
        }
    }
    if (slot == nullptr) {
        return FALSE;
    }
    std::strcpy(slot->name, className);
    slot->windowClass = WindowClass{slot->name, windowProc, classStyle};
    return TRUE;
}

// Sleeps until Qt has something to deliver, then answers TRUE with an empty message, which
// WinDispatchMsg ignores. FALSE with WM_QUIT ends the caller's loop; without an application that
// happens at once, instead of spinning.
BOOL WinGetMsg(HAB, QMSG* msg, HWND, USHORT, USHORT) {
    if (msg != nullptr) {
        *msg = QMSG{};
    }
    if (!quitPosted && QApplication::instance() != nullptr) {
        // Qt delivers the events to their windows itself; there is nothing left to dispatch.
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents called outside a running event loop can leave objects given to deleteLater
        // waiting, so they are destroyed here on each pass.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An event just delivered may have posted the quit; looking again reports it now rather
        // than after another wait.
        if (!quitPosted) {
            return TRUE;
        }
    }
    // The quit is reported once, so a message loop started later runs normally.
    quitPosted = false;
    if (msg != nullptr) {
        msg->msg = WM_QUIT;
    }
    return FALSE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* msg) {
    if (msg == nullptr || msg->hwnd == 0 || msg->msg == 0) {
        return 0;
    }
    return WinSendMsg(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
}

// The receiver runs before this returns; nothing is queued. An unknown handle answers 0.
MRESULT WinSendMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return 0;
    }
    switch (entry->kind) {
        case WindowKind::Client:
        case WindowKind::Dialog:
            return QtCallProc(hwnd, msg, mp1, mp2);
        case WindowKind::Frame:
            return QtFrameProc(hwnd, msg, mp1, mp2);
        case WindowKind::FrameControl:
            return entry->id == FID_MENU ? QtMenuProc(hwnd, msg, mp1, mp2) : 0;
        default:
            return 0;
    }
}

MRESULT WinDefWindowProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return 0;
    }
    // These windows have their behaviour in QtFrameProc and QtMenuProc, reached through
    // WinSendMsg. Those must not hand the same message back here for the same window, or the calls
    // would never end.
    if (entry->kind == WindowKind::Frame || entry->kind == WindowKind::FrameControl) {
        return WinSendMsg(hwnd, msg, mp1, mp2);
    }
    switch (msg) {
        case WM_CLOSE:
            QtPostQuit();
            return 0;
        case WM_PAINT:
            QtValidateClient(hwnd);
            return 0;
        default:
            return 0;
    }
}

HWND WinQueryWindow(HWND hwnd, SHORT relation, BOOL) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    return entry != nullptr && relation == QW_PARENT ? entry->parent : 0;
}

HWND WinWindowFromID(HWND parent, USHORT id) {
    return QtFindChild(parent, id);
}

BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL) {
    WindowEntry* entry = QtWindowAt(hwnd);
    // Frame controls leave their frame for the object window and come back; the frame lays
    // itself out again on WM_UPDATEFRAME.
    if (entry == nullptr || entry->kind != WindowKind::FrameControl ||
        (newParent != HWND_OBJECT && newParent != entry->owner)) {
        return FALSE;
    }
    // Only the parent changes. The owner stays, and the check above uses it to recognise the frame
    // to which the control may return.
    entry->parent = newParent;
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, const char* text) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return FALSE;
    }
    // A dialog item is addressed through its dialog and id, so the call is passed on before the
    // widget is looked at.
    if (entry->kind == WindowKind::DialogItem) {
        return WinSetDlgItemText(entry->owner, entry->id, text);
    }
    if ((entry->kind == WindowKind::Frame || entry->kind == WindowKind::Dialog) && entry->widget) {
        entry->widget->setWindowTitle(QtText(text));
        return TRUE;
    }
    return FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || !entry->widget) {
        return FALSE;
    }
    if (entry->kind == WindowKind::Frame) {
        QtShowFrame(hwnd, show != FALSE);
    } else {
        entry->widget->setVisible(show != FALSE);
    }
    return TRUE;
}

BOOL WinSetFocus(HWND, HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr || !entry->widget) {
        return FALSE;
    }
    // A frame is a top-level window and is activated as a whole; for other kinds the keyboard
    // focus goes to the widget itself.
    if (entry->kind == WindowKind::Frame) {
        entry->widget->activateWindow();
    } else {
        entry->widget->setFocus(Qt::OtherFocusReason);
    }
    return TRUE;
}

// SPDX-License-Identifier: MIT
// The frame's life and the Win* calls on it: the table of frames, creation with menu bar,
// keys and client, destruction, placement and its query, invalidation, and the client's device
// context and screen presentation spaces.
#include "platform/qt/qt_frame.h"

#include <array>

#include <QGuiApplication>
#include <QMenuBar>
#include <QWidget>

#include "platform/frame_model.h"
#include "platform/pmwin.h"
#include "platform/qt/qt_bridge.h"
#include "platform/qt/qt_event_sems.h"
#include "platform/qt/qt_frame_state.h"
#include "platform/qt/qt_menus.h"
#include "platform/qt/qt_pointers.h"
#include "platform/qt/qt_window_manager.h"
#include "platform/qt/qt_windows.h"
#include "platform/resources.h"

namespace {

// With four slots taken, NewFrame finds none and a fifth WinCreateStdWindow gives its new handle
// back and returns 0.
constexpr size_t MAX_FRAMES = 4;

// A slot is free while its model.frame is 0. Slots stay put but are reused, so code that sends a
// message, whose handler may destroy the frame, must look the frame up by handle again instead of
// keeping its pointer.
std::array<FrameState, MAX_FRAMES> frames{};

// Indexed by FrameControl, so the order must match that enumeration; NewControl and QtFrameControl
// both rely on it.
constexpr USHORT CONTROL_IDS[FC_COUNT] = {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU};

FrameState* NewFrame(HWND hwnd) {
    for (FrameState& frame : frames) {
        if (frame.model.frame == 0) {
            // Clears whatever the slot's last frame left behind; storing the handle in the new
            // model is what marks the slot as taken.
            frame = FrameState{};
            frame.model = NewFrameModel(hwnd, 0, false);
            return &frame;
        }
    }
    return nullptr;
}

// The frame of a frame handle itself, nullptr for anything else.
FrameState* FrameAt(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    return entry != nullptr && entry->kind == WindowKind::Frame ? QtFrameOf(hwnd) : nullptr;
}

// A control is only an entry in the window table, without a widget. Its owner ties it to the frame
// for good, while its parent says whether it is attached: QtFrameOf goes by the owner and so still
// finds the frame of a control that has been given another parent.
HWND NewControl(FrameState& frame, FrameControl slot) {
    const HWND hwnd = QtNewWindow(WindowKind::FrameControl);
    if (WindowEntry* entry = QtWindowAt(hwnd)) {
        entry->id = CONTROL_IDS[slot];
        entry->owner = frame.model.frame;
        entry->parent = frame.model.frame;
        frame.controls[slot] = hwnd;
    }
    return hwnd;
}

HWND NewClient(FrameState& frame, const WindowClass& windowClass) {
    const HWND hwnd = QtNewWindow(WindowKind::Client);
    WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return 0;
    }
    QWidget* widget = QtNewClientWidget(frame.widget);
    entry->id = FID_CLIENT;
    entry->owner = frame.model.frame;
    entry->parent = frame.model.frame;
    entry->proc = windowClass.proc;
    entry->classStyle = windowClass.style;
    entry->widget = widget;
    // The model and the entry's owner must be set before WM_CREATE is sent, since calls the client
    // makes from its handler find the frame through them.
    frame.model.client = hwnd;
    frame.model.moveNotify = (windowClass.style & CS_MOVENOTIFY) != 0;
    frame.clientWidget = widget;
    QtApplyPointer(widget);
    return hwnd;
}

// Frees the frame's handles and widgets without telling anyone.
void DiscardFrame(FrameState& frame) {
    // The semaphore associations go first, while the handles they are kept under and the widget
    // that owns their notifiers still exist.
    QtEndEventSemsOf(frame.model.client);
    QtEndEventSemsOf(frame.model.frame);
    for (const HWND control : frame.controls) {
        QtFreeWindow(control);
    }
    QtFreeWindow(frame.model.client);
    QtFreeWindow(frame.model.frame);
    // The surface is released before the widgets are deleted, because it is found through the
    // client widget.
    QtReleaseSurface(frame.clientWidget);
    delete frame.widget.data();
    frame = FrameState{};
}

}  // namespace

FrameState* QtFrameOf(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    if (entry == nullptr) {
        return nullptr;
    }
    HWND frameHandle = 0;
    if (entry->kind == WindowKind::Frame) {
        frameHandle = hwnd;
    } else if (entry->kind == WindowKind::Client || entry->kind == WindowKind::FrameControl) {
        frameHandle = entry->owner;
    }
    for (FrameState& frame : frames) {
        // A free slot holds 0 as its frame, so without the test for 0 a client or control with no
        // owner would match the first free slot.
        if (frameHandle != 0 && frame.model.frame == frameHandle) {
            return &frame;
        }
    }
    return nullptr;
}

FrameState* QtFrameOfWidget(const QWidget* widget) {
    for (FrameState& frame : frames) {
        // A frame created without a client class has a null clientWidget, which a null widget
        // would otherwise match.
        if (frame.model.frame != 0 && widget != nullptr &&
            (frame.widget == widget || frame.clientWidget == widget)) {
            return &frame;
        }
    }
    return nullptr;
}

bool QtControlAttached(const FrameState& frame, FrameControl control) {
    const WindowEntry* entry = QtWindowAt(frame.controls[control]);
    return entry != nullptr && entry->parent == frame.model.frame;
}

HWND QtFrameClient(HWND hwnd) {
    const FrameState* frame = QtFrameOf(hwnd);
    return frame != nullptr ? frame->model.client : 0;
}

HWND QtFrameControl(HWND hwnd, USHORT id) {
    const FrameState* frame = QtFrameOf(hwnd);
    // Gives 0 for a control the frame was created without, and for an id outside the table such as
    // FID_CLIENT, which QtFrameClient answers.
    for (size_t slot = 0; frame != nullptr && slot < FC_COUNT; slot++) {
        if (CONTROL_IDS[slot] == id) {
            return frame->controls[slot];
        }
    }
    return 0;
}

QMenuBar* QtFrameMenuBar(HWND hwnd) {
    const FrameState* frame = QtFrameOf(hwnd);
    return frame != nullptr ? frame->menuBar.data() : nullptr;
}

QWidget* QtFrameWidget(HWND hwnd) {
    const FrameState* frame = QtFrameOf(hwnd);
    return frame != nullptr ? frame->widget.data() : nullptr;
}

std::vector<QWidget*> QtClientWidgets() {
    std::vector<QWidget*> clients;
    for (const FrameState& frame : frames) {
        if (frame.model.frame != 0 && frame.clientWidget) {
            clients.push_back(frame.clientWidget);
        }
    }
    return clients;
}

bool QtClientInvalid(const QWidget* client) {
    const FrameState* frame = QtFrameOfWidget(client);
    // The lookup also accepts the frame's own top-level widget, for which the answer must be
    // false; hence the second comparison.
    return frame != nullptr && frame->clientWidget == client && frame->clientInvalid;
}

void QtCloseFrames() {
    // A client may destroy its frame while handling WM_CLOSE. The loop walks the fixed slots, so
    // it stays valid and skips a slot emptied meanwhile.
    for (FrameState& frame : frames) {
        if (frame.model.frame != 0) {
            QtFrameCloseRequested(frame);
        }
    }
}

void QtShowFrame(HWND hwnd, bool show) {
    if (FrameState* frame = FrameAt(hwnd)) {
        FrameShow(frame->model, show);
    }
}

void QtValidateClient(HWND client) {
    // Only the client's own handle validates; the handle of the frame or of a control leaves the
    // flag as it is.
    if (FrameState* frame = QtFrameOf(client); frame != nullptr && frame->model.client == client) {
        frame->clientInvalid = false;
    }
}

void ResetQtFrames() {
    // Unlike DiscardFrame, this leaves window handles, semaphore associations and surfaces alone.
    // Deleting the null widget of a free slot does nothing.
    for (FrameState& frame : frames) {
        delete frame.widget.data();
        frame = FrameState{};
    }
}

QWidget* QtClientWidget(HWND hwnd) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    return entry != nullptr && entry->kind == WindowKind::Client ? entry->widget.data() : nullptr;
}

HWND WinCreateStdWindow(HWND, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG, HMODULE, USHORT resourceId, HWND* clientOut,
                        void* clientUserPointer) {
    // Qt cannot create a widget without an application object, so creation fails here instead of
    // ending the process.
    if (QGuiApplication::instance() == nullptr) {
        return 0;
    }
    const ULONG flags = createFlags != nullptr ? *createFlags : 0;
    const WindowClass* windowClass = clientClass != nullptr ? QtFindClass(clientClass) : nullptr;
    // An unknown class fails before anything is allocated; a null class name is allowed and gives
    // a frame without a client.
    if (clientClass != nullptr && windowClass == nullptr) {
        return 0;
    }
    const HWND hwnd = QtNewWindow(WindowKind::Frame);
    FrameState* frame = hwnd != 0 ? NewFrame(hwnd) : nullptr;
    if (frame == nullptr) {
        QtFreeWindow(hwnd);
        return 0;
    }
    QWidget* widget = QtNewFrameWidget();
    QtWindowAt(hwnd)->parent = HWND_DESKTOP;
    QtWindowAt(hwnd)->widget = widget;
    frame->widget = widget;
    frame->decorated = (flags & FCF_TITLEBAR) != 0;
    if (flags & FCF_TITLEBAR) {
        NewControl(*frame, FC_TITLEBAR);
    }
    if (flags & FCF_SYSMENU) {
        NewControl(*frame, FC_SYSMENU);
    }
    // Both buttons share one control: FCF_MINBUTTON alone creates FC_MINMAX just as both flags
    // together do.
    if (flags & (FCF_MINBUTTON | FCF_MAXBUTTON)) {
        NewControl(*frame, FC_MINMAX);
    }
    if (const MenuTemplate* menu = (flags & FCF_MENU) ? ModuleMenu(resourceId) : nullptr) {
        NewControl(*frame, FC_MENU);
        frame->menuBar = QtBuildMenuBar(hwnd, widget, *menu);
    }
    if (const AccelTable* keys =
            (frameStyle & FS_ACCELTABLE) ? ModuleAccelTable(resourceId) : nullptr) {
        QtBuildAccelerators(hwnd, widget, *keys);
    }
    // The frame procedure derives decorations and menu visibility from the attached controls, not
    // from the flags passed along, so the controls and the menu bar must exist by now. With no
    // flags at all there is no title bar control and the window becomes frameless.
    QtFrameProc(hwnd, WM_UPDATEFRAME, MPFROMSHORT(USHORT(flags)), 0);
    if (title != nullptr) {
        widget->setWindowTitle(QtText(title));
    }
    const HWND client = windowClass != nullptr ? NewClient(*frame, *windowClass) : 0;
    // Layout and user pointer come before WM_CREATE, so the client's handler already finds its
    // size below the menu bar and its own data.
    QtLayoutFrame(*frame);
    SetWindowUserPointer(client, clientUserPointer);
    if (client != 0 && WinSendMsg(client, WM_CREATE, 0, 0) != 0) {
        // The client refused its creation.
        if (FrameState* refused = QtFrameOf(hwnd)) {
            // Found again by handle, since the client may have destroyed the frame itself before
            // refusing.
            DiscardFrame(*refused);
        }
        return 0;
    }
    // The WM_CREATE handler may have destroyed the frame even though it returned 0; the earlier
    // pointer could then refer to an emptied or reused slot.
    frame = QtFrameOf(hwnd);
    if (frame == nullptr) {
        return 0;
    }
    // The client may already have shown the frame from its WM_CREATE handler.
    if ((frameStyle & WS_VISIBLE) && !frame->widget->isVisible()) {
        FrameShow(frame->model, true);
    }
    FrameReport(frame->model);
    // Written only on success: after a failure the caller's variable keeps its old value.
    if (clientOut != nullptr) {
        *clientOut = client;
    }
    return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
    FrameState* frame = FrameAt(hwnd);
    if (frame == nullptr) {
        return FALSE;
    }
    if (frame->model.client != 0) {
        // Sent while handles, widgets and surface still exist, so the client can use them for its
        // cleanup.
        WinSendMsg(frame->model.client, WM_DESTROY, 0, 0);
    }
    // The lookup is repeated because the handler may already have brought the frame down; the
    // result is TRUE either way.
    if (FrameState* still = QtFrameOf(hwnd)) {
        DiscardFrame(*still);
    }
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy,
                     USHORT fs) {
    FrameState* frame = FrameAt(hwnd);
    if (frame == nullptr) {
        return FALSE;
    }
    FrameSetWindowPos(frame->model, insertBehind, x, y, cx, cy, fs);
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
    const FrameState* frame = FrameAt(hwnd);
    if (frame == nullptr || swp == nullptr) {
        return FALSE;
    }
    *swp = FrameQueryPos(frame->model);
    return TRUE;
}

// The rectangle is ignored and the client becomes invalid as a whole. A frame handle reaches the
// client only with includeChildren, and a frame control's handle returns TRUE without repainting
// anything.
BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL includeChildren) {
    const WindowEntry* entry = QtWindowAt(hwnd);
    FrameState* frame = QtFrameOf(hwnd);
    if (entry == nullptr || frame == nullptr) {
        return FALSE;
    }
    if (entry->kind == WindowKind::Client ||
        (entry->kind == WindowKind::Frame && includeChildren)) {
        // Set before update(), which only queues a paint: until QtValidateClient clears it,
        // QtClientInvalid reports that the client still owes a whole picture.
        frame->clientInvalid = true;
        if (frame->clientWidget) {
            frame->clientWidget->update();
        }
    }
    if (entry->kind == WindowKind::Frame) {
        frame->widget->update();
    }
    return TRUE;
}

HDC WinOpenWindowDC(HWND hwnd) {
    // Only a client handle has a device context or, in WinGetPS, a presentation space; a frame or
    // control handle yields 0.
    QWidget* client = QtClientWidget(hwnd);
    return client != nullptr ? QtOpenSurface(client) : 0;
}

HPS WinGetPS(HWND hwnd) {
    const QWidget* client = QtClientWidget(hwnd);
    return client != nullptr ? QtNewScreenPS(QtSurfaceOf(client)) : 0;
}

BOOL WinReleasePS(HPS hps) {
    return QtReleaseScreenPS(hps);
}

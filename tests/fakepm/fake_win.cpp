// SPDX-License-Identifier: MIT
#include "tests/fakepm/fake_win.h"

#include <algorithm>
#include <cstring>

#include "platform/doscalls.h"
#include "platform/help_window.h"
#include "platform/pmwin.h"
#include "platform/resources.h"
#include "tests/fakepm/fake_dialogs.h"
#include "tests/fakepm/fake_log.h"

// Plays the window manager for tests: one main frame with fixed handles, further frames with
// generated ones, a menu tree, a message queue and message boxes, all held in fakeWin.
// WinCreateStdWindow builds the windows and runs WM_CREATE inside the call. WinSendMsg then routes
// by handle to the menu, a frame, a dialog or a client's procedure, while posted messages wait in
// the queue for WinGetMsg and WinDispatchMsg. The main frame's size and state go through a frame
// model, for which the Layer functions answer from fakeWin. A class must be registered before a
// window can be created from it.
FakeWinState fakeWin;

namespace {

FakeWindow* Find(HWND hwnd) {
    auto it = fakeWin.windows.find(hwnd);
    return it == fakeWin.windows.end() ? nullptr : &it->second;
}

// ---- menu tree ----

size_t BuildMenu(const MenuTemplate& tmpl, size_t i, uint8_t level,
                 std::vector<FakeMenuItem>& out) {
    // The template is a flat list in which depth is a level number. Each call consumes items of
    // its own level and returns the index of the first shallower one. For levels 1, 2, 2, 1 with a
    // submenu at index 0, the inner call takes indexes 1 and 2 and returns 3, where the outer loop
    // goes on.
    while (i < tmpl.count && tmpl.items[i].level >= level) {
        const MenuItemTemplate& t = tmpl.items[i++];
        if (t.level > level) {
            continue;  // deeper than any open submenu: not part of the tree
        }
        FakeMenuItem item{t.id, t.text ? t.text : "", t.style, t.attribute, false, {}};
        if (t.style & MIS_SUBMENU) {
            i = BuildMenu(tmpl, i, uint8_t(level + 1), item.submenu);
        }
        out.push_back(std::move(item));
    }
    return i;
}

// The item and the menu that holds it.
std::pair<FakeMenuItem*, std::vector<FakeMenuItem>*> Search(std::vector<FakeMenuItem>& items,
                                                            USHORT id) {
    // Depth first, with an item tested before its submenu, so the first of two equal ids wins.
    // Both pointers point into the vectors and do not survive an insertion or removal there.
    for (FakeMenuItem& item : items) {
        if (item.id == id) {
            return {&item, &items};
        }
        auto found = Search(item.submenu, id);
        if (found.first) {
            return found;
        }
    }
    return {nullptr, nullptr};
}

void CollectChecked(const std::vector<FakeMenuItem>& items, std::vector<USHORT>& out) {
    for (const FakeMenuItem& item : items) {
        if (item.attribute & MIA_CHECKED) {
            out.push_back(item.id);
        }
        // Submenus are searched even under an unchecked item, so the ids come out in menu order
        // with a parent ahead of its children.
        CollectChecked(item.submenu, out);
    }
}

// Each message names its item by the low word of mp1, wherever in the tree it sits. An id that is
// not found answers 0, the same as an unhandled message.
MRESULT MenuMessage(USHORT msg, MPARAM mp1, MPARAM mp2) {
    const USHORT id = SHORT1FROMMP(mp1);
    auto [item, siblings] = Search(fakeWin.menu, id);
    if (item == nullptr) {
        return 0;
    }
    switch (msg) {
        case MM_DELETEITEM:
            // The pointer difference gives the item's index in its own menu. After the erase, item
            // must not be used again; the answer is the number of items left in that menu.
            siblings->erase(siblings->begin() + (item - siblings->data()));
            return MRESULT(siblings->size());
        case MM_SETITEMTEXT: {
            const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
            item->text = text ? text : "";
            return TRUE;
        }
        case MM_SETITEMATTR: {
            const USHORT mask = SHORT1FROMMP(mp2);
            // The low word of mp2 is the mask and the high word the new bits; bits outside the
            // mask keep their value. With attribute 5, mask 6 and value 2, 5 & ~6 leaves 1 and 2 &
            // 6 gives 2, so the result is 3.
            item->attribute = USHORT((item->attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
            return TRUE;
        }
        case MM_QUERYITEMATTR:
            return item->attribute & SHORT1FROMMP(mp2);
        case MM_QUERYITEMTEXT: {
            char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
            const size_t capacity = SHORT2FROMMP(mp1);
            // Without a buffer the answer is the full text length, not counting the terminator, so
            // a caller can ask for the size first.
            if (buffer == nullptr || capacity == 0) {
                return MRESULT(item->text.size());
            }
            // One byte is held back for the terminator: "Close" into a capacity of 4 copies "Clo"
            // and answers 3.
            const size_t n = std::min(item->text.size(), capacity - 1);
            std::memcpy(buffer, item->text.data(), n);
            buffer[n] = '\0';
            return MRESULT(n);
        }
        case MM_SELECTITEM:
            // Selection is exclusive within one menu only; items in other menus keep theirs.
            for (FakeMenuItem& sibling : *siblings) {
                sibling.selected = false;
            }
            item->selected = true;
            return TRUE;
        default:
            return 0;
    }
}

// ---- frame ----

MRESULT Deliver(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    FakeWindow* w = Find(hwnd);
    // A window without a procedure, such as a frame control, answers 0 just like an unknown
    // handle.
    return w && w->proc ? w->proc(hwnd, msg, mp1, mp2) : 0;
}

MRESULT FrameMessage(USHORT msg, MPARAM mp1, MPARAM) {
    switch (msg) {
        case WM_UPDATEFRAME:
            fakeWin.updateFrameMasks.push_back(SHORT1FROMMP(mp1));
            FrameReport(fakeWin.frame);
            return TRUE;
        case WM_SYSCOMMAND:
            FrameSysCommand(fakeWin.frame, SHORT1FROMMP(mp1));
            return 0;
        case WM_TRACKFRAME:
            fakeWin.trackFrames++;
            if (fakeWin.onTrackFrame) {
                fakeWin.onTrackFrame();
            }
            return TRUE;
        case WM_CLOSE:
            // Closing is the client's decision, so the frame passes it on through WinSendMsg,
            // which also puts the forwarded message in the log.
            return WinSendMsg(FAKE_HWND_CLIENT, WM_CLOSE, 0, 0);
        default:
            return 0;
    }
}

void AddWindow(HWND hwnd, HWND parent, USHORT id) {
    fakeWin.windows[hwnd] = FakeWindow{parent, id, nullptr, 0, {}, false};
}

// A frame created while the first stands: a frame and its client, whose WM_CREATE runs inside.
HWND CreateOtherFrame(HWND parent, ULONG frameStyle, const std::pair<PFNWP, ULONG>& cls,
                      const char* title, HWND* clientOut, void* clientUserPointer) {
    // The handles are 0x10 apart with the client right after its frame: the second such frame gets
    // the first handle plus 0x10. The counter also advances for a creation that is then refused,
    // so a handle does not come back before a reset.
    const HWND frame = FAKE_HWND_OTHER_FRAME_FIRST + HWND(0x10 * fakeWin.otherFramesCreated++);
    const HWND client = frame + 1;
    AddWindow(frame, parent, 0);
    fakeWin.windows[frame].text = title ? title : "";
    AddWindow(client, frame, FID_CLIENT);
    fakeWin.windows[client].proc = cls.first;
    fakeWin.windows[client].classStyle = cls.second;
    // The pointer and the window entries must be in place before WM_CREATE is sent, since the
    // client's procedure is found through them and may ask for its pointer.
    fakeWin.userPointers[client] = clientUserPointer;
    fakeWin.otherFrames[frame] = client;
    // A refusal takes back all four entries and returns before clientOut is written.
    if (WinSendMsg(client, WM_CREATE, 0, 0) != 0) {
        fakeWin.windows.erase(frame);
        fakeWin.windows.erase(client);
        fakeWin.userPointers.erase(client);
        fakeWin.otherFrames.erase(frame);
        return 0;
    }
    fakeWin.windows[frame].visible = (frameStyle & WS_VISIBLE) != 0;
    if (clientOut) {
        *clientOut = client;
    }
    return frame;
}

// Answers false for a handle that is not one of the further frames, which lets WinDestroyWindow go
// on to try the main frame.
bool DestroyOtherFrame(HWND frame) {
    const auto found = fakeWin.otherFrames.find(frame);
    if (found == fakeWin.otherFrames.end()) {
        return false;
    }
    const HWND client = found->second;
    // Sent while the client is still registered, so its procedure can be reached and can still
    // read its user pointer. The entries go only afterwards.
    WinSendMsg(client, WM_DESTROY, 0, 0);
    // As the real layer ends them with the window.
    for (auto it = fakeWin.associations.begin(); it != fakeWin.associations.end();) {
        it = it->second.first == client ? fakeWin.associations.erase(it) : std::next(it);
    }
    fakeWin.windows.erase(frame);
    fakeWin.windows.erase(client);
    fakeWin.userPointers.erase(client);
    fakeWin.otherFrames.erase(frame);
    return true;
}

}  // namespace

FrameShape LayerMeasureFrame(HWND) {
    // Minimized wins over maximized: a frame with both flags measures as its normal rectangle.
    const FrameRect outer =
        fakeWin.frame.maximized && !fakeWin.frame.minimized ? fakeWin.workArea : fakeWin.normalRect;
    // The title bar and the menu take height only while they are children of the frame, so moving
    // one to the object window makes the client area taller at the next measurement.
    const SIZEL decorations{2 * FAKE_BORDER,
                            2 * FAKE_BORDER +
                                (FakeAttached(FAKE_HWND_TITLEBAR) ? FAKE_TITLEBAR_CY : 0) +
                                (FakeAttached(FAKE_HWND_MENU) ? FAKE_MENU_CY : 0)};
    // A frame smaller than its decorations yields a client size of 0, not a negative one.
    const SIZEL client{std::max<LONG>(outer.cx - decorations.cx, 0),
                       std::max<LONG>(outer.cy - decorations.cy, 0)};
    return FrameShape{outer, client, decorations,
                      !fakeWin.frame.minimized && !fakeWin.frame.maximized};
}

void LayerPlaceFrame(HWND, const FrameRect& outer) {
    // Only the normal rectangle changes. While the frame is maximized, LayerMeasureFrame keeps
    // answering the work area, and the new place shows once that state ends.
    fakeWin.normalRect = outer;
}

// The state is the model's alone.
void LayerTakeFrameState(HWND, bool, bool) {}

FrameRect LayerWorkArea() {
    return fakeWin.workArea;
}

std::vector<FrameRect> LayerScreenAreas() {
    return {fakeWin.workArea};
}

std::vector<FrameRect> LayerScreens() {
    // The whole screen is a constant, whereas the work area is state that a test may change.
    return {FAKE_SCREEN};
}

void LayerClientResizing(HWND, SIZEL) {}

void LayerShowFrame(HWND frame, bool show) {
    if (FakeWindow* w = Find(frame)) {
        w->visible = show;
    }
}

void LayerRaiseFrame(HWND) {}

namespace {

// A window of the frame, or a dialog or its item.
bool NamesWindow(HWND hwnd) {
    return hwnd != 0 && (fakeWin.windows.count(hwnd) != 0 || FakeIsDialogHandle(hwnd));
}

}  // namespace

void ResetFakeWin() {
    // Assigning a fresh state also drops the hooks, the queue, the associations and the registered
    // classes, so a test has to set up again whatever it needs.
    fakeWin = FakeWinState{};
}

BOOL SetWindowUserPointer(HWND hwnd, void* pointer) {
    // Refusing unknown handles keeps stray entries out of the map; WindowUserPointer applies the
    // same test.
    if (!NamesWindow(hwnd)) {
        return FALSE;
    }
    fakeWin.userPointers[hwnd] = pointer;
    return TRUE;
}

void* WindowUserPointer(HWND hwnd) {
    if (!NamesWindow(hwnd)) {
        return nullptr;
    }
    const auto kept = fakeWin.userPointers.find(hwnd);
    // A null answer can mean an unknown window, a pointer never set or one set to null.
    return kept != fakeWin.userPointers.end() ? kept->second : nullptr;
}

void FakePostMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    // Goes to the back of the queue and is not logged here; the log sees the message when
    // WinDispatchMsg handles it.
    fakeWin.queue.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}});
}

std::pair<SHORT, SHORT> FakeClientSize() {
    const SIZEL client = LayerMeasureFrame(FAKE_HWND_FRAME).client;
    return {SHORT(client.cx), SHORT(client.cy)};
}

bool FakeAttached(HWND control) {
    const FakeWindow* w = Find(control);
    // The parent is the only record of attachment, which WinSetParent changes.
    return w && w->parent == FAKE_HWND_FRAME;
}

const FakeMenuItem* FakeMenuFind(USHORT id) {
    // The pointer is good only until the menu changes, for instance through MM_DELETEITEM.
    return Search(fakeWin.menu, id).first;
}

bool FakeMenuChecked(USHORT id) {
    const FakeMenuItem* item = FakeMenuFind(id);
    return item && (item->attribute & MIA_CHECKED);
}

std::vector<USHORT> FakeMenuCheckedItems() {
    std::vector<USHORT> ids;
    CollectChecked(fakeWin.menu, ids);
    return ids;
}

// ---- queue, classes, windows ----

void WinSetToolkitArguments(int argc, char** argv) {
    fakeLog.Add("WinSetToolkitArguments", {argc});
    fakeWin.toolkitArguments.assign(argv, argv + argc);
}

HAB WinInitialize(USHORT options) {
    fakeLog.Add("WinInitialize", {options});
    return fakeWin.initializeFails ? 0 : FAKE_HAB;
}

BOOL WinTerminate(HAB hab) {
    fakeLog.Add("WinTerminate", {LONG(hab)});
    return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, SHORT queueSize) {
    fakeLog.Add("WinCreateMsgQueue", {LONG(hab), queueSize});
    return FAKE_HMQ;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
    fakeLog.Add("WinDestroyMsgQueue", {LONG(hmq)});
    return TRUE;
}

BOOL WinRegisterClass(HAB hab, const char* className, PFNWP windowProc, ULONG classStyle,
                      USHORT windowDataBytes) {
    fakeLog.Add("WinRegisterClass", {LONG(hab), LONG(classStyle), windowDataBytes},
                className ? className : "");
    // Registering a name again replaces its procedure and style. Windows already created keep the
    // ones they copied.
    fakeWin.classes[className ? className : ""] = {windowProc, classStyle};
    return TRUE;
}

HWND WinCreateStdWindow(HWND parent, ULONG frameStyle, ULONG* createFlags, const char* clientClass,
                        const char* title, ULONG clientStyle, HMODULE module, USHORT resourceId,
                        HWND* clientOut, void* clientUserPointer) {
    fakeLog.Add("WinCreateStdWindow",
                {LONG(parent), LONG(frameStyle), createFlags ? LONG(*createFlags) : 0,
                 LONG(clientStyle), LONG(module), resourceId},
                clientClass ? clientClass : "");
    auto cls = fakeWin.classes.find(clientClass ? clientClass : "");
    // The call is logged before this check, so a test also sees an attempt with an unregistered
    // class.
    if (cls == fakeWin.classes.end()) {
        return 0;
    }
    // The fixed handles belong to one frame at a time; while it exists, further frames get
    // generated handles and none of the controls or the menu.
    if (fakeWin.frameExists) {
        return CreateOtherFrame(parent, frameStyle, cls->second, title, clientOut,
                                clientUserPointer);
    }
    AddWindow(FAKE_HWND_FRAME, parent, 0);
    fakeWin.windows[FAKE_HWND_FRAME].text = title ? title : "";
    AddWindow(FAKE_HWND_CLIENT, FAKE_HWND_FRAME, FID_CLIENT);
    fakeWin.windows[FAKE_HWND_CLIENT].proc = cls->second.first;
    fakeWin.windows[FAKE_HWND_CLIENT].classStyle = cls->second.second;
    AddWindow(FAKE_HWND_TITLEBAR, FAKE_HWND_FRAME, FID_TITLEBAR);
    AddWindow(FAKE_HWND_SYSMENU, FAKE_HWND_FRAME, FID_SYSMENU);
    AddWindow(FAKE_HWND_MINMAX, FAKE_HWND_FRAME, FID_MINMAX);
    AddWindow(FAKE_HWND_MENU, FAKE_HWND_FRAME, FID_MENU);
    fakeWin.menu.clear();
    if (const MenuTemplate* tmpl = ModuleMenu(resourceId)) {
        // Top-level items are level 1 in the template, so the build starts there at index 0.
        BuildMenu(*tmpl, 0, 1, fakeWin.menu);
    }
    fakeWin.frameExists = true;
    fakeWin.frameDestroyed = false;
    fakeWin.frame =
        NewFrameModel(FAKE_HWND_FRAME, FAKE_HWND_CLIENT, (cls->second.second & CS_MOVENOTIFY) != 0);
    // Set before WM_CREATE runs, so a LayerPlaceFrame call made during that message is not
    // overwritten.
    fakeWin.normalRect = fakeWin.shellPosition;
    fakeWin.userPointers[FAKE_HWND_CLIENT] = clientUserPointer;
    // A non-zero answer to WM_CREATE stops the creation.
    if (WinSendMsg(FAKE_HWND_CLIENT, WM_CREATE, 0, 0) != 0) {
        fakeWin.windows.clear();
        fakeWin.userPointers.clear();
        fakeWin.frameExists = false;
        fakeWin.frame = FrameModel{};
        return 0;
    }
    // The handler of WM_CREATE may have shown the frame already; the check avoids showing it a
    // second time.
    if ((frameStyle & WS_VISIBLE) && !fakeWin.windows[FAKE_HWND_FRAME].visible) {
        FrameShow(fakeWin.frame, true);
    }
    // Comes after the client has accepted its creation and after the frame is shown. The client
    // handle is written later still, so a procedure called from here cannot rely on the caller's
    // variable.
    FrameReport(fakeWin.frame);
    if (clientOut) {
        *clientOut = FAKE_HWND_CLIENT;
    }
    return FAKE_HWND_FRAME;
}

BOOL WinDestroyWindow(HWND hwnd) {
    fakeLog.Add("WinDestroyWindow", {LONG(hwnd)});
    if (DestroyOtherFrame(hwnd)) {
        return TRUE;
    }
    // Of the main frame's windows only the frame itself can be destroyed; its client and controls
    // go with it.
    if (hwnd != FAKE_HWND_FRAME || !fakeWin.frameExists) {
        return FALSE;
    }
    // The windows and the user pointer are still there while the client handles this; they are
    // removed below.
    WinSendMsg(FAKE_HWND_CLIENT, WM_DESTROY, 0, 0);
    // The other frames stand on.
    for (auto it = fakeWin.windows.begin(); it != fakeWin.windows.end();) {
        // The first test keeps a further frame, the second keeps its client, whose parent is that
        // frame.
        const bool other = fakeWin.otherFrames.count(it->first) != 0 ||
                           fakeWin.otherFrames.count(it->second.parent) != 0;
        it = other ? std::next(it) : fakeWin.windows.erase(it);
    }
    // Has to follow the loop above, because it keeps just the pointers whose handles are still in
    // the window map.
    for (auto it = fakeWin.userPointers.begin(); it != fakeWin.userPointers.end();) {
        it = fakeWin.windows.count(it->first) != 0 ? std::next(it) : fakeWin.userPointers.erase(it);
    }
    fakeWin.frameExists = false;
    fakeWin.frameDestroyed = true;
    fakeWin.frame = FrameModel{};
    return TRUE;
}

BOOL WinGetMsg(HAB, QMSG* msg, HWND, USHORT, USHORT) {
    // The hook runs only when the queue is empty and may post messages, which this same call then
    // returns.
    if (fakeWin.queue.empty() && fakeWin.onIdle) {
        fakeWin.onIdle();
    }
    // A posted semaphore comes as its message once the queue holds nothing else.
    for (const auto& [hev, target] : fakeWin.associations) {
        ULONG posts = 0;
        // The queue is tested first, so a semaphore is not reset while a message waits. Once one
        // has been turned into a message, the queue is no longer empty and the others keep their
        // posts for a later call. Three posts arrive as one message with 3 in mp1.
        if (fakeWin.queue.empty() && DosResetEventSem(hev, &posts) == 0) {
            FakePostMsg(target.first, target.second, MPARAM(posts), 0);
        }
    }
    if (fakeWin.queue.empty()) {
        // With nothing left the loop ends instead of blocking, and msg is not written.
        return FALSE;
    }
    *msg = fakeWin.queue.front();
    fakeWin.queue.pop_front();
    // WM_QUIT is taken off the queue and copied to msg as well, though the answer is FALSE.
    return msg->msg == WM_QUIT ? FALSE : TRUE;
}

MRESULT WinDispatchMsg(HAB, const QMSG* msg) {
    fakeLog.Add("WinDispatchMsg", {LONG(msg->hwnd), msg->msg, LONG(msg->mp1), LONG(msg->mp2)});
    // Goes straight to the window's procedure and not through WinSendMsg, so a dispatched message
    // is logged once, as a dispatch.
    return Deliver(msg->hwnd, msg->msg, msg->mp1, msg->mp2);
}

MRESULT WinDefWindowProc(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    fakeLog.Add("WinDefWindowProc", {LONG(hwnd), msg, LONG(mp1), LONG(mp2)});
    if (msg == WM_CLOSE) {
        fakeWin.quitPosted = true;
        // Posted, not acted on at once: messages already in the queue are still returned before
        // WinGetMsg reaches the quit message.
        FakePostMsg(0, WM_QUIT, 0, 0);
    }
    return 0;
}

MRESULT WinSendMsg(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    std::string text;
    // The other arguments are logged as numbers, so the text is copied here while the pointer in
    // mp2 can still be read.
    if (msg == MM_SETITEMTEXT) {
        const char* p = static_cast<const char*>(PVOIDFROMMP(mp2));
        text = p ? p : "";
    }
    // Logged before delivery, so messages sent by the handler follow this one in the log.
    fakeLog.Add("WinSendMsg", {LONG(hwnd), msg, LONG(mp1), LONG(mp2)}, text);
    if (hwnd == FAKE_HWND_MENU) {
        return Find(hwnd) ? MenuMessage(msg, mp1, mp2) : 0;
    }
    if (hwnd == FAKE_HWND_FRAME) {
        return fakeWin.frameExists ? FrameMessage(msg, mp1, mp2) : 0;
    }
    if (const auto other = fakeWin.otherFrames.find(hwnd); other != fakeWin.otherFrames.end()) {
        // A further frame has no procedure of its own; it hands WM_CLOSE to its client and answers
        // 0 to the rest.
        return msg == WM_CLOSE ? WinSendMsg(other->second, WM_CLOSE, 0, 0) : 0;
    }
    if (FakeIsDialogHandle(hwnd)) {
        return FakeDialogSendMsg(hwnd, msg, mp1, mp2);
    }
    return Deliver(hwnd, msg, mp1, mp2);
}

HWND WinQueryWindow(HWND hwnd, SHORT relation, BOOL lock) {
    fakeLog.Add("WinQueryWindow", {LONG(hwnd), relation, LONG(lock)});
    const FakeWindow* w = Find(hwnd);
    // Only the parent relation is modelled; others answer 0, as does an unknown window.
    return w && relation == QW_PARENT ? w->parent : 0;
}

HWND WinWindowFromID(HWND parent, USHORT id) {
    fakeLog.Add("WinWindowFromID", {LONG(parent), id});
    if (FakeIsDialogHandle(parent)) {
        return FakeDialogWindowFromID(parent, id);
    }
    for (const auto& [hwnd, w] : fakeWin.windows) {
        // Looks at direct children only. A control moved to the object window is therefore no
        // longer found under the frame, but is found under HWND_OBJECT.
        if (w.parent == parent && w.id == id) {
            return hwnd;
        }
    }
    return 0;
}

BOOL WinSetParent(HWND hwnd, HWND newParent, BOOL redraw) {
    fakeLog.Add("WinSetParent", {LONG(hwnd), LONG(newParent), LONG(redraw)});
    FakeWindow* w = Find(hwnd);
    // Frame controls leave their frame for the object window and come back.
    const bool control = hwnd != FAKE_HWND_FRAME && hwnd != FAKE_HWND_CLIENT;
    if (w == nullptr || !control || (newParent != HWND_OBJECT && newParent != FAKE_HWND_FRAME)) {
        return FALSE;
    }
    // Nothing else has to be updated: FakeAttached and LayerMeasureFrame read the parent afresh
    // each time.
    w->parent = newParent;
    return TRUE;
}

BOOL WinSetWindowText(HWND hwnd, const char* text) {
    fakeLog.Add("WinSetWindowText", {LONG(hwnd)}, text ? text : "");
    FakeWindow* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    w->text = text ? text : "";
    return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, SHORT x, SHORT y, SHORT cx, SHORT cy,
                     USHORT fs) {
    fakeLog.Add("WinSetWindowPos", {LONG(hwnd), LONG(insertBehind), x, y, cx, cy, fs});
    FakeWindow* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // Only the main frame is moved, through the model; for other known windows the call is logged
    // and answers TRUE with nothing changed.
    if (hwnd == FAKE_HWND_FRAME) {
        FrameSetWindowPos(fakeWin.frame, insertBehind, x, y, cx, cy, fs);
    }
    return TRUE;
}

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
    fakeLog.Add("WinQueryWindowPos", {LONG(hwnd)});
    if (hwnd != FAKE_HWND_FRAME || !fakeWin.frameExists || swp == nullptr) {
        return FALSE;
    }
    *swp = FrameQueryPos(fakeWin.frame);
    return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
    fakeLog.Add("WinShowWindow", {LONG(hwnd), LONG(show)});
    FakeWindow* w = Find(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    // The main frame's visibility goes through the model, while other windows have their flag set
    // directly.
    if (hwnd == FAKE_HWND_FRAME) {
        FrameShow(fakeWin.frame, show != FALSE);
    } else {
        w->visible = show != FALSE;
    }
    return TRUE;
}

BOOL WinIsWindowShowing(HWND hwnd) {
    fakeLog.Add("WinIsWindowShowing", {LONG(hwnd)});
    // The handle is logged but does not affect the answer, which depends on the main frame's
    // minimized state and the test's covered flag.
    return fakeWin.frame.minimized || fakeWin.covered ? FALSE : TRUE;
}

BOOL WinSetFocus(HWND desktop, HWND hwnd) {
    fakeLog.Add("WinSetFocus", {LONG(desktop), LONG(hwnd)});
    // A dialog or its item keeps its own focus record, so fakeWin.focus stays as it was.
    if (FakeIsDialogHandle(hwnd)) {
        return FakeDialogSetFocus(hwnd);
    }
    fakeWin.focus = hwnd;
    return TRUE;
}

LONG WinQuerySysValue(HWND desktop, SHORT index) {
    fakeLog.Add("WinQuerySysValue", {LONG(desktop), index});
    if (index == SV_CXSCREEN || index == SV_CYSCREEN) {
        return index == SV_CXSCREEN ? FAKE_SCREEN.cx : FAKE_SCREEN.cy;
    }
    // Any index not handled above ends here and answers 0.
    return index == SV_CANPLACEWINDOWS && fakeWin.canPlaceWindows ? 1 : 0;
}

BOOL WinQueryDesktopWorkArea(HWND desktop, RECTL* area) {
    fakeLog.Add("WinQueryDesktopWorkArea", {LONG(desktop)});
    // The area is kept as origin and size but answered as edges: origin 10, 20 with size 300 by
    // 200 becomes 10, 20, 310, 220.
    const FrameRect& work = fakeWin.workArea;
    *area = RECTL{work.x, work.y, work.x + work.cx, work.y + work.cy};
    return TRUE;
}

BOOL WinSetAccessibleText(HWND hwnd, const char* name, PFNDESCRIBE describe) {
    fakeLog.Add("WinSetAccessibleText", {LONG(hwnd)}, name);
    fakeWin.accessibleName = name;
    fakeWin.describe = describe;
    return TRUE;
}

BOOL WinAccessibleChanged(HWND hwnd) {
    fakeLog.Add("WinAccessibleChanged", {LONG(hwnd)});
    return TRUE;
}

ULONG WinAddSwitchEntry(const SWCNTRL* entry) {
    // The title may fill its array without a terminator, so its length is bounded by the array
    // size.
    fakeLog.Add("WinAddSwitchEntry", {LONG(entry->hwnd), entry->idProcess},
                std::string(entry->szSwtitle, strnlen(entry->szSwtitle, sizeof entry->szSwtitle)));
    fakeWin.switchEntry = *entry;
    // Handles count up from 1, so a success is never 0. Only the latest entry is kept for
    // inspection.
    return ULONG(++fakeWin.switchEntries);
}

// ---- event semaphores, boxes, pointers, invalidation ----

BOOL WinAssociateEventSem(HWND hwnd, HEV hev, USHORT msg) {
    fakeLog.Add("WinAssociateEventSem", {LONG(hwnd), LONG(hev), msg});
    if (hev == 0) {
        return FALSE;
    }
    // A zero message ends the association, but only for the window that holds it; another window's
    // attempt fails and changes nothing.
    if (msg == 0) {
        const auto found = fakeWin.associations.find(hev);
        if (found == fakeWin.associations.end() || found->second.first != hwnd) {
            return FALSE;
        }
        fakeWin.associations.erase(found);
        return TRUE;
    }
    if (Find(hwnd) == nullptr) {
        return FALSE;
    }
    // The map is keyed by semaphore, so a second association of the same one replaces its window
    // and message.
    fakeWin.associations[hev] = {hwnd, msg};
    return TRUE;
}

bool FakeWakeAssociated(HWND hwnd) {
    for (const auto& [hev, target] : fakeWin.associations) {
        if (target.first == hwnd) {
            return true;
        }
    }
    return false;
}

int FakeDeliverEventSems() {
    int delivered = 0;
    // A copy: a message may end or make associations.
    const auto associations = fakeWin.associations;
    for (const auto& [hev, target] : associations) {
        ULONG posts = 0;
        // Skips a semaphore whose association an earlier message has ended; one added meanwhile is
        // not in the copy and waits for the next call. A reset that does not answer 0 sends
        // nothing.
        if (fakeWin.associations.count(hev) != 0 && DosResetEventSem(hev, &posts) == 0) {
            WinSendMsg(target.first, target.second, MPARAM(posts), 0);
            delivered++;
        }
    }
    return delivered;
}

USHORT WinMessageBox(HWND parent, HWND owner, const char* text, const char* caption,
                     USHORT windowId, USHORT style) {
    fakeLog.Add("WinMessageBox", {LONG(parent), LONG(owner)}, text ? text : "");
    // Taken before the hook runs, so the record tells whether the client had a semaphore
    // associated when the box opened.
    const bool running = FakeWakeAssociated(FAKE_HWND_CLIENT);
    const bool nonModal = (style & MB_NONMODAL) != 0;
    fakeWin.messageBoxes.push_back({parent, owner, text ? text : "", caption ? caption : "",
                                    windowId, style, running, nonModal});
    if (fakeWin.onMessageBox) {
        // A copy: the hook may open another box.
        const FakeMessageBox box = fakeWin.messageBoxes.back();
        fakeWin.onMessageBox(box);
    }
    // A modal box is answered with OK at once, without waiting. A non-modal one answers 0, and its
    // result reaches the owner later through FakeDismissMessageBox.
    return nonModal ? 0 : MBID_OK;
}

void FakeDismissMessageBox(size_t index) {
    // An index past the last box throws, as at() does.
    FakeMessageBox& box = fakeWin.messageBoxes.at(index);
    if (!box.standing) {
        return;
    }
    // Cleared before the message is sent, so dismissing the same box again from the handler does
    // nothing. The reference is not used after the send, because the owner may open another box
    // and make the vector move its elements.
    box.standing = false;
    WinSendMsg(box.owner, WM_MSGBOXDISMISS, MPFROMSHORT(box.windowId), MPFROMSHORT(MBID_OK));
}

int FakeStandingMessageBoxes() {
    int standing = 0;
    for (const FakeMessageBox& box : fakeWin.messageBoxes) {
        standing += box.standing ? 1 : 0;
    }
    return standing;
}

BOOL OpenHelpWindow(HWND owner, const char* title, const char* text) {
    FakeHelpWindow& help = fakeWin.help;
    // A second call while the window is open counts as raising it, yet the owner, title and text
    // are replaced either way.
    if (help.open) {
        help.raised++;
    } else {
        help.opened++;
    }
    help.open = true;
    help.owner = owner;
    help.title = title != nullptr ? title : "";
    help.text = text != nullptr ? text : "";
    return TRUE;
}

void FakeCloseHelpWindow() {
    // The counts and the last text stay readable; the next OpenHelpWindow counts as a new opening.
    fakeWin.help.open = false;
}

BOOL WinShowReadout(HWND hwnd, SHORT x, SHORT y, const char* text) {
    fakeLog.Add("WinShowReadout", {LONG(hwnd), x, y}, text ? text : "");
    // The whole record is replaced, so the old count is read and carried over plus one.
    fakeWin.readout = {true, hwnd, x, y, text ? text : "", fakeWin.readout.shows + 1};
    return TRUE;
}

BOOL WinHideReadout(HWND hwnd) {
    fakeLog.Add("WinHideReadout", {LONG(hwnd)});
    // Only the flag changes, so a test can still read the last text and position.
    fakeWin.readout.shown = false;
    return TRUE;
}

HPOINTER WinQuerySysPointer(HWND, SHORT pointerId, BOOL) {
    // Adding the id to a base gives each system pointer its own handle, by which a test can
    // recognise what WinSetPointer received.
    return FAKE_SYS_POINTER_BASE + HPOINTER(pointerId);
}

BOOL WinSetPointer(HWND, HPOINTER pointer) {
    fakeLog.Add("WinSetPointer", {LONG(pointer)});
    fakeWin.shownPointer = pointer;
    return TRUE;
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren) {
    // Logs whether a rectangle was given, 1 or 0, and not its coordinates. Nothing is painted as a
    // result.
    fakeLog.Add("WinInvalidateRect", {LONG(hwnd), rect ? 1 : 0, LONG(includeChildren)});
    fakeWin.invalidations++;
    return TRUE;
}

// SPDX-License-Identifier: MIT
#include "tests/contract/contract_client.h"

#include "app/program_entry.h"
#include "resources/ids.h"
#include "tests/contract/contract_layer.h"

// Each message to the client passes through one procedure, which appends it to a shared list,
// calls the hook if one is set, and hands it to the default procedure. The fixture's queries read
// that list, which holds what arrived since the last Clear or SetUp. SetUp registers the window
// class, so it has to run before CreateFrame.
std::function<void(const Message&)> onClientMessage;

namespace {

constexpr const char* CONTRACT_CLASS = "corvanecontract";

std::vector<Message> messages;

MRESULT CONTRACTCLIENTPROC(HWND hwnd, USHORT msg, MPARAM mp1, MPARAM mp2) {
    Message message{hwnd, msg, mp1, mp2, SWP{}};
    if (msg == WM_MINMAXFRAME) {
        // The sender's record may be gone once the message returns, so its contents are copied; a
        // null pointer leaves zeros.
        if (const SWP* swp = static_cast<const SWP*>(PVOIDFROMMP(mp1))) {
            message.announced = *swp;
        }
    }
    // Recorded before the hook and the default procedure run, so messages they send in turn land
    // after this one. The hook gets the local copy, since a nested message may reallocate the
    // list.
    messages.push_back(message);
    if (onClientMessage) {
        onClientMessage(message);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

void ContractTest::SetUp() {
    ResetContractLayer();
    messages.clear();
    onClientMessage = nullptr;
    hab = WinInitialize(0);
    ASSERT_NE(hab, 0u);
    ASSERT_TRUE(WinRegisterClass(hab, CONTRACT_CLASS, CONTRACTCLIENTPROC, CS_MOVENOTIFY, 0));
}

void ContractTest::TearDown() {
    // Dropped first, so that a message sent while the windows go away cannot call a hook whose
    // captured test locals no longer exist.
    onClientMessage = nullptr;
    ResetContractLayer();
}

void ContractTest::CreateFrame() {
    ULONG flags = MAIN_FRAME_FLAGS;
    frame = WinCreateStdWindow(HWND_DESKTOP, MAIN_FRAME_STYLE, &flags, CONTRACT_CLASS, nullptr, 0,
                               0, IDR_MAIN, &client, clientUserPointer);
    ASSERT_NE(frame, 0u);
    ASSERT_NE(client, 0u);
}

void ContractTest::CreatePlacedFrame() {
    CreateFrame();
    const FrameRect& r = NORMAL_PLACE;
    WinSetWindowPos(frame, HWND_TOP, SHORT(r.x), SHORT(r.y), SHORT(r.cx), SHORT(r.cy), PLACE);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == NORMAL_PLACE; }));
    // Cleared only once the place is reached, so notifications delivered on the way are forgotten
    // too.
    Clear();
}

SWP ContractTest::Pos() const {
    SWP swp{};
    WinQueryWindowPos(frame, &swp);
    return swp;
}

void ContractTest::Clear() {
    messages.clear();
}

int ContractTest::Count(USHORT msg) {
    int count = 0;
    for (const Message& message : messages) {
        count += message.msg == msg ? 1 : 0;
    }
    return count;
}

std::vector<USHORT> ContractTest::Sequence(std::initializer_list<USHORT> wanted) {
    std::vector<USHORT> sequence;
    for (const Message& message : messages) {
        for (const USHORT msg : wanted) {
            if (message.msg == msg) {
                sequence.push_back(msg);
            }
        }
    }
    return sequence;
}

Message ContractTest::Last(USHORT msg) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->msg == msg) {
            return *it;
        }
    }
    return Message{};
}

void ContractTest::SysCommand(USHORT command) const {
    WinSendMsg(frame, WM_SYSCOMMAND, MPFROMSHORT(command), MPFROM2SHORT(0, 2));
}

// The controls move under HWND_OBJECT, out of the frame but not destroyed, and Attach finds them
// there by id. The frame is told once, after the last has moved.
void ContractTest::Detach(std::initializer_list<USHORT> ids, USHORT mask) const {
    for (const USHORT id : ids) {
        WinSetParent(WinWindowFromID(frame, id), HWND_OBJECT, FALSE);
    }
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(mask), 0);
}

void ContractTest::Attach(std::initializer_list<USHORT> ids, USHORT mask) const {
    for (const USHORT id : ids) {
        WinSetParent(WinWindowFromID(HWND_OBJECT, id), frame, FALSE);
    }
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMSHORT(mask), 0);
}

// SPDX-License-Identifier: MIT
// The standard frame as both window layers must keep it: creation and placement and their
// notifications, minimize / maximize / restore with their announcements and what the position
// query answers in each state, frame controls, close and destroy.
#include <gtest/gtest.h>

#include <vector>

#include "platform/pmwin.h"
#include "tests/contract/contract_client.h"
#include "tests/contract/contract_layer.h"

namespace {

// Drives one standard frame through creation, placement, changes of state, changes of its controls
// and destruction, and checks the messages its client hears against the place and flags the
// position query answers. A test creates a frame through the fixture, acts on it by a call or a
// system command, and reads the recorded messages with Count, Last and Sequence. Announcements are
// read straight after the command, while rectangles that the window system may deliver later are
// waited for with SettleUntil. Where the expected outcome is that nothing happens there is no
// condition to wait for, so Settle gives a stray message time to arrive first. Clear separates the
// steps of a test.
constexpr USHORT NORMAL_FS = SWP_SIZE | SWP_MOVE | SWP_ZORDER | SWP_SHOW;

class FrameContract : public ContractTest {
  protected:
    // Maximized, and standing where the announcement said.
    void Maximize() {
        // The announcement is read before any settling, so it must have been sent within the
        // command; the query is polled afterwards because the window may take the announced
        // rectangle later. A failed ASSERT returns from this helper alone, and the calling test
        // goes on.
        SysCommand(SC_MAXIMIZE);
        const SWP announced = Last(WM_MINMAXFRAME).announced;
        ASSERT_EQ(announced.fs, SWP_MAXIMIZE);
        ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == RectOf(announced); }));
    }
};

// WM_SIZE carries the new client size in mp2, width in the low half and height in the high half:
// 0x00C8015E reads as 350 by 200.
SIZEL SizeOf(const Message& size) {
    return SIZEL{SHORT1FROMMP(size.mp2), SHORT2FROMMP(size.mp2)};
}

bool SameSize(const SIZEL& a, const SIZEL& b) {
    return a.cx == b.cx && a.cy == b.cy;
}

TEST_F(FrameContract, CreationSendsWmCreateFirstAndThePlacementInsideTellsTheSizeOnce) {
    // The starting values are ones the test must not find at the end: 1 for a handle expected to
    // be 0, 0 for a parent expected to be the frame, -1 for a count. A callback that never ran
    // therefore fails the checks.
    HWND clientSeenInCreate = 1;
    HWND parentSeenInCreate = 0;
    int sizesDuringPlacement = -1;
    onClientMessage = [&](const Message& message) {
        if (message.msg != WM_CREATE) {
            return;
        }
        // The shared client variable is still 0 at this point, so the frame to place is found by
        // asking for the parent of the window the message names.
        clientSeenInCreate = client;
        parentSeenInCreate = WinQueryWindow(message.hwnd, QW_PARENT, FALSE);
        const FrameRect& r = NORMAL_PLACE;
        WinSetWindowPos(parentSeenInCreate, HWND_TOP, SHORT(r.x), SHORT(r.y), SHORT(r.cx),
                        SHORT(r.cy), PLACE);
        // Counted before the handler returns: 1 here means WM_SIZE was sent from inside
        // WinSetWindowPos, not queued for later.
        sizesDuringPlacement = Count(WM_SIZE);
    };
    CreateFrame();
    // A second size or move for the same placement could still be on its way; it has to arrive
    // before Sequence is read, or the test would miss it.
    Settle();
    ASSERT_FALSE(Sequence({WM_CREATE}).empty());
    EXPECT_EQ(Sequence({WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<USHORT>{WM_CREATE, WM_SIZE, WM_MOVE}))
        << "one size and one move before the placement returns, and none after for the same";
    EXPECT_EQ(clientSeenInCreate, 0u) << "the client handle is filled in after WM_CREATE";
    EXPECT_EQ(parentSeenInCreate, frame);
    EXPECT_EQ(sizesDuringPlacement, 1);
    EXPECT_EQ(WinQueryWindow(client, QW_PARENT, FALSE), frame);
    EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);
    EXPECT_EQ(RectOf(Pos()), NORMAL_PLACE) << "the record's size includes the decorations";
}

// The procedure of a client finds what the creation gave it from WM_CREATE on, and each window
// keeps its own pointer.
TEST_F(FrameContract, TheClientsUserPointerStandsFromWmCreateOnAndIsKeptPerWindow) {
    // Only the addresses of these two matter, as distinct pointers to tell the windows apart;
    // their values are not read.
    int own = 0;
    int other = 0;
    clientUserPointer = &own;
    void* seenInCreate = nullptr;
    onClientMessage = [&](const Message& message) {
        if (message.msg == WM_CREATE) {
            seenInCreate = WindowUserPointer(message.hwnd);
        }
    };
    CreateFrame();
    EXPECT_EQ(seenInCreate, &own);
    EXPECT_EQ(WindowUserPointer(client), &own);
    EXPECT_EQ(WindowUserPointer(frame), nullptr) << "the frame was given none";
    EXPECT_EQ(SetWindowUserPointer(frame, &other), TRUE);
    EXPECT_EQ(WindowUserPointer(frame), &other);
    EXPECT_EQ(WindowUserPointer(client), &own);
    EXPECT_EQ(WindowUserPointer(0), nullptr);
}

TEST_F(FrameContract, NothingIsToldBeforeTheFirstPlacementOrShowing) {
    int toldBeforePlacement = -1;
    onClientMessage = [&](const Message& message) {
        if (message.msg != WM_CREATE) {
            return;
        }
        const HWND parent = WinQueryWindow(message.hwnd, QW_PARENT, FALSE);
        // Taking the controls away and having the frame lay itself out again would change the
        // client's size in a frame already placed. Done inside WM_CREATE, before any placement, it
        // must stay silent.
        for (const USHORT id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}) {
            WinSetParent(WinWindowFromID(parent, id), HWND_OBJECT, FALSE);
        }
        WinSendMsg(parent, WM_UPDATEFRAME, MPFROMSHORT(ALL_CONTROLS), 0);
        toldBeforePlacement = Count(WM_SIZE) + Count(WM_MOVE);
    };
    CreateFrame();
    EXPECT_EQ(toldBeforePlacement, 0);
    EXPECT_EQ(Count(WM_SIZE), 1) << "the showing after WM_CREATE tells the size";
}

TEST_F(FrameContract, PlacementsAndQueriesAreInBottomLeftCoordinates) {
    CreatePlacedFrame();
    struct Case {
        SHORT x, y, cx, cy;
    };
    // Every case moves the corner, but 350 by 200 is the size the frame already has, which gives
    // three moves and two sizes below. The last case also leaves the corner at 0,0, where the
    // size-only step after the loop expects it.
    for (const Case c : {Case{4, 4, 350, 200}, Case{100, 200, 640, 480}, Case{0, 0, 200, 120}}) {
        WinSetWindowPos(frame, HWND_TOP, c.x, c.y, c.cx, c.cy, PLACE);
        ASSERT_TRUE(SettleUntil([&] {
            return RectOf(Pos()) == FrameRect{c.x, c.y, c.cx, c.cy};
        })) << c.x
            << "," << c.y << " " << c.cx << "x" << c.cy;
        EXPECT_EQ(Pos().fs, NORMAL_FS);
        EXPECT_EQ(HWND(Pos().hwnd), frame);
    }
    EXPECT_EQ(Count(WM_SIZE), 2) << "the first case keeps the size";
    EXPECT_EQ(Count(WM_MOVE), 3);

    // A size change alone keeps the lower-left corner, and tells no move.
    Clear();
    // Without SWP_MOVE the zeros for x and y are ignored. The height grows from 120 to 150 with
    // the bottom edge fixed, so the top edge rises by 30; a layer whose window system counts from
    // the top must not report that as a move.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 150, SWP_SIZE);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == FrameRect{0, 0, 300, 150}; }));
    EXPECT_EQ(Sequence({WM_SIZE, WM_MOVE}), std::vector<USHORT>{WM_SIZE});

    // The same placement again tells nothing.
    Clear();
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 300, 150, PLACE);
    Settle();
    EXPECT_TRUE(Sequence({WM_SIZE, WM_MOVE}).empty());
}

// Stored records that would hide the frame or cost the memory of a huge client, placed as the
// start-up places them: both layers keep the frame within the same bounds of their screen.
TEST_F(FrameContract, APlacementIsKeptWithinTheFramesBoundsOnItsScreen) {
    CreatePlacedFrame();
    struct Case {
        const char* name;
        SHORT x, y, cx, cy;
    };
    // The extremes are those of a SHORT. In the lowest case the right edge falls at -32768 + 32767
    // = -1, and in the highest it would be 32767 + 32767 = 65534, beyond what a SHORT holds.
    const Case cases[] = {
        {"one pixel", 4, 4, 1, 1},
        {"nothing", 4, 4, 0, 0},
        {"negative", 4, 4, -40, -40},
        {"too low", 4, 4, 350, 20},
        {"too narrow", 4, 4, 2, 200},
        {"largest, lowest", -32768, -32768, 32767, 32767},
        {"largest, highest", 32767, 32767, 32767, 32767},
        {"far off to the right", 32767, 4, 350, 200},
        {"title bar above the screen", 4, 32767, 350, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WinSetWindowPos(frame, HWND_TOP, c.x, c.y, c.cx, c.cy, PLACE);
        // The expectation is computed from the decorations and screens the layer itself reports,
        // so the same table serves layers with different title bars and screen sizes.
        const FrameShape shape = LayerMeasureFrame(frame);
        const FrameRect expected = FrameFit(FrameRect{c.x, c.y, c.cx, c.cy}, shape.decorations,
                                            LayerScreenAreas(), LayerScreens());
        ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == expected; }))
            << Pos().cx << "x" << Pos().cy << " at " << Pos().x << "," << Pos().y;
        // These bounds test FrameFit's answer on its own, so a layer that agrees with a wrong
        // answer still fails. In bottom-left coordinates y + cy is the top edge: it may not pass
        // the top of the screen, and must stay at least FRAME_GRAB_CY above its bottom. Sideways,
        // at least FRAME_GRAB_CX must remain within either edge.
        const FrameRect screen = LayerScreenAreas().at(0);
        EXPECT_LE(expected.cx, screen.cx);
        EXPECT_LE(expected.cy, screen.cy);
        EXPECT_GE(expected.x + expected.cx, screen.x + FRAME_GRAB_CX);
        EXPECT_LE(expected.x, screen.x + screen.cx - FRAME_GRAB_CX);
        EXPECT_LE(expected.y + expected.cy, screen.y + screen.cy);
        EXPECT_GE(expected.y + expected.cy, screen.y + FRAME_GRAB_CY);
        // A case that ends at the size the frame already had tells no new WM_SIZE; Last then
        // answers the message of an earlier case, which still holds the current client size.
        const SIZEL told = SizeOf(Last(WM_SIZE));
        EXPECT_GE(told.cx, FRAME_MIN_CLIENT.cx) << "the client is at least the smallest";
        EXPECT_GE(told.cy, FRAME_MIN_CLIENT.cy);
        EXPECT_EQ(Pos().fs, NORMAL_FS);
    }
}

TEST_F(FrameContract, AMinimizeAndItsRestoreEachTellSizeAndMoveWithTheClientsOwnSize) {
    CreatePlacedFrame();
    const SWP before = Pos();
    // Late messages of the creation must arrive before Clear, or they would be counted with those
    // of the minimize.
    Settle();
    Clear();
    SysCommand(SC_MINIMIZE);
    Settle();
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_SIZE, WM_MOVE}),
              (std::vector<USHORT>{WM_MINMAXFRAME, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_MINIMIZE);
    const SIZEL minimizedClient = SizeOf(Last(WM_SIZE));
    EXPECT_GT(minimizedClient.cx, 0) << "the client keeps its size while minimized";
    EXPECT_GT(minimizedClient.cy, 0);

    // The minimized frame keeps its place and answers no state flag.
    const SWP minimized = Pos();
    EXPECT_EQ(minimized.fs, NORMAL_FS);
    EXPECT_EQ(RectOf(minimized), RectOf(before));
    EXPECT_EQ(RectOf(Last(WM_MINMAXFRAME).announced), RectOf(before));

    Clear();
    SysCommand(SC_RESTORE);
    Settle();
    // Size and move are told on the way back although neither differs from what the minimize told,
    // so a client can count on the same three messages in both directions.
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_SIZE, WM_MOVE}),
              (std::vector<USHORT>{WM_MINMAXFRAME, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_RESTORE);
    EXPECT_TRUE(SameSize(SizeOf(Last(WM_SIZE)), minimizedClient));
    EXPECT_EQ(Pos().fs, NORMAL_FS);

    // The first real move after the restore is told like any other.
    Clear();
    // The zero width and height are ignored without SWP_SIZE. Exactly one WM_MOVE shows that the
    // restore left nothing behind that swallows or doubles the next message.
    WinSetWindowPos(frame, HWND_TOP, 90, 90, 0, 0, SWP_MOVE);
    Settle();
    EXPECT_EQ(Sequence({WM_MINMAXFRAME, WM_SIZE, WM_MOVE}), std::vector<USHORT>{WM_MOVE});
}

TEST_F(FrameContract, TheAnnouncementCarriesTheRectangleTheFrameTakes) {
    CreatePlacedFrame();
    SysCommand(SC_MAXIMIZE);
    const SWP announced = Last(WM_MINMAXFRAME).announced;
    EXPECT_EQ(announced.fs, SWP_MAXIMIZE);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == RectOf(announced); }))
        << "maximized at " << Pos().x << "," << Pos().y << " " << Pos().cx << "x" << Pos().cy
        << ", announced " << announced.x << "," << announced.y << " " << announced.cx << "x"
        << announced.cy;
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
    // Guards against an announcement that merely repeats the old rectangle, which the comparison
    // with the query alone would accept.
    EXPECT_GT(announced.cx, NORMAL_PLACE.cx);

    Clear();
    SysCommand(SC_RESTORE);
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_RESTORE);
    EXPECT_EQ(RectOf(Last(WM_MINMAXFRAME).announced), NORMAL_PLACE);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == NORMAL_PLACE; }));
    EXPECT_EQ(Pos().fs, NORMAL_FS);
}

TEST_F(FrameContract, ACommandForTheStateTheFrameIsInAnnouncesNothing) {
    CreatePlacedFrame();
    // The frame is already in its normal state, so this restore must be silent. No settling stands
    // between the repeated commands below: the layer has to know its new state as soon as the
    // first returns, without waiting for the window system to report it.
    SysCommand(SC_RESTORE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 0);
    SysCommand(SC_MAXIMIZE);
    SysCommand(SC_MAXIMIZE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 1);
    SysCommand(SC_MINIMIZE);
    SysCommand(SC_MINIMIZE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 2);
}

TEST_F(FrameContract, ARestoreOfAMinimizedMaximizedFrameReturnsToMaximized) {
    CreatePlacedFrame();
    Maximize();
    const FrameRect maximized = RectOf(Last(WM_MINMAXFRAME).announced);
    SysCommand(SC_MINIMIZE);
    Settle();
    // While minimized, the query does not reveal that the frame will return to maximized;
    // SWP_MAXIMIZE reappears only after the restore.
    EXPECT_EQ(Pos().fs, NORMAL_FS);
    Clear();
    SysCommand(SC_RESTORE);
    // The flag is SWP_RESTORE even though the frame becomes maximized, so the announcement's
    // rectangle and the later query tell the resulting state, not this flag.
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_RESTORE);
    EXPECT_EQ(RectOf(Last(WM_MINMAXFRAME).announced), maximized);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == maximized; }));
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
}

TEST_F(FrameContract, ThePlacementsStateFlagsActThroughTheAnnouncement) {
    CreatePlacedFrame();
    // With only a state flag set, the zero rectangle is not a placement. The flags are queried at
    // once below, without settling.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MAXIMIZE);
    ASSERT_EQ(Count(WM_MINMAXFRAME), 1);
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_MAXIMIZE);
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_MINIMIZE);
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_MINIMIZE);
    // This restore leads from minimized back to maximized, yet still counts as one change:
    // maximize, minimize and restore make three announcements.
    WinSetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE);
    EXPECT_EQ(Last(WM_MINMAXFRAME).announced.fs, SWP_RESTORE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 3);
}

// The record of a maximized frame placed again, as a start from a stored maximized record and
// a change of the frame controls do it.
TEST_F(FrameContract, PlacingAMaximizedFrameMovesOnlyTheRestorePlace) {
    CreatePlacedFrame();
    Maximize();
    const FrameRect maximized = RectOf(Pos());
    // The rectangle given here must not show while the frame is maximized; it is kept and comes
    // out as the target of the next restore, in place of NORMAL_PLACE.
    WinSetWindowPos(frame, HWND_TOP, 20, 30, 300, 180, SWP_MOVE | SWP_SIZE);
    Settle();
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
    EXPECT_EQ(RectOf(Pos()), maximized);
    Clear();
    SysCommand(SC_RESTORE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 1) << "the restore is the only change of state";
    EXPECT_EQ(RectOf(Last(WM_MINMAXFRAME).announced), (FrameRect{20, 30, 300, 180}));
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == FrameRect{20, 30, 300, 180}; }));
    EXPECT_EQ(Pos().fs, NORMAL_FS);
}

TEST_F(FrameContract, ChangingTheControlsOfAMaximizedFrameKeepsItMaximized) {
    CreatePlacedFrame();
    Maximize();
    Detach({FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}, ALL_CONTROLS);
    Settle();
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
    Attach({FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}, ALL_CONTROLS);
    Settle();
    EXPECT_EQ(Pos().fs, NORMAL_FS | SWP_MAXIMIZE);
    // Drops whatever the control changes told, so that the count below belongs to the restore
    // alone.
    Clear();
    SysCommand(SC_RESTORE);
    EXPECT_EQ(Count(WM_MINMAXFRAME), 1);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == NORMAL_PLACE; }));
}

TEST_F(FrameContract, DetachedControlsLeaveTheFrameAndTheClientTakesTheirSpace) {
    CreatePlacedFrame();
    // The handles are taken while the controls are attached, since the frame no longer finds them
    // by id once they are detached. Index 3 is the menu, used again below to show that the same
    // window comes back.
    const HWND controls[] = {WinWindowFromID(frame, FID_TITLEBAR),
                             WinWindowFromID(frame, FID_SYSMENU),
                             WinWindowFromID(frame, FID_MINMAX), WinWindowFromID(frame, FID_MENU)};
    for (const HWND control : controls) {
        ASSERT_NE(control, 0u);
        EXPECT_EQ(WinQueryWindow(control, QW_PARENT, FALSE), frame);
    }
    Detach({FID_MINMAX}, MINMAX_ONLY);
    Settle();
    EXPECT_EQ(Count(WM_SIZE), 0) << "the min/max control alone takes no room from the client";
    Attach({FID_MINMAX}, MINMAX_ONLY);
    Settle();

    Detach({FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}, ALL_CONTROLS);
    // At least one, not exactly one: a layer may reach the final client size in several steps, and
    // Last reads the newest.
    ASSERT_TRUE(SettleUntil([&] { return Count(WM_SIZE) >= 1; }));
    for (const HWND control : controls) {
        EXPECT_EQ(WinQueryWindow(control, QW_PARENT, FALSE), HWND_OBJECT);
    }
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), 0u);
    EXPECT_EQ(WinWindowFromID(HWND_OBJECT, FID_MENU), controls[3]);
    // A refused parent must also change nothing, so the control is still under HWND_OBJECT
    // afterwards.
    EXPECT_FALSE(WinSetParent(controls[0], client, FALSE)) << "only the frame or HWND_OBJECT";
    EXPECT_EQ(WinQueryWindow(controls[0], QW_PARENT, FALSE), HWND_OBJECT);
    const SIZEL bare = SizeOf(Last(WM_SIZE));
    EXPECT_EQ(RectOf(Pos()), NORMAL_PLACE) << "the frame keeps its outer rectangle";

    Clear();
    Attach({FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_MENU}, ALL_CONTROLS);
    ASSERT_TRUE(SettleUntil([&] { return Count(WM_SIZE) >= 1; }));
    const SIZEL framed = SizeOf(Last(WM_SIZE));
    EXPECT_LE(framed.cx, bare.cx);
    EXPECT_LT(framed.cy, bare.cy) << "the title bar and the menu take rows from the client";
    EXPECT_EQ(WinWindowFromID(frame, FID_MENU), controls[3]);
    ASSERT_TRUE(SettleUntil([&] { return RectOf(Pos()) == NORMAL_PLACE; }));
}

TEST_F(FrameContract, WmCloseToTheFrameReachesTheClientWhoseDefaultEndsTheLoop) {
    CreatePlacedFrame();
    WinSendMsg(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(Count(WM_CLOSE), 1);
    // The default processing of WM_CLOSE posts WM_QUIT, for which WinGetMsg returns FALSE while
    // still filling in the message; that return is what ends a program's message loop.
    QMSG qmsg{};
    EXPECT_FALSE(WinGetMsg(hab, &qmsg, 0, 0, 0));
    EXPECT_EQ(qmsg.msg, WM_QUIT);
}

TEST_F(FrameContract, DestroyTellsTheClientWhileTheFrameStillStands) {
    CreatePlacedFrame();
    HWND parentSeen = 0;
    // The parent is asked for during WM_DESTROY, because a client may still need its frame there,
    // for instance to query its position. Once WinDestroyWindow has returned, the handle is dead:
    // the query and a second destroy both answer FALSE.
    onClientMessage = [&](const Message& message) {
        if (message.msg == WM_DESTROY) {
            parentSeen = WinQueryWindow(message.hwnd, QW_PARENT, FALSE);
        }
    };
    EXPECT_TRUE(WinDestroyWindow(frame));
    EXPECT_EQ(Count(WM_DESTROY), 1);
    EXPECT_EQ(parentSeen, frame);
    SWP swp{};
    EXPECT_FALSE(WinQueryWindowPos(frame, &swp));
    EXPECT_FALSE(WinDestroyWindow(frame));
}

TEST_F(FrameContract, TrackingIsAcceptedByTheFrame) {
    CreatePlacedFrame();
    // Only the answer is checked; no pointer is moved and no new place is expected.
    EXPECT_EQ(WinSendMsg(frame, WM_TRACKFRAME, MPFROMSHORT(0x000F), 0), MRESULT(TRUE));
}

}  // namespace

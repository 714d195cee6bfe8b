// SPDX-License-Identifier: MIT
// The fleet window against the fake layer: the querying thread's cycle (the seconds it asks
// for, a failure told once until an answer comes), the keys and the pointer that choose a row
// and hand its node to OpenFleetNode.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/fleet_window.h"
#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "resources/ids.h"
#include "tests/fakepm/fake_counters.h"
#include "tests/fakepm/fake_dos.h"
#include "tests/fakepm/fake_log.h"
#include "tests/fakepm/fake_win.h"
#include "tests/fleet/fleet_answers.h"

namespace {

// Drives the querying side and the window side by hand: FleetCycle is called directly, once for
// each query wanted, and window messages are sent straight to the client. Both meet in the
// FleetWindow, whose link holds the accounted state and the status text. The fake clock decides
// how many seconds a query asks for, and the fake answer stays in place until another is set. The
// value equals the base second of SteadyScrapes, so second 0 of an answer is the moment the clock
// starts at.
constexpr ULONG START_UTC = 1798761600;

class FleetWindowTest : public ::testing::Test {
  protected:
    // The clock is set after the reset, which would otherwise come between it and the test. The
    // link needs its server and match before the first FleetCycle.
    void SetUp() override {
        ResetFake();
        FakeSetInfoSegULong(INFOSEG_TIME_SECONDS, START_UTC);
        fleet = std::make_unique<FleetWindow>();
        ASSERT_TRUE(PrepareFleetLink(fleet->link, "http://p:9090", "job=\"node\""));
    }

    // Replaces the answer given to the following queries. The stalls are 0, 70 and 30 %, so the
    // rows stand as worst, middle, calm whatever the order here.
    void SetAnswer(int64_t fromSecond, int count) {
        std::vector<FakeFleetNode> nodes;
        for (const auto& [name, stall] :
             {std::pair{"calm:9100", 0}, std::pair{"worst:9100", 700000},
              std::pair{"middle:9100", 300000}}) {
            nodes.push_back({name, SteadyScrapes(fromSecond, count, 10, 1, uint64_t(stall))});
        }
        FakeSetFleetAnswer(nodes);
    }

    void CreateWindow() {
        fleet->hab = WinInitialize(0);
        WinCreateMsgQueue(fleet->hab, 0);
        WinRegisterClass(fleet->hab, FLEET_CLASS, FLEETWNDPROC, 0, 0);
        ULONG flags = FCF_TITLEBAR | FCF_MENU;
        HWND client = 0;
        fleet->hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, FLEET_CLASS,
                                              nullptr, 0, 0, IDR_FLEET, &client, fleet.get());
        // Nothing here assigns hwndClient, so the check shows that creating the window filled it
        // in, by way of the fleet pointer passed as the last argument.
        ASSERT_EQ(fleet->hwndClient, FAKE_HWND_CLIENT);
        WinSendMsg(FAKE_HWND_CLIENT, WM_SIZE, 0, MPFROM2SHORT(900, 300));
        WinSendMsg(FAKE_HWND_CLIENT, WM_PAINT, 0, 0);
    }

    // A key press as WM_CHAR carries it: the flags and a repeat count of 1 in the first parameter,
    // the virtual key in the high half of the second. KC_KEYUP is not set, so it is not a release.
    MRESULT Key(USHORT vk) {
        return WinSendMsg(FAKE_HWND_CLIENT, WM_CHAR, MPFROM2SHORT(KC_VIRTUALKEY, 1),
                          MPFROM2SHORT(0, vk));
    }

    std::unique_ptr<FleetWindow> fleet;
};

TEST_F(FleetWindowTest, EachCycleAsksForTheSecondsSinceTheLastAndAnIntervalBefore) {
    SetAnswer(0, 11);
    FleetCycle(fleet->link);
    FakeAddInfoSegULong(INFOSEG_TIME_SECONDS, 7);
    FleetCycle(fleet->link);
    const std::vector<FakeFleetQuery> queries = FakeFleetQueries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].server, "http://p:9090");
    EXPECT_EQ(queries[0].match, "job=\"node\"");
    // With no earlier query to count from, the first asks for two default intervals. The second
    // comes 7 seconds later and asks for those 7 and one interval more, an overlap that accounting
    // does not count twice.
    EXPECT_EQ(queries[0].seconds, 2u * FLEET_DEFAULT_SECONDS);
    EXPECT_EQ(queries[1].seconds, 7u + FLEET_DEFAULT_SECONDS);
    EXPECT_EQ(fleet->link.state.nodes.size(), 3u);
}

TEST_F(FleetWindowTest, AFailedQueryIsToldOnceUntilOneIsAnswered) {
    SetAnswer(0, 6);
    FleetCycle(fleet->link);
    const USHORT before = fleet->link.state.count;
    FakeSetFleetAnswer({}, "The Prometheus server p:9090 refused the connection.");
    FleetCycle(fleet->link);
    // The second failure has a different text, so the status shows whether the first one was kept
    // or replaced.
    FakeSetFleetAnswer({}, "The Prometheus server p:9090 did not answer within 4 s.");
    FleetCycle(fleet->link);
    EXPECT_STREQ(fleet->link.status, "The Prometheus server p:9090 refused the connection.");
    // The view waits for the next answer, which accounts the seconds missed.
    EXPECT_EQ(fleet->link.state.count, before);
    // Seconds 6 to 15 are new to the state and arrive as a single point, so the count rises by one
    // only. The stall was 70 % throughout, and the mean stays at 7000.
    SetAnswer(0, 16);
    FleetCycle(fleet->link);
    EXPECT_STREQ(fleet->link.status, "");
    EXPECT_EQ(fleet->link.state.count, before + 1);
    const FleetNode& worst = fleet->link.state.nodes[fleet->link.state.order[0]];
    EXPECT_STREQ(worst.instance, "worst:9100");
    EXPECT_EQ(worst.viewStall, 7000);
}

TEST_F(FleetWindowTest, KeysMoveTheSelectionAndReturnOpensItsNode) {
    CreateWindow();
    SetAnswer(0, 6);
    FleetCycle(fleet->link);
    // The window was first sized and painted before any node was known. Doing both again gives the
    // layout its three rows, which the double click below depends on.
    WinSendMsg(FAKE_HWND_CLIENT, WM_SIZE, 0, MPFROM2SHORT(900, 300));
    WinSendMsg(FAKE_HWND_CLIENT, WM_PAINT, 0, 0);
    const FleetState& state = fleet->link.state;
    struct Step {
        USHORT vk;
        ULONG selected;
    };
    // worst, middle, calm: Up at the top and Down at the bottom stay.
    for (const Step& step :
         {Step{VK_UP, 0}, Step{VK_DOWN, 1}, Step{VK_DOWN, 2}, Step{VK_DOWN, 2}, Step{VK_UP, 1}}) {
        // The key counts as handled even where the selection cannot move.
        EXPECT_EQ(Key(step.vk), MRESULT(1));
        EXPECT_EQ(state.selected, step.selected) << step.vk;
    }
    // Moving the selection alone requests no node.
    EXPECT_STREQ(fleet->requested, "");
    Key(VK_NEWLINE);
    EXPECT_STREQ(fleet->requested, "middle:9100");
    // A double click on the third row chooses and opens it.
    const LONG y = fleet->layout.height - 2 * fleet->layout.rowHeight - 2;
    WinSendMsg(FAKE_HWND_CLIENT, WM_BUTTON1DBLCLK, MPFROM2SHORT(10, USHORT(y)), 0);
    EXPECT_EQ(state.selected, 2u);
    EXPECT_STREQ(fleet->requested, "calm:9100");
    // Below the rows, nothing is opened.
    fleet->requested[0] = '\0';
    // The request was emptied first, so a name left by the earlier double click cannot be taken
    // for a new one.
    WinSendMsg(FAKE_HWND_CLIENT, WM_BUTTON1DBLCLK, MPFROM2SHORT(10, 5), 0);
    EXPECT_STREQ(fleet->requested, "");
}

}  // namespace

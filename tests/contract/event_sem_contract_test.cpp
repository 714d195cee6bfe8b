// SPDX-License-Identifier: MIT
// Event semaphores associated with the client as both layers must deliver them: posts made at
// any time reach the client as one message carrying their count once the association stands,
// and wait while it does not.
#include <gtest/gtest.h>

#include <vector>

#include "platform/doscalls.h"
#include "platform/pmwin.h"
#include "tests/contract/contract_client.h"
#include "tests/contract/contract_layer.h"

namespace {

// Posts to an event semaphore and checks when, and with what count, the client hears of it as
// WM_SEM1. The hook set in SetUp collects the count from mp1 of each such message, and the tests
// compare the collected list. It is set after the base SetUp, which clears any hook. TearDown ends
// the association before it closes the semaphore, while client and semaphore both still exist.
class EventSemContract : public ContractTest {
  protected:
    void SetUp() override {
        ContractTest::SetUp();
        CreatePlacedFrame();
        ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), 0);
        onClientMessage = [this](const Message& message) {
            if (message.msg == WM_SEM1) {
                counts.push_back(ULONG(message.mp1));
            }
        };
    }
    void TearDown() override {
        onClientMessage = nullptr;
        WinAssociateEventSem(client, hev, 0);
        DosCloseEventSem(hev);
        ContractTest::TearDown();
    }

    HEV hev = 0;
    std::vector<ULONG> counts;
};

TEST_F(EventSemContract, PostsReachTheClientAsOneMessageWithTheirCount) {
    DosPostEventSem(hev);
    DosPostEventSem(hev);
    // Both posts came before the association, so they arrive together: one message with count 2,
    // not two messages with count 1.
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    ASSERT_TRUE(SettleUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts, std::vector<ULONG>{2});
    // Delivered means reset.
    ULONG posts = 7;
    // The 7 set beforehand shows that the call writes the count even when it reports that there
    // was nothing to reset.
    EXPECT_EQ(DosResetEventSem(hev, &posts), ERROR_ALREADY_RESET);
    EXPECT_EQ(posts, 0u);

    DosPostEventSem(hev);
    ASSERT_TRUE(SettleUntil([&] { return counts.size() == 2; }));
    EXPECT_EQ(counts, (std::vector<ULONG>{2, 1}));
}

TEST_F(EventSemContract, PostsWaitWhileTheAssociationIsEnded) {
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    ASSERT_TRUE(WinAssociateEventSem(client, hev, 0));
    DosPostEventSem(hev);
    // No condition can be waited for when nothing is expected, so the events are given time before
    // the list is checked.
    Settle();
    EXPECT_TRUE(counts.empty());
    ASSERT_TRUE(WinAssociateEventSem(client, hev, WM_SEM1));
    ASSERT_TRUE(SettleUntil([&] { return !counts.empty(); }));
    EXPECT_EQ(counts, std::vector<ULONG>{1});
}

TEST_F(EventSemContract, AssociationsWithNoWindowOrNoSemaphoreAreRefused) {
    EXPECT_FALSE(WinAssociateEventSem(client, 0, WM_SEM1));
    EXPECT_FALSE(WinAssociateEventSem(0x7FFF, hev, WM_SEM1));
    EXPECT_FALSE(WinAssociateEventSem(client, hev, 0)) << "not associated";
}

}  // namespace

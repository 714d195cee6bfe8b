// SPDX-License-Identifier: MIT
// Event semaphores on Linux: posts add up until a reset, any thread may post, and the descriptor
// is readable exactly while the semaphore is posted.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "platform/doscalls.h"

namespace {

bool Readable(HEV hev) {
    pollfd watched{EventSemDescriptor(hev), POLLIN, 0};
    return poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

TEST(EventSemTest, PostsAddUpUntilAResetAndShowOnTheDescriptor) {
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, FALSE), 0);
    ASSERT_NE(hev, 0u);
    ULONG posts = 9;
    EXPECT_EQ(DosResetEventSem(hev, &posts), ERROR_ALREADY_RESET);
    EXPECT_EQ(posts, 0u);
    EXPECT_FALSE(Readable(hev));

    std::thread poster([hev] {
        DosPostEventSem(hev);
        DosPostEventSem(hev);
    });
    poster.join();
    DosPostEventSem(hev);
    EXPECT_TRUE(Readable(hev));
    EXPECT_EQ(DosResetEventSem(hev, &posts), 0);
    EXPECT_EQ(posts, 3u);
    EXPECT_FALSE(Readable(hev));

    EXPECT_EQ(DosCloseEventSem(hev), 0);
    EXPECT_EQ(EventSemDescriptor(hev), -1);
    EXPECT_NE(DosPostEventSem(hev), 0);
    EXPECT_NE(DosResetEventSem(hev, &posts), 0);
}

TEST(EventSemTest, ASemaphoreMadePostedIsReadableAtOnce) {
    HEV hev = 0;
    ASSERT_EQ(DosCreateEventSem(nullptr, &hev, 0, TRUE), 0);
    EXPECT_TRUE(Readable(hev));
    ULONG posts = 0;
    EXPECT_EQ(DosResetEventSem(hev, &posts), 0);
    EXPECT_EQ(posts, 1u);
    DosCloseEventSem(hev);
}

}  // namespace

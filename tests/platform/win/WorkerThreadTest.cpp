/*
 * Checks a worker thread's start, bounded join and end. The body loops until an auto-reset event
 * is set, so the test decides when it may finish.
 */
#include "platform/win/NamedEvent.h"
#include "platform/win/WorkerThread.h"

#include <gtest/gtest.h>

using namespace win;

TEST(WorkerThread, StartsOnResumeEndsOnQuitEventAndJoinsWithinBound) {
    auto quit = CreateEvent(false, false);
    std::atomic<int> loops{0};
    WorkerThread t([&] {
        while (WaitForSingleObject(quit, 1) == WAIT_TIMEOUT) ++loops;
    });
    EXPECT_FALSE(t.IsRunning());
    ASSERT_TRUE(t.Resume());
    EXPECT_FALSE(t.Resume()); // already running
    EXPECT_FALSE(t.Join(20)); // still looping: the bound is honoured
    EXPECT_TRUE(t.IsRunning());
    SetEvent(quit);
    EXPECT_TRUE(t.Join(5000));
    EXPECT_FALSE(t.IsRunning());
    EXPECT_GT(loops, 0);
}

TEST(WorkerThread, WithoutBodyDoesNotStartAndJoinOfIdleThreadSucceeds) {
    WorkerThread t;
    EXPECT_FALSE(t.Resume());
    // Nothing was started, so there is nothing to wait for.
    EXPECT_TRUE(t.Join(0));
}

/*
 * Checks events shared by name and the waits on them, for manual-reset and auto-reset kinds. The
 * first flag of CreateEvent picks manual reset and the second the initial state. A wait that
 * succeeds clears an auto-reset event, so the order of the waits in each test decides what the
 * next one finds.
 */
#include "platform/win/NamedEvent.h"
#include "platform/win/Tick.h"

#include <gtest/gtest.h>

#include <thread>

using namespace win;

TEST(NamedEvent, SameNameIsSameEventAndLivesWhileOpen) {
    auto a = CreateEvent(true, false, "TEST SAME NAME");
    auto b = CreateEvent(false, true, "TEST SAME NAME"); // arguments ignored for an existing name
    EXPECT_EQ(a, b);
    EXPECT_EQ(OpenEvent("TEST SAME NAME"), a);
    EXPECT_FALSE(IsEventSet(a));
    // The name lives as long as somebody holds the event: once both holders let go, opening it
    // finds nothing.
    a.reset();
    b.reset();
    EXPECT_EQ(OpenEvent("TEST SAME NAME"), nullptr);
}

TEST(NamedEvent, ManualStaysSetAutoIsConsumedByOneWait) {
    auto manual = CreateEvent(true, false);
    auto autoEv = CreateEvent(false, false);
    SetEvent(manual);
    SetEvent(autoEv);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
    ResetEvent(manual);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(NamedEvent, WaitAnyReturnsLowestSignalledAndConsumesOnlyIt) {
    auto e0 = CreateEvent(false, false), e1 = CreateEvent(false, false), e2 = CreateEvent(false, false);
    SetEvent(e2);
    SetEvent(e1);
    // Both e1 and e2 are set, but the lower index wins whichever was set first, and e2 stays set
    // for the next wait.
    EXPECT_EQ(WaitForMultipleObjects({e0, e1, e2}, 0), WAIT_OBJECT_0 + 1);
    EXPECT_FALSE(IsEventSet(e1));
    EXPECT_TRUE(IsEventSet(e2));
    EXPECT_EQ(WaitForMultipleObjects({e0, e1, e2}, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects({e0, e1, e2}, 0), WAIT_TIMEOUT);
}

TEST(NamedEvent, TimeoutElapsesAndALaterSetWakesAWaiter) {
    auto e = CreateEvent(false, false);
    const auto start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(e, 50), WAIT_TIMEOUT);
    EXPECT_GE(GetTickCount64() - start, 50u);

    std::thread setter([&] {
        Sleep(20);
        SetEvent(e);
    });
    // The first event is never set, so the endless wait can end only through the second, at index
    // 1.
    EXPECT_EQ(WaitForMultipleObjects({CreateEvent(true, false), e}, INFINITE), WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_FALSE(IsEventSet(e));
}

TEST(NamedEvent, OneAutoSetReleasesExactlyOneOfTwoWaiters) {
    auto e = CreateEvent(false, false);
    std::atomic<int> woke{0};
    auto waiter = [&] {
        // The loser waits out its 300 ms, which bounds the test. Were one set to release both
        // threads, the count would be 2.
        if (WaitForSingleObject(e, 300) == WAIT_OBJECT_0) ++woke;
    };
    std::thread a(waiter), b(waiter);
    Sleep(20);
    SetEvent(e);
    a.join();
    b.join();
    EXPECT_EQ(woke, 1);
}

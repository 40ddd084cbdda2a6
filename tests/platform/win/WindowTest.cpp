/*
 * Checks window messages within one thread and across threads: order of posts, payload copies,
 * nested sends, destroyed windows and timers. Windows made in a test belong to the main thread and
 * get their posts only while PumpUntil or processEvents runs the event loop there. Windows of a
 * LoopThread are served by that thread, so state shared with its handler needs a lock or an
 * atomic. A post returns at once, while a send waits for the handler's result.
 */
#include "LoopThread.h"

#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace win;

namespace {

// Runs the main thread's event loop until `done` holds or the deadline passes.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto deadline = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

TEST(WindowMessages, PostsArriveInOrderPerReceiverFromManyThreads) {
    // The lock and the list come before the target, so they outlive the thread whose handler uses
    // them.
    std::mutex m;
    std::vector<std::pair<int, int>> got; // (sender, sequence)
    LoopThread target([&](const Message& msg) -> LRESULT {
        std::lock_guard lock(m);
        got.emplace_back(static_cast<int>(msg.wParam), static_cast<int>(msg.lParam));
        return 0;
    });
    constexpr int kSenders = 4, kEach = 2000;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            // The sender goes in wParam and its running number in lParam, so the order can be
            // checked for each sender later.
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(target.Hwnd(), WM_USER + 1, s, i));
        });
    for (auto& t : senders) t.join();
    const auto deadline = GetTickCount64() + 5000;
    for (;;) {
        {
            std::lock_guard lock(m);
            // 4 senders with 2000 posts each make 8000 messages.
            if (got.size() == size_t(kSenders * kEach)) break;
        }
        ASSERT_LT(GetTickCount64(), deadline);
        Sleep(1);
    }
    // Messages of different senders may mix freely; within one sender the numbers must run 0, 1, 2
    // without a gap or a repeat.
    std::vector<int> next(kSenders, 0);
    for (auto [s, i] : got) {
        ASSERT_EQ(i, next[s]) << "sender " << s;
        ++next[s];
    }
}

TEST(WindowMessages, PostsToSeveralWindowsOfOneThreadKeepTheirPostingOrder) {
    // Reports go to several displays of one thread; they must be seen in the order sent.
    std::vector<int> got;
    // No lock is needed, since all three windows belong to the main thread, which also does the
    // checking.
    auto record = [&](const Message& m) -> LRESULT {
        got.push_back(static_cast<int>(m.wParam));
        return 0;
    };
    Window a(record), b(record), c(record);
    // Each round posts six numbered messages in this order. In round 2 the post at index 3 goes to
    // window c with number 2 * 6 + 3 = 15, and must be handled as the sixteenth of all.
    const HWND order[] = {a.Handle(), b.Handle(), a.Handle(), c.Handle(), b.Handle(), a.Handle()};
    for (int round = 0; round < 100; ++round)
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(PostMessage(order[i], WM_USER, round * 6 + i));
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 600; }));
    for (int i = 0; i < 600; ++i) ASSERT_EQ(got[i], i);
}

TEST(WindowMessages, PayloadCrossesByValue) {
    std::string received;
    Window w([&](const Message& msg) -> LRESULT {
        // The cast asks for exactly std::string; a payload posted as another type would throw
        // here.
        received = std::any_cast<std::string>(msg.payload);
        return 0;
    });
    std::string text = "RECORDING       ";
    ASSERT_TRUE(PostMessage(w.Handle(), WM_USER + 0x0B, 0, 0, text));
    text = "changed after posting";
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, "RECORDING       ");
}

TEST(WindowMessages, GoneWindowRefusesPostAndSendAndDropsQueuedMessages) {
    int handled = 0;
    HWND hwnd;
    {
        // The handler returns the count it has just raised, so a send that still reached it would
        // give 1 and not the 0 expected below.
        Window w([&](const Message&) -> LRESULT { return ++handled; });
        hwnd = w.Handle();
        EXPECT_TRUE(IsWindow(hwnd));
        EXPECT_TRUE(PostMessage(hwnd, WM_USER)); // queued, never delivered
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER));
    EXPECT_EQ(SendMessage(hwnd, WM_USER), 0);
    // Gives the message queued before the window went a chance to be delivered, so that the zero
    // count below means it was dropped.
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(KivPostMessage(hwnd, WM_USER, 0, 0), 0);
}

TEST(WindowMessages, SendOnSameThreadRunsAtOnceAndReturnsResult) {
    Window w([](const Message& msg) -> LRESULT { return static_cast<LRESULT>(msg.wParam * 2); });
    // No event loop runs here, so the answer can come only from a direct call of the handler.
    EXPECT_EQ(SendMessage(w.Handle(), WM_USER, 21), 42);
}

TEST(WindowMessages, CrossThreadSendsBackAndForthDoNotDeadlock) {
    // Main thread window answers; the loop thread's handler sends to main while main waits on it.
    Window mainWindow([](const Message& msg) -> LRESULT { return static_cast<LRESULT>(msg.wParam + 1); });
    const HWND mainHwnd = mainWindow.Handle();
    LoopThread other([&](const Message& msg) -> LRESULT {
        // The main thread is waiting in its own send at this moment. It has to serve this one
        // meanwhile, or both would wait for good.
        LRESULT inner = SendMessage(mainHwnd, WM_USER + 2, msg.wParam);
        return inner * 10;
    });
    // For i = 5 the main window answers 6 and the loop thread returns 60.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(SendMessage(other.Hwnd(), WM_USER + 3, i), (i + 1) * 10);
}

TEST(WindowMessages, TwoThreadsSendingToEachOtherAtOnceComplete) {
    std::atomic<HWND> aHwnd{0}, bHwnd{0};
    LoopThread a([&](const Message& msg) -> LRESULT {
        // Message 10 makes a handler ask the other window with message 11, which is answered
        // without another send, so the nesting stops there.
        if (msg.message == WM_USER + 10) return SendMessage(bHwnd, WM_USER + 11) + 1;
        return 100;
    });
    LoopThread b([&](const Message& msg) -> LRESULT {
        if (msg.message == WM_USER + 10) return SendMessage(aHwnd, WM_USER + 11) + 2;
        return 200;
    });
    // The handlers read these handles when a message arrives, so both must be filled in before the
    // first send.
    aHwnd = a.Hwnd();
    bHwnd = b.Hwnd();
    // Each thread, inside a handler, sends to the other while the other does the same.
    std::atomic<int> ok{0};
    std::thread t1([&] {
        // Window a asks b, gets 200 and adds 1, so 201 is right. The other way round, b gets 100
        // from a and adds 2, giving 102.
        for (int i = 0; i < 100; ++i) ok += SendMessage(aHwnd, WM_USER + 10) == 201;
    });
    std::thread t2([&] {
        for (int i = 0; i < 100; ++i) ok += SendMessage(bHwnd, WM_USER + 10) == 102;
    });
    t1.join();
    t2.join();
    EXPECT_EQ(ok, 200);
}

TEST(WindowMessages, SendToWindowDestroyedBeforeHandlingReturnsZero) {
    // The sender must not wait forever when the window goes while its message is queued.
    std::atomic<bool> sending{false}, busy{false};
    std::unique_ptr<Window> victim;
    LoopThread thread([](const Message&) -> LRESULT { return 0; });
    // Created on the loop thread, so that thread also handles its messages and can be kept busy
    // while one is queued.
    thread.RunOn([&] { victim = std::make_unique<Window>([](const Message&) -> LRESULT { return 7; }); });
    const HWND hwnd = victim->Handle();
    // While this function runs, the loop thread handles nothing else. The two flags make sure it
    // has begun before the send starts, and that the window goes only after the send is under way.
    thread.PostRun([&] {
        busy = true;
        while (!sending) Sleep(1);
        Sleep(50); // lets the send below reach the queue behind this function
        victim.reset();
    });
    while (!busy) Sleep(1);
    sending = true;
    // The handler would have answered 7; zero shows that the send ended without it.
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 21), 0);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(WindowMessages, TimerDeliversWmTimerWithItsId) {
    std::vector<WPARAM> ids;
    Window w([&](const Message& msg) -> LRESULT {
        if (msg.message == WM_TIMER) ids.push_back(msg.wParam);
        return 0;
    });
    ASSERT_TRUE(w.SetTimer(77, 5));
    // Three arrivals show that the timer repeats and does not fire just once.
    ASSERT_TRUE(PumpUntil([&] { return ids.size() >= 3; }));
    EXPECT_TRUE(w.KillTimer(77));
    // The first call removed the timer, so a second finds none with that id.
    EXPECT_FALSE(w.KillTimer(77));
    for (auto id : ids) EXPECT_EQ(id, 77u);
}

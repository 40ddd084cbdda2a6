/*
 * Checks the life of a message thread: start, initialisation, delivery of posted thread messages,
 * and exit. The recording subclass notes what each hook sees, and the test reads its message list
 * after Join, when the thread no longer adds to it.
 */
#include "platform/win/MessageThread.h"
#include "platform/win/NamedEvent.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace win;

namespace {
class RecordingThread : public MessageThread {
public:
    std::mutex m;
    std::vector<UINT> got;
    std::atomic<DWORD> seenId{0};
    // Set before Resume, since InitInstance reads it on the new thread without a lock.
    bool initResult = true;
    std::atomic<bool> exited{false};

protected:
    bool InitInstance() override {
        seenId = GetCurrentThreadId();
        return initResult;
    }
    void OnThreadMessage(const Message& msg) override {
        std::lock_guard lock(m);
        got.push_back(msg.message);
    }
    int ExitInstance() override {
        exited = true;
        return 0;
    }
};
} // namespace

TEST(MessageThread, ThreadMessagesArriveInOrderAndQuitEndsTheLoop) {
    RecordingThread t;
    EXPECT_FALSE(PostThreadMessage(12345, WM_USER)); // no such thread
    t.Resume();
    ASSERT_TRUE(t.WaitUntilRunning(5000));
    EXPECT_EQ(t.ThreadId(), t.seenId.load());
    EXPECT_NE(t.ThreadId(), GetCurrentThreadId());
    for (UINT i = 0; i < 100; ++i) ASSERT_TRUE(PostThreadMessage(t.ThreadId(), WM_USER + i));
    // The quit message queues behind the hundred others, so they are all handled before the loop
    // ends.
    ASSERT_TRUE(PostThreadMessage(t.ThreadId(), WM_QUIT));
    ASSERT_TRUE(t.Join(5000));
    EXPECT_TRUE(t.exited);
    ASSERT_EQ(t.got.size(), 100u);
    for (UINT i = 0; i < 100; ++i) EXPECT_EQ(t.got[i], WM_USER + i);
    EXPECT_FALSE(PostThreadMessage(t.seenId, WM_USER)); // the loop has gone
}

TEST(MessageThread, FailedInitInstanceEndsTheThreadAtOnce) {
    RecordingThread t;
    t.initResult = false;
    t.Resume();
    // A failed start must end this wait with false, and ExitInstance still runs.
    EXPECT_FALSE(t.WaitUntilRunning(5000));
    EXPECT_TRUE(t.Join(5000));
    EXPECT_TRUE(t.exited);
}

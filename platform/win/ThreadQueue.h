#pragma once
// Internal to Window.cpp and MessageThread.cpp: the per-thread queue of messages sent to the
// thread's windows from other threads, which a thread serves while it waits in SendMessage.

#include "platform/win/Window.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace win {

struct ThreadQueue;

struct SentMessage {
    Message msg;
    std::atomic<bool> claimed{false}; // taken by whichever path handles it first
    std::shared_ptr<ThreadQueue> sender;
    LRESULT result = 0; // guarded by sender->mutex
    bool done = false;  // guarded by sender->mutex
};

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv; // an incoming message arrived, or one of ours was answered
    std::deque<std::shared_ptr<SentMessage>> incoming;
    bool alive = true;

    // Messages posted to any window of the thread, in one queue so that they are handled in the
    // order they were posted, across windows as well as per window.
    std::mutex postMutex;
    std::deque<Message> posted;
    bool wakePending = false;
    QObject* dispatcher = nullptr; // made on the thread's first window; deleted when the thread ends
};

// The calling thread's queue, made on first use and closed when the thread ends.
std::shared_ptr<ThreadQueue> CurrentThreadQueue();
// False when the owner thread has ended.
bool EnqueueIncoming(const std::shared_ptr<ThreadQueue>& owner,
                     const std::shared_ptr<SentMessage>& sent);
void ForgetIncoming(const std::shared_ptr<ThreadQueue>& owner,
                    const std::shared_ptr<SentMessage>& sent);
void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result);
// Completes with 0 unless some path has handled it already.
void CompleteUnhandled(const std::shared_ptr<SentMessage>& sent);
// Waits for the answer, handling messages sent to this thread meanwhile.
LRESULT WaitForReply(const std::shared_ptr<SentMessage>& sent,
                     const std::function<void(const std::shared_ptr<SentMessage>&)>& handle);

} // namespace win

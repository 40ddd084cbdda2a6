/*
 * Moves messages sent between threads: a sender puts one in the owner thread's queue, then blocks
 * in WaitForReply until Complete stores the result under the sender's mutex. The claimed flag
 * decides who answers when several paths reach the same message. A thread-local holder closes the
 * queue when its thread ends and answers what is left.
 */
#include "platform/win/ThreadQueue.h"

#include <algorithm>

namespace win {

namespace {
struct ThreadQueueHolder {
    std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
    ~ThreadQueueHolder() {
        std::deque<std::shared_ptr<SentMessage>> left;
        {
            std::lock_guard lock(queue->mutex);
            queue->alive = false;
            left.swap(queue->incoming);
        }
        // Runs with the queue's mutex released because Complete locks the sender's; two ending
        // threads, each holding its own, could otherwise block each other.
        for (auto& sent : left) CompleteUnhandled(sent);
        // The thread's dispatcher goes with the thread; messages still posted to it are dropped.
        QObject* dispatcher = nullptr;
        {
            std::lock_guard lock(queue->postMutex);
            dispatcher = queue->dispatcher;
            // PostMessage checks this pointer under postMutex, so once it is null no wake can be
            // posted to the deleted object.
            queue->dispatcher = nullptr;
            queue->posted.clear();
        }
        delete dispatcher;
    }
};
} // namespace

std::shared_ptr<ThreadQueue> CurrentThreadQueue() {
    thread_local ThreadQueueHolder holder;
    return holder.queue;
}

bool EnqueueIncoming(const std::shared_ptr<ThreadQueue>& owner,
                     const std::shared_ptr<SentMessage>& sent) {
    {
        std::lock_guard lock(owner->mutex);
        if (!owner->alive) return false;
        owner->incoming.push_back(sent);
    }
    owner->cv.notify_all();
    return true;
}

void ForgetIncoming(const std::shared_ptr<ThreadQueue>& owner,
                    const std::shared_ptr<SentMessage>& sent) {
    std::lock_guard lock(owner->mutex);
    auto& q = owner->incoming;
    q.erase(std::remove(q.begin(), q.end(), sent), q.end());
}

void Complete(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
    {
        // WaitForReply tests done under this mutex, so the answer cannot slip in between its test
        // and its wait.
        std::lock_guard lock(sent->sender->mutex);
        sent->result = result;
        sent->done = true;
    }
    sent->sender->cv.notify_all();
}

void CompleteUnhandled(const std::shared_ptr<SentMessage>& sent) {
    if (!sent->claimed.exchange(true)) Complete(sent, 0);
}

LRESULT WaitForReply(const std::shared_ptr<SentMessage>& sent,
                     const std::function<void(const std::shared_ptr<SentMessage>&)>& handle) {
    auto& me = sent->sender;
    std::unique_lock lock(me->mutex);
    while (!sent->done) {
        if (!me->incoming.empty()) {
            auto other = me->incoming.front();
            me->incoming.pop_front();
            // The handler may itself send and wait, which locks this non-recursive mutex again.
            lock.unlock();
            handle(other);
            lock.lock();
            continue;
        }
        me->cv.wait(lock);
    }
    return sent->result;
}

} // namespace win

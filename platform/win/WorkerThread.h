#pragma once
// A worker thread running one function, created suspended and joined with a bound.

#include "platform/win/WinTypes.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace win {

class WorkerThread {
public:
    using Body = std::function<void()>;

    WorkerThread() = default;
    explicit WorkerThread(Body body) : m_body(std::move(body)) {}
    // Waits for the thread without bound: nothing it uses may be freed before it has ended.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void SetBody(Body body) { m_body = std::move(body); }
    // Starts the body; false when it is already running or there is no body.
    bool Resume();
    bool IsRunning() const;
    // Waits at most timeoutMs for the body to return; true when the thread has ended.
    bool Join(DWORD timeoutMs);

private:
    Body m_body;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_running = false;
};

} // namespace win

/*
 * Runs a stored function on a std::thread, one run at a time, with m_running under m_mutex telling
 * the other methods whether it has returned.
 */
#include "platform/win/WorkerThread.h"

#include <chrono>

namespace win {

WorkerThread::~WorkerThread() {
    if (m_thread.joinable()) m_thread.join();
}

bool WorkerThread::Resume() {
    std::lock_guard lock(m_mutex);
    if (m_running || !m_body) return false;
    // Assigning over a joinable std::thread calls std::terminate. The old thread has already
    // cleared m_running and released this mutex, so joining under the lock cannot deadlock.
    if (m_thread.joinable()) m_thread.join(); // an earlier run that has ended
    m_running = true;
    m_thread = std::thread([this] {
        m_body();
        {
            std::lock_guard done(m_mutex);
            m_running = false;
        }
        m_done.notify_all();
    });
    return true;
}

bool WorkerThread::IsRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool WorkerThread::Join(DWORD timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Tested before the first wait too, so a thread that was never started counts as ended.
    auto ended = [this] { return !m_running; };
    if (timeoutMs == INFINITE)
        m_done.wait(lock, ended);
    else if (!m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended))
        return false;
    lock.unlock();
    if (m_thread.joinable()) m_thread.join();
    return true;
}

} // namespace win

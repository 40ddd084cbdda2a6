#pragma once
// A thread with its own message loop that takes thread messages (PostThreadMessage) as well as
// hosting windows created on it.
//
// Created suspended: Resume() starts it. InitInstance runs on the new thread before the loop
// (returning false ends the thread at once); ExitInstance runs on it after the loop.

#include "platform/win/Window.h"

#include <QThread>

#include <atomic>

namespace win {

class MessageThread : public QThread {
    Q_OBJECT
public:
    MessageThread();
    ~MessageThread() override;

    // Starts the thread; the loop runs until PostQuitMessage on it or Quit().
    void Resume();
    // The thread's id for PostThreadMessage; 0 until the loop is up (see WaitUntilRunning).
    DWORD ThreadId() const { return m_threadId.load(); }
    // Blocks until InitInstance has run and the loop is up (true) or the thread ended (false).
    bool WaitUntilRunning(DWORD timeoutMs = INFINITE);
    // Asks the loop to end; it does not wait.
    void Quit();
    // Waits at most timeoutMs for the thread to end; true when it has ended.
    bool Join(DWORD timeoutMs);

protected:
    virtual bool InitInstance() { return true; }
    virtual void OnThreadMessage(const Message& msg) { (void)msg; }
    virtual int ExitInstance() { return 0; }

private:
    void run() override;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<int> m_startState{0}; // 0 starting, 1 running, 2 ended
};

// Queue a thread message; false when no such message thread is running.
bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                       std::any payload = {});
// Ends the calling thread's message loop (the current QEventLoop's thread).
void PostQuitMessage(int exitCode = 0);
// An id for the calling thread, unique for the process's life.
DWORD GetCurrentThreadId();

} // namespace win

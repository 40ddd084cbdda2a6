/*
 * Gives a Qt thread a Windows-style message queue by creating a dispatcher window on it and
 * mapping its thread id to that window. Posting looks the id up and posts to the window, whose
 * callback runs on the thread's own loop. The map holds an entry only while the loop is being
 * served, and m_startState tells waiting threads how far run has got.
 */
#include "platform/win/MessageThread.h"

#include "platform/win/Tick.h"

#include <QCoreApplication>

#include <mutex>
#include <unordered_map>

namespace win {

namespace {
std::mutex g_threadsMutex;
std::unordered_map<DWORD, HWND>& ThreadWindows() {
    static std::unordered_map<DWORD, HWND> windows;
    return windows;
}
std::atomic<DWORD> g_nextThreadId{1};
} // namespace

DWORD GetCurrentThreadId() {
    // Each thread draws its number on its first call and keeps it. Counting starts at 1, so
    // ThreadId can use 0 for no running loop.
    thread_local DWORD id = g_nextThreadId.fetch_add(1);
    return id;
}

MessageThread::MessageThread() = default;

MessageThread::~MessageThread() {
    if (isRunning()) {
        quit();
        wait();
    }
}

void MessageThread::Resume() { start(); }

bool MessageThread::WaitUntilRunning(DWORD timeoutMs) {
    const auto deadline = GetTickCount64() + timeoutMs;
    // Polls once a millisecond. A thread that has already finished has state 2, so the answer is
    // false even if it ran normally.
    while (m_startState.load() == 0) {
        if (timeoutMs != INFINITE && GetTickCount64() >= deadline) return false;
        Sleep(1);
    }
    return m_startState.load() == 1;
}

void MessageThread::Quit() { quit(); }

bool MessageThread::Join(DWORD timeoutMs) {
    if (timeoutMs == INFINITE) return wait();
    return wait(QDeadlineTimer(static_cast<qint64>(timeoutMs)));
}

void MessageThread::run() {
    const DWORD id = GetCurrentThreadId();
    // Thread messages arrive through a window of the thread's own, so they keep their order
    // with the thread's other posted messages.
    Window dispatcher([this](const Message& msg) -> LRESULT {
        // A posted WM_QUIT ends the loop with wParam as exit code and is not passed to
        // OnThreadMessage.
        if (msg.message == WM_QUIT) {
            exit(static_cast<int>(msg.wParam));
            return 0;
        }
        OnThreadMessage(msg);
        return 0;
    });
    if (!InitInstance()) {
        m_startState = 2;
        ExitInstance();
        return;
    }
    {
        // The window is registered before the id and state 1 are published, so whoever sees
        // WaitUntilRunning return true can post at once.
        std::lock_guard lock(g_threadsMutex);
        ThreadWindows()[id] = dispatcher.Handle();
    }
    m_threadId = id;
    m_startState = 1;
    exec();
    {
        // Removed while the dispatcher still exists, so later lookups fail instead of finding the
        // handle of a destroyed window.
        std::lock_guard lock(g_threadsMutex);
        ThreadWindows().erase(id);
    }
    m_threadId = 0;
    ExitInstance();
    m_startState = 2;
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam,
                       std::any payload) {
    HWND hwnd = 0;
    {
        std::lock_guard lock(g_threadsMutex);
        auto it = ThreadWindows().find(threadId);
        if (it == ThreadWindows().end()) return false;
        hwnd = it->second;
    }
    return PostMessage(hwnd, message, wParam, lParam, std::move(payload));
}

void PostQuitMessage(int exitCode) {
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::exit(exitCode);
    else
        QThread::currentThread()->exit(exitCode);
}

} // namespace win

#pragma once
// A message thread for tests: hosts one window with the test's handler, and runs any function on
// the thread on request (to create or destroy more windows there).

#include "platform/win/MessageThread.h"

#include <functional>
#include <memory>

class LoopThread : public win::MessageThread {
public:
    explicit LoopThread(win::Window::Handler handler) : m_handler(std::move(handler)) {
        Resume();
        WaitUntilRunning();
    }
    ~LoopThread() override {
        Quit();
        Join(win::INFINITE);
    }
    win::HWND Hwnd() const { return m_hwnd.load(); }
    // Runs fn on the thread and waits for it.
    void RunOn(std::function<void()> fn) { win::SendMessage(m_control.load(), kRun, 0, 0, std::move(fn)); }
    // Posts fn to run on the thread later.
    void PostRun(std::function<void()> fn) { win::PostMessage(m_control.load(), kRun, 0, 0, std::move(fn)); }

protected:
    bool InitInstance() override {
        m_window = std::make_unique<win::Window>(m_handler);
        m_controlWindow = std::make_unique<win::Window>([](const win::Message& m) -> win::LRESULT {
            if (m.message == kRun) std::any_cast<const std::function<void()>&>(m.payload)();
            return 0;
        });
        m_hwnd = m_window->Handle();
        m_control = m_controlWindow->Handle();
        return true;
    }
    int ExitInstance() override {
        m_window.reset();
        m_controlWindow.reset();
        return 0;
    }

private:
    static constexpr win::UINT kRun = win::WM_USER + 999;
    win::Window::Handler m_handler;
    std::unique_ptr<win::Window> m_window, m_controlWindow;
    std::atomic<win::HWND> m_hwnd{0}, m_control{0};
};

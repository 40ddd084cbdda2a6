#pragma once
// Window messages between objects on different threads.
//
// A Window is a small QObject that lives on the thread that created it (its owner thread, which
// must run a Qt event loop). Messages posted to it are queued in order per receiver and handled on
// that thread. Sending runs the handler synchronously: directly on the same thread; across threads
// the sender blocks until the message is handled and, while it waits, still handles messages sent
// to its own thread's windows, so two threads sending to each other cannot deadlock.
// Handles go invalid when their Window is destroyed: posting or sending to them is a no-op.

#include "platform/win/WinTypes.h"

#include <QObject>

#include <any>
#include <functional>
#include <memory>

namespace win {

struct Message {
    HWND hwnd = 0;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // Data that crosses threads by value (texts, blocks); empty for plain messages.
    std::any payload;
};

class Window : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(const Message&)>;

    explicit Window(Handler handler = {}, QObject* parent = nullptr);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return m_hwnd; }
    void SetHandler(Handler handler);

    // A WM_TIMER message with wParam id every `ms` milliseconds, until KillTimer.
    bool SetTimer(WPARAM id, int ms);
    bool KillTimer(WPARAM id);

protected:
    // Called for every message; the default calls the handler (0 when there is none).
    virtual LRESULT WindowProc(const Message& msg);
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

public:
    struct Impl; // internal to the message layer

private:
    friend struct WindowAccess;
    HWND m_hwnd;
    std::shared_ptr<Impl> m_impl;
};

// Queue a message for the window; false when the handle is not (or no longer) valid.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                 std::any payload = {});
// Handle a message synchronously and return the handler's result; 0 for an invalid handle.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                    std::any payload = {});
bool IsWindow(HWND hwnd);
// The object of a window that lives on the calling thread, or null (no such window, or it lives
// on another thread).
QObject* WindowObject(HWND hwnd);

} // namespace win

// The C entry by which a driver plugin posts its notifications to the window it was given.
// Returns 1 when the message was queued, 0 when the window has gone.
extern "C" int KivPostMessage(std::uint64_t hwnd, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam);

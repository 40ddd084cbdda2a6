#include "platform/win/Window.h"

#include "platform/win/ThreadQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimerEvent>

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

namespace win {

struct Window::Impl {
    std::mutex mutex;
    Window* self = nullptr; // null once the window has gone
    std::shared_ptr<ThreadQueue> owner;
    std::map<int, WPARAM> timers; // Qt timer id -> our id
    Handler handler;             // used on the owner thread only
};

namespace {

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kSentEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

std::mutex g_registryMutex;
std::unordered_map<HWND, std::shared_ptr<Window::Impl>>& Registry() {
    static std::unordered_map<HWND, std::shared_ptr<Window::Impl>> registry;
    return registry;
}
HWND g_nextHandle = 0x100;

std::shared_ptr<Window::Impl> Find(HWND hwnd) {
    std::lock_guard lock(g_registryMutex);
    auto it = Registry().find(hwnd);
    return it == Registry().end() ? nullptr : it->second;
}

// Carries a sent message to the owner's event loop; a message that is never delivered (its
// window went first) is completed with 0 so that the sender does not wait forever.
class SentEvent : public QEvent {
public:
    explicit SentEvent(std::shared_ptr<SentMessage> sent) : QEvent(kSentEvent), m_sent(std::move(sent)) {}
    ~SentEvent() override { CompleteUnhandled(m_sent); }
    const std::shared_ptr<SentMessage>& Sent() const { return m_sent; }

private:
    std::shared_ptr<SentMessage> m_sent;
};

} // namespace

struct WindowAccess {
    static LRESULT Dispatch(Window* w, const Message& msg) { return w->WindowProc(msg); }
};

namespace {

// Delivers the messages posted to a thread's windows, on that thread.
class PostedDispatcher : public QObject {
public:
    explicit PostedDispatcher(ThreadQueue* queue) : m_queue(queue) {}

    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        {
            std::lock_guard lock(m_queue->postMutex);
            m_queue->wakePending = false;
        }
        // Drain a bounded batch. Before each handler runs, a wake stays queued while messages
        // remain, so a modal loop inside a handler still delivers the messages behind it; the
        // bound keeps a flood from starving the thread's other events.
        for (int n = 0; n < 256; ++n) {
            Message msg;
            {
                std::lock_guard lock(m_queue->postMutex);
                if (m_queue->posted.empty()) break;
                msg = std::move(m_queue->posted.front());
                m_queue->posted.pop_front();
                if (!m_queue->posted.empty() && !m_queue->wakePending) {
                    m_queue->wakePending = true;
                    QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
                }
            }
            // A window that has gone meanwhile drops its messages.
            Window* target = nullptr;
            if (auto impl = Find(msg.hwnd)) {
                std::lock_guard lock(impl->mutex);
                target = impl->self;
            }
            if (target) WindowAccess::Dispatch(target, msg);
        }
        return true;
    }

private:
    ThreadQueue* m_queue; // the thread's queue outlives its dispatcher's use
};

} // namespace

// Handles a sent message on the calling thread, which owns its window; completes it either way.
void HandleSentMessage(const std::shared_ptr<SentMessage>& sent) {
    if (sent->claimed.exchange(true)) return;
    LRESULT result = 0;
    auto impl = Find(sent->msg.hwnd);
    if (impl && impl->owner == CurrentThreadQueue()) {
        Window* self = nullptr;
        {
            std::lock_guard lock(impl->mutex);
            self = impl->self;
        }
        if (self) result = WindowAccess::Dispatch(self, sent->msg);
    }
    Complete(sent, result);
}

Window::Window(Handler handler, QObject* parent) : QObject(parent), m_impl(std::make_shared<Impl>()) {
    m_impl->self = this;
    m_impl->owner = CurrentThreadQueue();
    {
        std::lock_guard lock(m_impl->owner->postMutex);
        if (!m_impl->owner->dispatcher) m_impl->owner->dispatcher = new PostedDispatcher(m_impl->owner.get());
    }
    {
        std::lock_guard lock(g_registryMutex);
        m_hwnd = g_nextHandle++;
        Registry().emplace(m_hwnd, m_impl);
    }
    if (handler) SetHandler(std::move(handler));
}

Window::~Window() {
    {
        std::lock_guard lock(g_registryMutex);
        Registry().erase(m_hwnd);
    }
    std::lock_guard lock(m_impl->mutex);
    m_impl->self = nullptr;
    // Messages still queued for it are dropped at delivery; pending sent events are dropped by
    // QObject's destructor, which completes their senders.
}

QObject* WindowObject(HWND hwnd) {
    const auto impl = Find(hwnd);
    if (!impl) return nullptr;
    std::lock_guard lock(impl->mutex);
    if (!impl->self || impl->self->thread() != QThread::currentThread()) return nullptr;
    return impl->self;
}

void Window::SetHandler(Handler handler) { m_impl->handler = std::move(handler); }

LRESULT Window::WindowProc(const Message& msg) {
    return m_impl->handler ? m_impl->handler(msg) : 0;
}

bool Window::SetTimer(WPARAM id, int ms) {
    KillTimer(id);
    int qtId = startTimer(ms, Qt::PreciseTimer);
    if (qtId == 0) return false;
    m_impl->timers[qtId] = id;
    return true;
}

bool Window::KillTimer(WPARAM id) {
    for (auto it = m_impl->timers.begin(); it != m_impl->timers.end(); ++it) {
        if (it->second == id) {
            killTimer(it->first);
            m_impl->timers.erase(it);
            return true;
        }
    }
    return false;
}

void Window::timerEvent(QTimerEvent* e) {
    auto it = m_impl->timers.find(e->timerId());
    if (it == m_impl->timers.end()) return;
    Message msg;
    msg.hwnd = m_hwnd;
    msg.message = WM_TIMER;
    msg.wParam = it->second;
    WindowProc(msg);
}

bool Window::event(QEvent* e) {
    if (e->type() == kSentEvent) {
        auto& sent = static_cast<SentEvent*>(e)->Sent();
        ForgetIncoming(m_impl->owner, sent);
        HandleSentMessage(sent);
        return true;
    }
    return QObject::event(e);
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::any payload) {
    auto impl = Find(hwnd);
    if (!impl) return false;
    // Held across the queueing so that the window cannot go between the check and the push.
    std::lock_guard windowLock(impl->mutex);
    if (!impl->self) return false;
    ThreadQueue& owner = *impl->owner;
    std::lock_guard lock(owner.postMutex);
    if (!owner.dispatcher) return false; // the window's thread has ended
    owner.posted.push_back(Message{hwnd, message, wParam, lParam, std::move(payload)});
    if (!owner.wakePending) {
        owner.wakePending = true;
        QCoreApplication::postEvent(owner.dispatcher, new QEvent(kWakeEvent));
    }
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, std::any payload) {
    auto impl = Find(hwnd);
    if (!impl) return 0;
    Message msg{hwnd, message, wParam, lParam, std::move(payload)};
    auto me = CurrentThreadQueue();
    if (impl->owner == me) {
        Window* self = nullptr;
        {
            std::lock_guard lock(impl->mutex);
            self = impl->self;
        }
        return self ? WindowAccess::Dispatch(self, msg) : 0;
    }

    auto sent = std::make_shared<SentMessage>();
    sent->msg = std::move(msg);
    sent->sender = me;
    if (!EnqueueIncoming(impl->owner, sent)) return 0; // the owner thread has ended
    {
        std::lock_guard lock(impl->mutex);
        if (!impl->self) {
            ForgetIncoming(impl->owner, sent);
            CompleteUnhandled(sent);
        } else {
            QCoreApplication::postEvent(impl->self, new SentEvent(sent), Qt::HighEventPriority);
        }
    }
    return WaitForReply(sent, HandleSentMessage);
}

bool IsWindow(HWND hwnd) {
    auto impl = Find(hwnd);
    if (!impl) return false;
    std::lock_guard lock(impl->mutex);
    return impl->self != nullptr;
}

} // namespace win

extern "C" int KivPostMessage(std::uint64_t hwnd, std::uint32_t message, std::uintptr_t wParam,
                              std::intptr_t lParam) {
    return win::PostMessage(hwnd, message, wParam, lParam) ? 1 : 0;
}

// Cross-thread post throughput and send round-trip latency through the window-message layer,
// with bare Qt queued events measured beside them in the same run.

#include "platform/win/MessageThread.h"
#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;
// Posts are far more numerous than sends because a post returns at once, while each send waits for
// its reply.
constexpr int kPosts = 1'000'000;
constexpr int kSends = 50'000;

// Raised by whichever receiver is being measured and polled by the main thread. Relaxed order is
// enough, since no other data is handed over through it.
std::atomic<int> g_count{0};

// The window is made in InitInstance and dropped in ExitInstance, not in the constructor and
// destructor, which run on the main thread.
class LayerThread : public win::MessageThread {
public:
    // Atomic because one thread stores it and another reads it; it stays 0 until the window
    // exists.
    std::atomic<win::HWND> hwnd{0};

protected:
    bool InitInstance() override {
        m_window = std::make_unique<win::Window>([](const win::Message& m) -> win::LRESULT {
            g_count.fetch_add(1, std::memory_order_relaxed);
            // Returns its argument just as Echo does, so both send tests carry a value there and
            // back.
            return static_cast<win::LRESULT>(m.wParam);
        });
        hwnd = m_window->Handle();
        return true;
    }
    int ExitInstance() override {
        m_window.reset();
        return 0;
    }

private:
    std::unique_ptr<win::Window> m_window;
};

const QEvent::Type kBenchEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class QtReceiver : public QObject {
public:
    // Only the bench's own event is taken here. The calls made with invokeMethod arrive as another
    // event type and must reach QObject::event, or their lambda would not run.
    bool event(QEvent* e) override {
        if (e->type() == kBenchEvent) {
            g_count.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        return QObject::event(e);
    }
    Q_INVOKABLE int Echo(int v) {
        g_count.fetch_add(1, std::memory_order_relaxed);
        return v;
    }
};

// Yields rather than sleeps, as a sleep could overshoot the last message and add to the measured
// time.
void WaitCount(int n) {
    while (g_count.load(std::memory_order_relaxed) < n) QThread::yieldCurrentThread();
}

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);

    LayerThread layer;
    layer.Resume();
    // The handle read in the loops below is valid only once the thread has run its InitInstance.
    layer.WaitUntilRunning();

    QThread qtThread;
    // Has no parent, because Qt refuses to move an object with a parent to another thread; it is
    // therefore deleted by hand at the end.
    auto* receiver = new QtReceiver;
    receiver->moveToThread(&qtThread);
    qtThread.start();

    // Interleave rounds so that machine noise affects both alike; keep the best of each.
    double layerPost = 1e9, qtPost = 1e9, layerSend = 1e9, qtSend = 1e9;
    for (int round = 0; round < 3; ++round) {
        // Resetting is sound because the phase before has finished: posts are waited for, and each
        // send returns only after it was handled.
        g_count = 0;
        auto t0 = Clock::now();
        for (int i = 0; i < kPosts; ++i) win::PostMessage(layer.hwnd, win::WM_USER + 1, i);
        // The clock stops when the last message has been handled, not when it has been queued.
        WaitCount(kPosts);
        layerPost = std::min(layerPost, Seconds(t0, Clock::now()));

        g_count = 0;
        t0 = Clock::now();
        // postEvent takes ownership of the event, so each one needs its own heap allocation, which
        // is part of the Qt cost.
        for (int i = 0; i < kPosts; ++i) QCoreApplication::postEvent(receiver, new QEvent(kBenchEvent));
        WaitCount(kPosts);
        qtPost = std::min(qtPost, Seconds(t0, Clock::now()));

        g_count = 0;
        t0 = Clock::now();
        for (int i = 0; i < kSends; ++i) win::SendMessage(layer.hwnd, win::WM_USER + 2, i);
        layerSend = std::min(layerSend, Seconds(t0, Clock::now()));

        g_count = 0;
        t0 = Clock::now();
        for (int i = 0; i < kSends; ++i) {
            int r = 0;
            // The caller blocks until the lambda has run, so capturing r by reference is valid.
            // The receiver must live in another thread, or this call would deadlock.
            QMetaObject::invokeMethod(receiver, [&, i] { r = receiver->Echo(i); },
                                      Qt::BlockingQueuedConnection);
        }
        qtSend = std::min(qtSend, Seconds(t0, Clock::now()));
    }

    std::printf("post_layer_throughput: %.0f msgs/s\n", kPosts / layerPost);
    std::printf("post_qt_throughput: %.0f msgs/s\n", kPosts / qtPost);
    std::printf("post_cost_ratio_layer_over_qt: %.2f x\n", layerPost / qtPost);
    // Seconds for all sends become microseconds for one: 0.25 s over 50,000 sends prints 5.00.
    std::printf("send_layer_round_trip: %.2f us\n", layerSend / kSends * 1e6);
    std::printf("send_qt_round_trip: %.2f us\n", qtSend / kSends * 1e6);
    std::printf("send_cost_ratio_layer_over_qt: %.2f x\n", layerSend / qtSend);

    layer.Quit();
    layer.Join(win::INFINITE);
    qtThread.quit();
    // The thread must have ended before the receiver is deleted, so that no event can still be
    // running in it.
    qtThread.wait();
    delete receiver;
    return 0;
}

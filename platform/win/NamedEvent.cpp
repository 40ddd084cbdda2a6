/*
 * Implements events as shared objects whose state is guarded by one mutex and whose changes are
 * announced on one condition variable. Named events are also listed in a table of weak pointers,
 * so a name lasts only as long as some handle to its event. Both kinds of wait go through
 * WaitForMultipleObjects.
 */
#include "platform/win/NamedEvent.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace win {

// One lock and one condition for all events keeps wait-any simple and exact: a waiter sees every
// event's state at one instant and consumes only the one it returns.
namespace {
std::mutex g_mutex;
std::condition_variable g_changed;
std::map<std::string, std::weak_ptr<NamedEvent>>& Names() {
    static std::map<std::string, std::weak_ptr<NamedEvent>> names;
    return names;
}
} // namespace

class NamedEvent {
public:
    NamedEvent(bool manual, bool state, std::string name)
        : manualReset(manual), signalled(state), name(std::move(name)) {}
    // By now the event's own table entry has expired. If CreateEvent has meanwhile put a new event
    // under the same name, the entry is live and must stay. Since this takes g_mutex, the last
    // handle to a named event must not be released while that mutex is held.
    ~NamedEvent() {
        if (name.empty()) return;
        std::lock_guard lock(g_mutex);
        auto it = Names().find(name);
        if (it != Names().end() && it->second.expired()) Names().erase(it);
    }
    const bool manualReset;
    bool signalled; // guarded by g_mutex
    const std::string name;
};

HANDLE CreateEvent(bool manualReset, bool initialState, const std::string& name) {
    if (name.empty()) return std::make_shared<NamedEvent>(manualReset, initialState, name);
    std::lock_guard lock(g_mutex);
    // A new name gets an empty weak pointer, which lock() treats like an expired one, so both
    // cases go on to create the event.
    auto& slot = Names()[name];
    if (auto existing = slot.lock()) return existing;
    auto event = std::make_shared<NamedEvent>(manualReset, initialState, name);
    slot = event;
    return event;
}

HANDLE OpenEvent(const std::string& name) {
    std::lock_guard lock(g_mutex);
    auto it = Names().find(name);
    return it == Names().end() ? nullptr : it->second.lock();
}

bool SetEvent(const HANDLE& event) {
    if (!event) return false;
    {
        std::lock_guard lock(g_mutex);
        // Signals are not counted: setting an automatic event twice before anyone waits releases
        // one wait only.
        event->signalled = true;
    }
    // Waiters for different events share the condition, so waking just one could pick a thread
    // that waits for something else.
    g_changed.notify_all();
    return true;
}

bool ResetEvent(const HANDLE& event) {
    if (!event) return false;
    std::lock_guard lock(g_mutex);
    event->signalled = false;
    return true;
}

bool IsEventSet(const HANDLE& event) {
    if (!event) return false;
    std::lock_guard lock(g_mutex);
    return event->signalled;
}

DWORD WaitForSingleObject(const HANDLE& event, DWORD timeoutMs) {
    return WaitForMultipleObjects({event}, timeoutMs);
}

DWORD WaitForMultipleObjects(const std::vector<HANDLE>& events, DWORD timeoutMs) {
    if (events.empty()) return WAIT_FAILED;
    for (auto& e : events)
        if (!e) return WAIT_FAILED;
    // A fixed end time keeps wake-ups for other events from lengthening the wait.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(g_mutex);
    for (;;) {
        // The scan comes before any waiting, so a time-out of 0 works as a poll. If events 0 and 1
        // are both set, the result is WAIT_OBJECT_0 and event 1 stays set for a later call.
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->signalled) {
                // Test and reset happen under the same lock, so one signal of an automatic event
                // cannot release two waiters.
                if (!events[i]->manualReset) events[i]->signalled = false;
                return WAIT_OBJECT_0 + static_cast<DWORD>(i);
            }
        }
        if (timeoutMs == INFINITE)
            g_changed.wait(lock);
        else if (g_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: an event set at the deadline still counts.
            for (size_t i = 0; i < events.size(); ++i) {
                if (events[i]->signalled) {
                    if (!events[i]->manualReset) events[i]->signalled = false;
                    return WAIT_OBJECT_0 + static_cast<DWORD>(i);
                }
            }
            return WAIT_TIMEOUT;
        }
    }
}

} // namespace win

#pragma once
// Named events in one process-wide name space, with manual or automatic reset.
// Opening an existing name returns the same event. Waits take time-outs in milliseconds
// (INFINITE for none) on a monotonic clock.

#include "platform/win/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace win {

class NamedEvent;
using HANDLE = std::shared_ptr<NamedEvent>;

// Opens the named event, creating it with the given reset kind and initial state if it does not
// exist yet (the arguments are ignored for an existing event). An empty name gives a private event.
HANDLE CreateEvent(bool manualReset, bool initialState, const std::string& name = {});
// The existing named event, or null.
HANDLE OpenEvent(const std::string& name);

bool SetEvent(const HANDLE& event);
bool ResetEvent(const HANDLE& event);
// True when the event is signalled now, without consuming it.
bool IsEventSet(const HANDLE& event);

// WAIT_OBJECT_0 when signalled (an auto-reset event is consumed), WAIT_TIMEOUT, or WAIT_FAILED
// for a null handle.
DWORD WaitForSingleObject(const HANDLE& event, DWORD timeoutMs);
// Waits for any of the events: WAIT_OBJECT_0 + i for the lowest-indexed signalled event; only that
// event is consumed when it resets automatically.
DWORD WaitForMultipleObjects(const std::vector<HANDLE>& events, DWORD timeoutMs);

} // namespace win

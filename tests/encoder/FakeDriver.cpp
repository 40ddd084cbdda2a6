/*
 * Plays an encoder driver inside the test program: two exported entries pass messages and buffer
 * releases to the fake registered last. Proc records a message, runs the hook, then answers from
 * the script, the standing answers or Default, which models transport state, parameters and a
 * buffer queue. A test sets up answers and buffers first, lets the encoder send its messages, then
 * reads the recorded calls and release counts. State is guarded by m_mutex, so the sender may run
 * on another thread.
 */
#include "FakeDriver.h"

#include "platform/win/InstallableDriver.h"
#include "platform/driver/EncoderParamIds.h"

#include <cstdio>

namespace {

// Taken before a fake's own m_mutex and held through the whole forwarded call, so a fake's
// destructor waits until a running call is done.
std::mutex g_currentMutex;
FakeDriver* g_current = nullptr;

std::uint32_t Key(std::uint32_t msg, std::uint16_t code)
{
    // Message 0x401 with code 5 gives 0x04010005. Messages must fit in 16 bits, or their upper
    // bits are lost and keys can collide.
    return (msg << 16) | code;
}

std::uint16_t CodeOf(std::uint32_t msg, std::intptr_t p1)
{
    // Only these messages are keyed by a code from p1. For the others Script and Always must be
    // given code 0, or their answer is not found.
    switch (msg) {
    case ENC_DRV_QUERY:
    case ENC_DRV_CONTROL:
    case ENC_DRV_SET_PARAM:
    case ENC_DRV_GET_PARAM:
    case ENC_DRV_BOARD_COMMAND:
        return UnpackCode(p1);
    default:
        return 0;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::intptr_t
KivFakeDriverProc(std::uint32_t msg, std::intptr_t p1, std::intptr_t p2)
{
    std::lock_guard lock(g_currentMutex);
    return g_current ? g_current->Proc(msg, p1, p2) : 0;
}

extern "C" __attribute__((visibility("default"))) int KivFakeReleaseBuffer(DriverBufferDesc* desc)
{
    std::lock_guard lock(g_currentMutex);
    return g_current ? g_current->Release(desc) : 0;
}

std::string FakeDriver::ModulePath()
{
    return KIV_FAKE_DRIVER_PATH;
}

FakeDriver::FakeDriver()
{
    std::lock_guard lock(g_currentMutex);
    g_current = this;
}

FakeDriver::~FakeDriver()
{
    std::lock_guard lock(g_currentMutex);
    // A fake created later may have taken over; destroying the older one must then leave the newer
    // one registered.
    if (g_current == this)
        g_current = nullptr;
}

void FakeDriver::Script(std::uint32_t msg, std::uint16_t code, std::vector<std::intptr_t> results)
{
    std::lock_guard lock(m_mutex);
    auto& q = m_script[Key(msg, code)];
    q.insert(q.end(), results.begin(), results.end());
}

void FakeDriver::Always(std::uint32_t msg, std::uint16_t code, std::intptr_t result)
{
    std::lock_guard lock(m_mutex);
    m_always[Key(msg, code)] = result;
}

void FakeDriver::SetState(std::uint16_t state)
{
    std::lock_guard lock(m_mutex);
    m_state = state;
}

void FakeDriver::QueueStates(std::vector<std::uint16_t> states)
{
    std::lock_guard lock(m_mutex);
    m_queuedStates.insert(m_queuedStates.end(), states.begin(), states.end());
}

void FakeDriver::SetReadBack(std::uint16_t id, std::int32_t value)
{
    std::lock_guard lock(m_mutex);
    m_readBack[id] = value;
}

void FakeDriver::OnCall(std::function<void(const DriverCall&)> hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::uint16_t FakeDriver::State() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

void FakeDriver::SetTimecode(std::uint32_t packed)
{
    std::lock_guard lock(m_mutex);
    m_timecode = packed;
}

void FakeDriver::SetVersion(std::uint16_t version)
{
    std::lock_guard lock(m_mutex);
    m_version = version;
}

void FakeDriver::SetInstance(std::int32_t instance)
{
    std::lock_guard lock(m_mutex);
    m_instance = instance;
}

void FakeDriver::SetParam(std::uint16_t id, std::int32_t value)
{
    std::lock_guard lock(m_mutex);
    m_params[id] = value;
}

std::int32_t FakeDriver::Param(std::uint16_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_params.find(id);
    return it == m_params.end() ? 0 : it->second;
}

void FakeDriver::SetVideoAdjust(const VideoAdjustBlock& block)
{
    std::lock_guard lock(m_mutex);
    m_adjust = block;
}

DriverBufferDesc* FakeDriver::QueueBuffer(std::uint32_t stream, std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    auto b = std::make_unique<Buffer>();
    b->bytes = std::move(bytes);
    b->desc.data = b->bytes.data();
    b->desc.length = static_cast<std::uint32_t>(b->bytes.size());
    b->desc.streamIndex = stream;
    // The queue keeps a plain pointer while m_buffers owns the buffer until the fake goes. Each
    // buffer is its own heap object, so descriptor addresses stay valid when the vector grows.
    m_waiting.push_back(b.get());
    m_buffers.push_back(std::move(b));
    return &m_buffers.back()->desc;
}

DriverBufferDesc* FakeDriver::QueueDescriptor(const DriverBufferDesc& desc)
{
    std::lock_guard lock(m_mutex);
    auto b = std::make_unique<Buffer>();
    b->desc = desc;
    m_waiting.push_back(b.get());
    m_buffers.push_back(std::move(b));
    return &m_buffers.back()->desc;
}

int FakeDriver::Waiting() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_waiting.size());
}

int FakeDriver::Outstanding() const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& b : m_buffers)
        n += b->out ? 1 : 0;
    return n;
}

int FakeDriver::Releases(const DriverBufferDesc* desc) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& b : m_buffers)
        if (&b->desc == desc)
            return b->releases;
    return 0;
}

int FakeDriver::BadReleases() const
{
    std::lock_guard lock(m_mutex);
    return m_badReleases;
}

win::HWND FakeDriver::NotifyWindow() const
{
    std::lock_guard lock(m_mutex);
    return m_window;
}

std::vector<DriverCall> FakeDriver::Calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<DriverCall> FakeDriver::Calls(std::uint32_t msg) const
{
    std::lock_guard lock(m_mutex);
    std::vector<DriverCall> out;
    for (const auto& c : m_calls)
        if (c.msg == msg)
            out.push_back(c);
    return out;
}

std::vector<std::string> FakeDriver::Log() const
{
    std::vector<std::string> out;
    // Calls() locks and returns a copy. Taking m_mutex here as well would deadlock, because
    // std::mutex is not recursive.
    for (const auto& c : Calls())
        if (c.msg != ENC_DRV_NEXT_BUFFER)
            out.push_back(Describe(c));
    return out;
}

void FakeDriver::ClearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::optional<std::intptr_t> FakeDriver::Scripted(std::uint32_t msg, std::uint16_t code)
{
    const std::uint32_t key = Key(msg, code);
    // The caller holds m_mutex. A used-up queue stays in the map, hence the empty check: with 5
    // and 6 scripted and 9 as the standing answer, calls get 5, 6, 9, 9. No value at all leaves
    // the answer to Default; a scripted 0 does not.
    if (auto it = m_script.find(key); it != m_script.end() && !it->second.empty()) {
        const std::intptr_t r = it->second.front();
        it->second.pop_front();
        return r;
    }
    if (auto it = m_always.find(key); it != m_always.end())
        return it->second;
    return std::nullopt;
}

std::intptr_t FakeDriver::Proc(std::uint32_t msg, std::intptr_t p1, std::intptr_t p2)
{
    std::lock_guard lock(m_mutex);
    DriverCall call{msg, p1, p2, std::nullopt};
    // The start block is copied because p2 points at the sender's memory, which may be gone when a
    // test looks at the record.
    if (msg == ENC_DRV_CONTROL && call.Code() == ENC_CTL_RECORD && p2)
        call.block = *reinterpret_cast<const EncoderStartBlock*>(p2);
    m_calls.push_back(call);
    // Runs with m_mutex held: a hook that calls State(), Calls() or another locking member of this
    // fake would deadlock.
    if (m_hook)
        m_hook(call);
    // A scripted answer skips Default entirely, so nothing is written through p2 and no state
    // changes: a record scripted to fail leaves m_state as it was, and a scripted fetch leaves the
    // buffer waiting.
    if (const auto r = Scripted(msg, CodeOf(msg, p1)))
        return *r;
    return Default(call);
}

std::intptr_t FakeDriver::Default(const DriverCall& c)
{
    switch (c.msg) {
    case ENC_DRV_OPEN_INSTANCE:
        m_window = reinterpret_cast<const EncoderOpenBlock*>(c.p2)->notifyWindow;
        return m_instance;
    case ENC_DRV_QUERY:
        if (c.Code() == ENC_QUERY_STATE) {
            std::uint16_t state = m_state;
            // Queued states are used up first and leave m_state alone: a stopped fake with one
            // paused state queued answers paused, then stopped.
            if (!m_queuedStates.empty()) {
                state = m_queuedStates.front();
                m_queuedStates.pop_front();
            }
            *reinterpret_cast<std::uint16_t*>(c.p2) = state;
        }
        else
            *reinterpret_cast<std::uint32_t*>(c.p2) = m_timecode;
        return 0;
    case ENC_DRV_GET_VERSION:
        return m_version;
    case ENC_DRV_CONTROL:
        switch (c.Code()) {
        case ENC_CTL_RECORD:
        case ENC_CTL_RESUME:
            m_state = ENC_DRIVER_RECORDING;
            break;
        case ENC_CTL_PAUSE:
            m_state = ENC_DRIVER_PAUSED;
            break;
        case ENC_CTL_STOP:
            m_state = ENC_DRIVER_STOPPED;
            break;
        default:
            break;
        }
        return 0;
    case ENC_DRV_SET_PARAM:
        if (c.Code() == ENC_PARAM_VIDEO_ADJUST_BLOCK)
            m_adjust = *reinterpret_cast<const VideoAdjustBlock*>(c.p2);
        else
            m_params[c.Code()] = static_cast<std::int32_t>(c.p2);
        return 0;
    case ENC_DRV_GET_PARAM:
        // A fixed read-back wins over the value that was set, so a test can play a board that did
        // not take a setting. A parameter never set reads as 0.
        if (c.Code() == ENC_PARAM_VIDEO_ADJUST_BLOCK)
            *reinterpret_cast<VideoAdjustBlock*>(c.p2) = m_adjust;
        else if (const auto it = m_readBack.find(c.Code()); it != m_readBack.end())
            *reinterpret_cast<std::int32_t*>(c.p2) = it->second;
        else
            *reinterpret_cast<std::int32_t*>(c.p2) = m_params[c.Code()];
        return 0;
    case ENC_DRV_NEXT_BUFFER: {
        if (m_waiting.empty())
            return 0;
        // The descriptor's address becomes the answer, and Release later finds the buffer by that
        // same address.
        Buffer* b = m_waiting.front();
        m_waiting.pop_front();
        b->out = true;
        return reinterpret_cast<std::intptr_t>(&b->desc);
    }
    default:
        return 0;
    }
}

int FakeDriver::Release(DriverBufferDesc* desc)
{
    std::lock_guard lock(m_mutex);
    for (auto& b : m_buffers) {
        if (&b->desc == desc) {
            // A second release still finds its buffer and returns 1, but counts as bad: fetched
            // once and released twice gives releases 2 and m_badReleases 1. A descriptor not from
            // this fake is bad too and returns 0.
            ++b->releases;
            if (!b->out)
                ++m_badReleases;
            b->out = false;
            return 1;
        }
    }
    ++m_badReleases;
    return 0;
}

std::string Describe(const DriverCall& c)
{
    char text[64];
    switch (c.msg) {
    case ENC_DRV_OPEN_INSTANCE:
        return "OPEN";
    case ENC_DRV_QUERY:
        return c.Code() == ENC_QUERY_STATE ? "STATE?" : "TIMECODE?";
    case ENC_DRV_GET_VERSION:
        return "VERSION";
    case ENC_DRV_CONTROL:
        std::snprintf(text, sizeof text, "CONTROL %u", c.Code());
        return text;
    case ENC_DRV_SET_PARAM:
        // For the adjust block p2 is an address, so this number can change between runs and does
        // not suit an expectation.
        std::snprintf(text, sizeof text, "SET 0x%X=%ld", c.Code(), static_cast<long>(c.p2));
        return text;
    case ENC_DRV_GET_PARAM:
        std::snprintf(text, sizeof text, "GET 0x%X", c.Code());
        return text;
    case ENC_DRV_REPORT_ERROR:
        std::snprintf(text, sizeof text, "REPORT %ld", static_cast<long>(c.p1));
        return text;
    case ENC_DRV_BOARD_COMMAND:
        std::snprintf(text, sizeof text, "BOARD %u", c.Code());
        return text;
    case ENC_DRV_CALL_BACK:
        return "CALLBACK";
    case ENC_DRV_NEXT_BUFFER:
        return "NEXT";
    case win::DRV_CLOSE:
        return "CLOSE";
    default:
        std::snprintf(text, sizeof text, "0x%X", c.msg);
        return text;
    }
}

#pragma once
// A scripted encoder driver living in the test program: records every message it is sent, answers
// from scripts (or plainly: accepted, with the state a real board would then report), hands out
// buffers and counts each release. Loaded through kivfakedriver.so, which forwards to it.

#include "platform/win/WinTypes.h"
#include "platform/driver/EncoderProtocol.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct DriverCall {
    std::uint32_t msg = 0;
    std::intptr_t p1 = 0, p2 = 0;
    std::optional<EncoderStartBlock> block; // the start block handed with a record
    std::uint16_t Code() const { return UnpackCode(p1); }
};

class FakeDriver {
public:
    // The path of the forwarding library, for the registry's "Location".
    static std::string ModulePath();

    FakeDriver();  // becomes the driver the library forwards to
    ~FakeDriver();
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;

    // The next answers of a message (code: the sub-code, parameter id or board command).
    void Script(std::uint32_t msg, std::uint16_t code, std::vector<std::intptr_t> results);
    // Every answer of a message from now on.
    void Always(std::uint32_t msg, std::uint16_t code, std::intptr_t result);

    void SetState(std::uint16_t state);
    // The answers of the next state queries, before the plain state again.
    void QueueStates(std::vector<std::uint16_t> states);
    // Every read of the parameter answers this, whatever was set.
    void SetReadBack(std::uint16_t id, std::int32_t value);
    // Called (under the fake's lock) for every message, after it is recorded.
    void OnCall(std::function<void(const DriverCall&)> hook);
    std::uint16_t State() const;
    void SetTimecode(std::uint32_t packed);
    void SetVersion(std::uint16_t version);
    void SetInstance(std::int32_t instance);
    void SetParam(std::uint16_t id, std::int32_t value);
    std::int32_t Param(std::uint16_t id) const;
    void SetVideoAdjust(const VideoAdjustBlock& block);

    // A buffer for the next fetches; returns its descriptor.
    DriverBufferDesc* QueueBuffer(std::uint32_t stream, std::vector<std::uint8_t> bytes);
    // A buffer whose descriptor claims what it likes (for broken descriptors).
    DriverBufferDesc* QueueDescriptor(const DriverBufferDesc& desc);
    int Waiting() const;
    int Outstanding() const;       // fetched, not yet released
    int Releases(const DriverBufferDesc* desc) const;
    int BadReleases() const;       // releases of what was not out

    win::HWND NotifyWindow() const;
    std::vector<DriverCall> Calls() const;
    // The calls other than buffer fetches and releases, as short texts ("CONTROL 6").
    std::vector<std::string> Log() const;
    std::vector<DriverCall> Calls(std::uint32_t msg) const;
    void ClearCalls();

    std::intptr_t Proc(std::uint32_t msg, std::intptr_t p1, std::intptr_t p2);
    int Release(DriverBufferDesc* desc);

private:
    struct Buffer {
        DriverBufferDesc desc;
        std::vector<std::uint8_t> bytes;
        int releases = 0;
        bool out = false;
    };
    std::optional<std::intptr_t> Scripted(std::uint32_t msg, std::uint16_t code);
    std::intptr_t Default(const DriverCall& call);

    mutable std::mutex m_mutex;
    std::vector<DriverCall> m_calls;
    std::map<std::uint32_t, std::deque<std::intptr_t>> m_script;
    std::map<std::uint32_t, std::intptr_t> m_always;
    std::map<std::uint16_t, std::int32_t> m_params;
    std::map<std::uint16_t, std::int32_t> m_readBack;
    std::deque<std::uint16_t> m_queuedStates;
    std::function<void(const DriverCall&)> m_hook;
    VideoAdjustBlock m_adjust;
    std::uint16_t m_state = ENC_DRIVER_STOPPED;
    std::uint32_t m_timecode = 0;
    std::uint16_t m_version = 600;
    std::int32_t m_instance = 7;
    win::HWND m_window = 0;
    std::deque<Buffer*> m_waiting;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    int m_badReleases = 0;
};

// A readable form of a call for expectations.
std::string Describe(const DriverCall& call);

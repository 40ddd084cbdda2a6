#pragma once
// The connection to the encoder board's driver: finding the driver file, opening and closing it,
// the instance messages with their argument packing, and the fetch/release rule for encoded
// buffers. Not thread-safe by itself: its owner sends one message at a time under its own lock.

#include "platform/win/InstallableDriver.h"
#include "platform/win/WinTypes.h"
#include "platform/driver/EncoderProtocol.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CEncoderDriver {
public:
    // File name of the software board library installed beside the program.
    static constexpr const char* kBoardFileName = "kivboard.so";
    static constexpr const char* kRegistryKey = "SOFTWARE\\Velquor\\Tavorinex";
    static constexpr const char* kRegistryValue = "Location";

    // The registry's "Location", a relative one taken from the program's folder; without it the
    // software board beside the program.
    static std::string DriverFileName();
    static std::string DefaultDriverFileName();
    // The board beside the program in that folder, else in the installed layout beside it
    // (../lib/kivostream/); the one beside the program when neither exists.
    static std::string DefaultDriverFileName(const std::string& programFolder);

    CEncoderDriver() = default;
    ~CEncoderDriver();
    CEncoderDriver(const CEncoderDriver&) = delete;
    CEncoderDriver& operator=(const CEncoderDriver&) = delete;

    // Opens the driver file; false when it cannot be loaded or lacks the buffer-release entry.
    bool Open(const std::string& fileName);
    bool IsOpen() const { return m_driver != nullptr; }
    // Closes the driver with the instance as first argument; nothing when not open.
    void Close();

    // ENC_DRV_OPEN_INSTANCE with an open block naming the notification window; the instance or a
    // negative error, which is also kept.
    std::int32_t OpenInstance(win::HWND notifyWindow);
    std::int32_t Instance() const { return m_instance; }
    bool HasInstance() const { return m_driver && m_instance >= 0; }

    // The rest of the open sequence once the instance stands: state query, version (and above
    // version 562 the three open-time values), stop, state query, parameters 0x149 and 0x148 set
    // to 1. Returns the state the driver reported last.
    std::uint16_t CompleteOpen(std::uint16_t* stateWord, std::int32_t openValues[3]);

    std::int32_t QueryState(std::uint16_t* state);
    std::int32_t QueryTimecode(std::uint32_t* packedSmpte);
    std::int32_t Control(std::uint16_t subCode, const EncoderStartBlock* block = nullptr);
    std::int32_t BoardCommand(std::uint16_t command);
    std::int32_t SetParam(std::uint16_t id, std::int32_t value);
    std::int32_t GetParam(std::uint16_t id, std::int32_t* answer);
    std::int32_t SetVideoAdjust(const VideoAdjustBlock& block);
    std::int32_t GetVideoAdjust(VideoAdjustBlock* block);
    void ReportError(std::int32_t code);
    void CallBack();
    std::uint16_t GetVersion();

    // The next waiting buffer, or null when none waits (or no instance is open).
    DriverBufferDesc* NextBuffer();
    void ReleaseBuffer(DriverBufferDesc* desc);

    // A fetched buffer's fields, read from its descriptor once, before the buffer is used.
    struct Buffer {
        const std::uint8_t* data;
        std::uint32_t length;
        std::uint32_t streamIndex;
    };
    // Longest buffer taken from a driver; a descriptor claiming more is broken.
    static constexpr std::uint32_t kMaxBufferLength = 64u << 20;

    // Fetches buffers until none waits, handing each buffer with bytes to `use` and releasing
    // its descriptor exactly once afterwards (also when `use` throws); nothing of the descriptor
    // is read after its release. A broken descriptor (no data, too long, a stream other than 0
    // or 1) is released unused; a misaligned one is no descriptor to read or release and ends
    // the loop. When `use` returns false the loop ends after that release; the buffers still
    // waiting stay with the driver. `lock`, when given, is held for each fetch and each release,
    // never while `use` runs. Returns the number of descriptors fetched.
    int FetchBuffers(const std::function<bool(const Buffer&)>& use, std::mutex* lock = nullptr);

    static constexpr std::uint16_t kOpenValuesVersion = 562;

private:
    std::int32_t Send(std::uint32_t msg, std::intptr_t lParam1, std::intptr_t lParam2);

    win::HDRVR m_driver = nullptr;
    QbxReleaseBufferFn m_release = nullptr;
    std::int32_t m_instance = -1;
    EncoderOpenBlock m_openBlock;
};

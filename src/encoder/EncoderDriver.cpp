/*
 * Turns encoder requests into messages for an installable driver and moves its encoded buffers to
 * a consumer. Open loads the driver and looks up its buffer-release function, OpenInstance stores
 * the instance number, and the instance messages then pack that number into their first argument.
 * Buffers come in through NextBuffer and go back through the release function, with FetchBuffers
 * pairing the two. The driver handle, release function and instance are reset together on Close,
 * which the destructor also runs.
 */
#include "src/encoder/EncoderDriver.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/ProgramModule.h"
#include "platform/win/Registry.h"
#include "platform/driver/EncoderParamIds.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string CEncoderDriver::DefaultDriverFileName()
{
    return DefaultDriverFileName(win::ProgramFolder().string());
}

std::string CEncoderDriver::DefaultDriverFileName(const std::string& programFolder)
{
    return win::ProgramModulePath(kBoardFileName, programFolder);
}

std::string CEncoderDriver::DriverFileName()
{
    const auto value = win::RegQueryString(win::HKEY_LOCAL_MACHINE, kRegistryKey, kRegistryValue);
    // A missing value and an empty one are treated alike.
    if (!value || value->empty())
        return DefaultDriverFileName();
    fs::path p(*value);
    // A relative "drivers/board.so" is joined to the program's folder rather than the current
    // directory; an absolute path is used as it stands.
    if (p.is_relative())
        p = win::ProgramFolder() / p;
    return p.string();
}

CEncoderDriver::~CEncoderDriver()
{
    Close();
}

bool CEncoderDriver::Open(const std::string& fileName)
{
    // Closing first means that a failed Open leaves the object closed, even if another driver was
    // open before.
    Close();
    win::HDRVR driver = win::OpenDriver(fileName, {}, ENC_DRIVER_OPEN_ARG);
    if (!driver)
        return false;
    auto release = reinterpret_cast<QbxReleaseBufferFn>(
        win::GetDriverEntry(driver, QBX_RELEASE_BUFFER_ENTRY));
    if (!release) {
        win::OutputDebugString("Encoder driver " + fileName + " has no " +
                               QBX_RELEASE_BUFFER_ENTRY + " entry");
        // The handle is still only a local here, so Close could not reach it; no instance exists
        // yet, hence the zero argument.
        win::CloseDriver(driver, 0, 0);
        return false;
    }
    m_driver = driver;
    m_release = release;
    m_instance = -1;
    return true;
}

void CEncoderDriver::Close()
{
    if (!m_driver)
        return;
    win::CloseDriver(m_driver, m_instance, 0);
    m_driver = nullptr;
    m_release = nullptr;
    m_instance = -1;
}

std::int32_t CEncoderDriver::Send(std::uint32_t msg, std::intptr_t lParam1, std::intptr_t lParam2)
{
    // -1 is negative, so callers that test for a result below zero see an unopened driver as an
    // error.
    if (!m_driver)
        return -1;
    return static_cast<std::int32_t>(win::SendDriverMessage(m_driver, msg, lParam1, lParam2));
}

std::int32_t CEncoderDriver::OpenInstance(win::HWND notifyWindow)
{
    // Cleared on every call, so nothing from an earlier open is passed on. The block is a member,
    // so its address stays valid after this call returns.
    m_openBlock = EncoderOpenBlock{};
    m_openBlock.notifyWindow = notifyWindow;
    m_instance = Send(ENC_DRV_OPEN_INSTANCE, ENC_OPEN_INSTANCE_ARG,
                      reinterpret_cast<std::intptr_t>(&m_openBlock));
    return m_instance;
}

std::uint16_t CEncoderDriver::CompleteOpen(std::uint16_t* stateWord, std::int32_t openValues[3])
{
    QueryState(stateWord);
    // Strictly greater: version 563 fills the three values, while 562 leaves openValues as the
    // caller set it.
    if (GetVersion() > kOpenValuesVersion) {
        GetParam(ENC_PARAM_OPEN_VALUE_1, &openValues[0]);
        GetParam(ENC_PARAM_OPEN_VALUE_2, &openValues[1]);
        GetParam(ENC_PARAM_OPEN_VALUE_3, &openValues[2]);
    }
    Control(ENC_CTL_STOP);
    // Asked again after the stop, so the returned word is not the one from before it.
    QueryState(stateWord);
    SetParam(ENC_PARAM_OPEN_SETUP_2, 1);
    SetParam(ENC_PARAM_OPEN_SETUP_1, 1);
    return *stateWord;
}

std::int32_t CEncoderDriver::QueryState(std::uint16_t* state)
{
    return Send(ENC_DRV_QUERY, PackInstanceArg(ENC_QUERY_STATE, m_instance),
                reinterpret_cast<std::intptr_t>(state));
}

std::int32_t CEncoderDriver::QueryTimecode(std::uint32_t* packedSmpte)
{
    return Send(ENC_DRV_QUERY, PackInstanceArg(ENC_QUERY_TIMECODE, m_instance),
                reinterpret_cast<std::intptr_t>(packedSmpte));
}

std::int32_t CEncoderDriver::Control(std::uint16_t subCode, const EncoderStartBlock* block)
{
    // The block goes along with the record code only; with another code a block passed in is
    // ignored and 0 is sent.
    const std::intptr_t arg = subCode == ENC_CTL_RECORD ? reinterpret_cast<std::intptr_t>(block) : 0;
    return Send(ENC_DRV_CONTROL, PackInstanceArg(subCode, m_instance), arg);
}

std::int32_t CEncoderDriver::BoardCommand(std::uint16_t command)
{
    // The command sits in the upper 16 bits and no instance is packed in: command 3 is sent as
    // 0x30000.
    return Send(ENC_DRV_BOARD_COMMAND, static_cast<std::intptr_t>(command) << 16, 0);
}

std::int32_t CEncoderDriver::SetParam(std::uint16_t id, std::int32_t value)
{
    return Send(ENC_DRV_SET_PARAM, PackInstanceArg(id, m_instance), value);
}

std::int32_t CEncoderDriver::GetParam(std::uint16_t id, std::int32_t* answer)
{
    return Send(ENC_DRV_GET_PARAM, PackInstanceArg(id, m_instance),
                reinterpret_cast<std::intptr_t>(answer));
}

std::int32_t CEncoderDriver::SetVideoAdjust(const VideoAdjustBlock& block)
{
    return Send(ENC_DRV_SET_PARAM, PackInstanceArg(ENC_PARAM_VIDEO_ADJUST_BLOCK, m_instance),
                reinterpret_cast<std::intptr_t>(&block));
}

std::int32_t CEncoderDriver::GetVideoAdjust(VideoAdjustBlock* block)
{
    return Send(ENC_DRV_GET_PARAM, PackInstanceArg(ENC_PARAM_VIDEO_ADJUST_BLOCK, m_instance),
                reinterpret_cast<std::intptr_t>(block));
}

void CEncoderDriver::ReportError(std::int32_t code)
{
    Send(ENC_DRV_REPORT_ERROR, code, 0);
}

void CEncoderDriver::CallBack()
{
    Send(ENC_DRV_CALL_BACK, m_instance, 0);
}

std::uint16_t CEncoderDriver::GetVersion()
{
    return static_cast<std::uint16_t>(Send(ENC_DRV_GET_VERSION, 0, 0) & 0xFFFF);
}

DriverBufferDesc* CEncoderDriver::NextBuffer()
{
    if (!HasInstance())
        return nullptr;
    // Bypasses Send, whose 32-bit result would cut off the upper half of a 64-bit pointer.
    return reinterpret_cast<DriverBufferDesc*>(
        win::SendDriverMessage(m_driver, ENC_DRV_NEXT_BUFFER, m_instance, 0));
}

void CEncoderDriver::ReleaseBuffer(DriverBufferDesc* desc)
{
    if (m_release && desc)
        m_release(desc);
}

int CEncoderDriver::FetchBuffers(const std::function<bool(const Buffer&)>& use, std::mutex* lock)
{
    // Runs one step under the lock if there is one. The mutex is not recursive, so the caller must
    // not already hold it.
    const auto guarded = [lock](auto&& step) {
        if (!lock)
            return step();
        std::lock_guard guard(*lock);
        return step();
    };
    int fetched = 0;
    for (;;) {
        DriverBufferDesc* desc = guarded([this] { return NextBuffer(); });
        if (!desc)
            break;
        // Counted before the checks, so broken and misaligned descriptors are part of the result.
        ++fetched;
        if (reinterpret_cast<std::uintptr_t>(desc) % alignof(DriverBufferDesc) != 0) {
            win::OutputDebugString("Encoder: the driver returned a misaligned buffer descriptor");
            break;
        }
        const Buffer buffer{desc->data, desc->length, desc->streamIndex};
        // Null data with length 0 passes as usable and is released without a log line; exactly 64
        // MiB is still accepted.
        const bool usable = (buffer.data != nullptr || buffer.length == 0) &&
                            buffer.length <= kMaxBufferLength && buffer.streamIndex < 2;
        if (!usable)
            win::OutputDebugString("Encoder: dropped a buffer with a broken descriptor");
        bool goOn = true;
        if (usable && buffer.length > 0) {
            try {
                goOn = use(buffer);
            } catch (...) {
                // Released before the exception travels on, since the release below is skipped
                // then.
                guarded([&] { ReleaseBuffer(desc); });
                throw;
            }
        }
        guarded([&] { ReleaseBuffer(desc); });
        if (!goOn)
            break;
    }
    return fetched;
}

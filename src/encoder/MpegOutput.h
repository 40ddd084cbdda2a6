#pragma once
// The files the encoded stream is written to: one for a multiplexed or elementary stream, two
// (video, audio) for "A/V Split". Named from a base name and the encoder's multiplexer type; the
// driver's buffers are written as they come.

#include "platform/win/WinTypes.h"
#include "src/encoder/MultiplexerTypeSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class CMpegOutput {
public:
    static constexpr int kMaxStreams = 4;
    static constexpr int DISPOSITION_CREATE_NEW = 1;
    static constexpr int DISPOSITION_CREATE_ALWAYS = 2;
    static constexpr const char* kDefaultBaseName = "Stream.mpg";

    CMpegOutput();
    ~CMpegOutput();
    CMpegOutput(const CMpegOutput&) = delete;
    CMpegOutput& operator=(const CMpegOutput&) = delete;

    // Opens the files of the encoder's multiplexer type under `name` (its extension cut off).
    // 0, or E_UNEXPECTED when the name is empty or a file cannot be created; a failed open leaves
    // no file of its own open or behind.
    win::HRESULT Open(const std::string& name, IMultiplexerTypeSource* encoder);
    // Closes the files, deleting empty ones, and resets. 0, or the error of a failed close.
    int Close();
    // Keeps open files when the multiplexer type is unchanged, else closes and opens again.
    win::HRESULT Reopen(IMultiplexerTypeSource* encoder);
    // Writes the whole buffer to the stream's file: 0, or the errno of the failed write
    // (ENOSPC/EDQUOT for a full disk, EBADF when that stream has no file).
    int Write(const void* data, std::size_t length, std::uint32_t streamIndex);
    // The new-stream dialog: 1 when a name was chosen and the files opened under it, else 0.
    int NewOutputFile(win::HWND owner, IMultiplexerTypeSource* encoder);
    // The new-stream dialog alone: the chosen name, or nothing when cancelled or the owner given
    // is not a window.
    std::optional<std::string> ChooseOutputName(win::HWND owner,
                                                IMultiplexerTypeSource* encoder) const;

    // For opening without the lock that guards this output (creating a file may ask the
    // operator): a closed output with this one's settings, and the taking over of its files.
    void CopySettingsFrom(const CMpegOutput& other);
    // Takes the files and names of `other`, which is left closed; this one's default disposition
    // stays (it may have been set meanwhile).
    void TakeFrom(CMpegOutput& other);

    int SetOwnerWnd(win::HWND owner);
    void SetDefaultDisposition(int disposition) { m_defaultDisposition = disposition; }
    int GetDefaultDisposition() const { return m_defaultDisposition; }
    int GetDisposition() const { return m_disposition; }

    // The folder of the first file (the current folder when none is named): where the free
    // space is measured.
    std::string GetDirectory() const;
    // The first file's full name, or nothing when no file is open.
    std::optional<std::string> GetFirstFileName() const;
    const std::string& GetFileName(int streamIndex) const;
    const std::string& GetBaseName() const { return m_baseName; }
    bool IsOpen() const { return m_fd[0] >= 0; }
    std::int32_t GetMultiplexerCode() const { return m_muxCode; }

    // The extension of a stream's file for a multiplexer code, or null when the code has no such
    // stream; the dialog filter index (1 system, 2 video, 3 audio) for a code.
    static const char* Extension(std::int32_t muxCode, int streamIndex);
    static int StreamCount(std::int32_t muxCode);
    static int FilterIndex(std::int32_t muxCode);
    // Cuts a name at the first "." of its own file name when that dot is not the name's first
    // character; dots in folder names stay.
    static std::string CutExtension(const std::string& name);

    // The encoder's multiplexer type, 0 without an encoder or when it refuses the read.
    static std::int32_t ReadMultiplexerCode(IMultiplexerTypeSource* encoder);

private:
    void Reset();
    // Creates one file; -1 when it is not created (after asking / telling as needed).
    int CreateOne(const std::string& path);

    std::array<int, kMaxStreams> m_fd{};
    std::array<std::string, kMaxStreams> m_names;
    win::HWND m_owner = 0;
    std::string m_baseName = kDefaultBaseName;
    int m_disposition = DISPOSITION_CREATE_NEW;
    int m_defaultDisposition = DISPOSITION_CREATE_NEW;
    std::int32_t m_muxCode = 0;
};

/*
 * Turns a base name and the encoder's multiplexer type into one or two open files and writes the
 * stream buffers to them. Open cuts the extension, reads the type and lets CreateOne make each
 * file; m_fd and m_names are filled in parallel, indexed by stream, and Write picks its descriptor
 * by that index. Close ends every path by going through Reset, which keeps the base name and the
 * multiplexer code so that Reopen can compare the type and open again under the same name.
 */
#include "src/encoder/MpegOutput.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/DiskSpace.h"
#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"
#include "platform/driver/EncoderProtocol.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kNoName;

} // namespace

CMpegOutput::CMpegOutput()
{
    // -1 marks a free slot. The zeros from the member initialiser would be valid descriptor
    // numbers, so IsOpen would report an open file.
    m_fd.fill(-1);
    Reset();
}

CMpegOutput::~CMpegOutput()
{
    Close();
}

// Only forgets the descriptors, so the caller must have closed or handed them over first. Putting
// the default disposition back ends an overwrite answer given for the previous open.
void CMpegOutput::Reset()
{
    m_fd.fill(-1);
    for (auto& n : m_names)
        n.clear();
    m_disposition = m_defaultDisposition;
}

const char* CMpegOutput::Extension(std::int32_t muxCode, int streamIndex)
{
    switch (muxCode) {
    case ENC_MUX_AV_SPLIT:
        return streamIndex == 0 ? ".mpv" : streamIndex == 1 ? ".mpa" : nullptr;
    case ENC_MUX_VIDEO_ONLY:
        return streamIndex == 0 ? ".mpv" : nullptr;
    case ENC_MUX_AUDIO_ONLY:
        return streamIndex == 0 ? ".mpa" : nullptr;
    default: // system, program, Video CD, transport
        return streamIndex == 0 ? ".mpg" : nullptr;
    }
}

int CMpegOutput::StreamCount(std::int32_t muxCode)
{
    return muxCode == ENC_MUX_AV_SPLIT ? 2 : 1;
}

int CMpegOutput::FilterIndex(std::int32_t muxCode)
{
    switch (muxCode) {
    case ENC_MUX_AV_SPLIT:
    case ENC_MUX_VIDEO_ONLY:
        return 2;
    case ENC_MUX_AUDIO_ONLY:
        return 3;
    default:
        return 1;
    }
}

std::string CMpegOutput::CutExtension(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The search starts one past the first character, so ".clip" stays whole. For
    // "/a.b/clip.v1.mpg" the name starts at 5, the first dot found is at 9, and the result is
    // "/a.b/clip".
    const std::size_t dot = name.find('.', start + 1);
    if (dot == std::string::npos)
        return name;
    return name.substr(0, dot);
}

std::int32_t CMpegOutput::ReadMultiplexerCode(IMultiplexerTypeSource* encoder)
{
    std::int32_t code = 0;
    if (encoder) {
        std::int32_t answer = 0;
        if (encoder->GetMultiplexerType(&answer) == 0)
            code = answer;
    }
    return code;
}

int CMpegOutput::CreateOne(const std::string& path)
{
    const auto create = [&](int disposition) {
        int flags = O_RDWR | O_CREAT | O_CLOEXEC;
        // O_EXCL makes the existence test and the creation one step, so a file that appears in
        // between is not truncated unasked.
        flags |= disposition == DISPOSITION_CREATE_ALWAYS ? O_TRUNC : O_EXCL;
        return ::open(path.c_str(), flags, 0666);
    };
    int fd = create(m_disposition);
    if (fd >= 0)
        return fd;
    // Only an existing file leads to the question. Other errors, such as a missing folder, are
    // logged and fail the open without a message box.
    if (errno != EEXIST) {
        win::OutputDebugString("Cannot create " + path + ": " + std::strerror(errno));
        return -1;
    }
    const int answer = win::MessageBox(
        "The file " + path + "  already exists. Do you want to overwrite this file?",
        "File Already Exists", win::MB_YESNO, m_owner);
    if (answer != win::IDYES)
        return -1;
    // Stays until the next reset, so the second file of this open is overwritten without asking.
    m_disposition = DISPOSITION_CREATE_ALWAYS;
    fd = create(m_disposition);
    if (fd < 0) {
        win::OutputDebugString("Cannot overwrite " + path + ": " + std::strerror(errno));
        win::MessageBox("The file " + path + " Failed to create.", "Failed to create the file.",
                        win::MB_OK, m_owner);
    }
    return fd;
}

// Reopen and NewOutputFile pass m_baseName itself as the name. That works because Close and Reset
// leave it alone and CutExtension returns a new string before the assignment.
win::HRESULT CMpegOutput::Open(const std::string& name, IMultiplexerTypeSource* encoder)
{
    if (name.empty())
        return win::E_UNEXPECTED;
    if (IsOpen())
        Close();
    Reset();
    m_baseName = CutExtension(name);
    m_muxCode = ReadMultiplexerCode(encoder);

    std::error_code ec;
    // An absolute path keeps the later unlink and GetDirectory right if the current folder changes
    // while the files are open.
    fs::path base = fs::absolute(fs::path(m_baseName), ec);
    if (ec)
        base = m_baseName;
    for (int i = 0; i < StreamCount(m_muxCode); ++i) {
        // Extension is not null for an index below StreamCount. With the split type, "/v/clip.mpg"
        // gives "/v/clip.mpv" and then "/v/clip.mpa".
        const std::string path = base.string() + Extension(m_muxCode, i);
        const int fd = CreateOne(path);
        if (fd < 0) {
            // Leave nothing half-open: the files already made for this open go again.
            for (int j = 0; j < i; ++j) {
                ::close(m_fd[j]);
                ::unlink(m_names[j].c_str());
            }
            Reset();
            return win::E_UNEXPECTED;
        }
        m_fd[i] = fd;
        m_names[i] = path;
    }
    return 0;
}

// A failed close does not stop the loop; the remaining files are still closed, and the last error
// is the one returned.
int CMpegOutput::Close()
{
    int result = 0;
    for (int i = 0; i < kMaxStreams; ++i) {
        if (m_fd[i] < 0)
            continue;
        struct stat st {};
        // The size has to be read while the descriptor is valid. If it can't be read, the file is
        // kept, since it may hold data.
        const bool sized = ::fstat(m_fd[i], &st) == 0;
        if (::close(m_fd[i]) != 0) {
            result = errno;
            win::OutputDebugString("Closing " + m_names[i] + " failed: " + std::strerror(errno));
        }
        if (sized && st.st_size == 0)
            ::unlink(m_names[i].c_str());
    }
    Reset();
    return result;
}

win::HRESULT CMpegOutput::Reopen(IMultiplexerTypeSource* encoder)
{
    const std::int32_t code = ReadMultiplexerCode(encoder);
    if (IsOpen() && code == m_muxCode)
        return 0;
    if (IsOpen())
        Close();
    return Open(m_baseName, encoder);
}

// Loops because a write may take only part of the buffer: if 3000 of 4096 bytes go out, the next
// round sends the remaining 1096. After an error the bytes already written stay in the file. A
// length of 0 returns 0 without a write.
int CMpegOutput::Write(const void* data, std::size_t length, std::uint32_t streamIndex)
{
    if (streamIndex >= kMaxStreams || m_fd[streamIndex] < 0)
        return EBADF;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (length > 0) {
        const ssize_t n = ::write(m_fd[streamIndex], p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // no progress and no error: the device takes no more
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::optional<std::string> CMpegOutput::ChooseOutputName(win::HWND owner,
                                                         IMultiplexerTypeSource* encoder) const
{
    if (owner != 0 && !win::IsWindow(owner))
        return std::nullopt;
    std::string initial = m_baseName;
    if (encoder) {
        // The base name still has an extension until the first Open, so it is cut before the new
        // one is added: "Stream.mpg" is offered as "Stream.mpv" for a video-only encoder.
        initial = CutExtension(m_baseName) + Extension(ReadMultiplexerCode(encoder), 0);
    }
    win::FileDialogRequest request;
    request.open = false;
    request.title = "MPEG Output Save File";
    request.initialPath = initial;
    request.filter = "MPEG System|*.mpg|MPEG Video|*.mpv|MPEG Audio|*.mpa|All Files|*.*";
    // The output asks itself before it overwrites an existing file.
    request.overwritePrompt = false;
    auto chosen = win::ShowFileDialog(request);
    if (!chosen || chosen->empty())
        return std::nullopt;
    return chosen;
}

int CMpegOutput::NewOutputFile(win::HWND owner, IMultiplexerTypeSource* encoder)
{
    // Asked before anything is closed, so a cancelled dialog leaves the current files open. Once a
    // name is chosen they are closed, and a failed open then leaves the output closed.
    const auto chosen = ChooseOutputName(owner, encoder);
    if (!chosen)
        return 0;
    m_baseName = CutExtension(*chosen);
    Close();
    return Open(m_baseName, encoder) == 0 ? 1 : 0;
}

void CMpegOutput::CopySettingsFrom(const CMpegOutput& other)
{
    m_owner = other.m_owner;
    m_baseName = other.m_baseName;
    m_defaultDisposition = other.m_defaultDisposition;
    m_muxCode = other.m_muxCode;
    // Starts from the default, so an overwrite answer given to the other output does not count
    // here.
    m_disposition = m_defaultDisposition;
}

void CMpegOutput::TakeFrom(CMpegOutput& other)
{
    // Our own files must be closed before their descriptors are overwritten below, or they would
    // leak.
    if (IsOpen())
        Close();
    m_fd = other.m_fd;
    m_names = other.m_names;
    m_owner = other.m_owner;
    m_baseName = other.m_baseName;
    m_disposition = other.m_disposition; // an overwrite answered for this open stays
    m_muxCode = other.m_muxCode;
    other.Reset(); // the files are ours now: the other's close must not touch them
}

int CMpegOutput::SetOwnerWnd(win::HWND owner)
{
    if (!win::IsWindow(owner))
        return 0;
    m_owner = owner;
    return 1;
}

std::string CMpegOutput::GetDirectory() const
{
    std::error_code ec;
    if (!m_names[0].empty())
        return fs::path(m_names[0]).parent_path().string();
    // The error-code form does not throw; on failure the result is an empty string.
    return fs::current_path(ec).string();
}

std::optional<std::string> CMpegOutput::GetFirstFileName() const
{
    if (m_names[0].empty())
        return std::nullopt;
    return m_names[0];
}

const std::string& CMpegOutput::GetFileName(int streamIndex) const
{
    // The result is a reference, so a bad index needs a string that outlives the call.
    if (streamIndex < 0 || streamIndex >= kMaxStreams)
        return kNoName;
    return m_names[streamIndex];
}

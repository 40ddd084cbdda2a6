/*
 * Keeps one current set of encoder defaults in step across four places: the record in memory, its
 * file, the settings table's template and the profile entry naming the last set used. Loading and
 * opening go through ReadContents, which touches the members only after its checks pass; saving
 * goes through WriteContents first and updates the members afterwards. Both paths end in
 * ApplyDefault, which takes the title and the profile entry from m_strPath, so the path has to be
 * set before it is called. The built-in set has a reserved name instead of a file, and m_bBuiltIn
 * steers Save to Save As while it is current.
 */
#include "src/params/MpegDefaultFile.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"
#include "src/params/DefaultRecord.h"
#include "src/params/DefaultSettingsTable.h"
#include "src/params/ReplaceFile.h"

#include <array>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// {C3A34540-9C0C-11D1-B507-AF0957BFE403} in binary GUID layout.
constexpr std::array<unsigned char, 16> kFormatGuid{0x40, 0x45, 0xa3, 0xc3, 0x0c, 0x9c, 0xd1, 0x11,
                                                    0xb5, 0x07, 0xaf, 0x09, 0x57, 0xbf, 0xe4, 0x03};
constexpr std::size_t kVersionOffset = 16;
constexpr std::size_t kRecordOffset = 20;
// Stops the build if the record's size changes: 1212 bytes less the 20-byte header leaves 1192 for
// the record.
static_assert(kRecordOffset + sizeof(ECLRECORD) == CMpegDefaultFile::kFileSize);

constexpr const char* kProfileSection = "TAVORINEX DEFAULT";
constexpr const char* kProfileKey = "LAST DRIVER DEFAULT";
constexpr const char* kUntitled = "UNTITLED";
constexpr const char* kFilter = "MPEG Default (*.mdd)|*.mdd|All Files| *.*";
constexpr const char* kApplicationCaption = "Kivostream Pro";

std::string_view FileNameOf(std::string_view path)
{
    // Accepts both separators, so a path with backslashes is split as well as one with slashes.
    const std::size_t last = path.find_last_of("\\/");
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string BaseNameOf(std::string_view path)
{
    std::string_view name = FileNameOf(path);
    // Only the last extension goes: "a.b.mdd" gives "a.b".
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

// Paths are the file system's bytes on both the read and the write side, never converted to
// text: a name that is not UTF-8 opens again as it was saved.
int OpenForReading(const std::string& path)
{
    int fd;
    // A signal can interrupt open before it finishes, which is no failure of the file, so the call
    // is repeated.
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool CanOpen(const std::string& path)
{
    const int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Up to size bytes from the start of the file; false when it cannot be opened or read.
bool ReadPrefix(const std::string& path, std::size_t size, std::string* out)
{
    const int fd = OpenForReading(path);
    if (fd < 0)
        return false;
    out->assign(size, '\0');
    std::size_t got = 0;
    bool ok = true;
    // One read may return fewer bytes than asked for, so reading goes on until the buffer is full,
    // the file ends or an error occurs.
    while (got < size) {
        const ssize_t n = ::read(fd, out->data() + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Trimmed to what was actually read, so that callers can recognise a short file by its size.
    out->resize(got);
    return ok;
}

} // namespace

CMpegDefaultFile::CMpegDefaultFile(IDefaultSettingsTable* table) : m_pTable(table)
{
    LoadLastDefault();
}

std::string CMpegDefaultFile::TitleOf(std::string_view path)
{
    std::string title = BaseNameOf(path);
    if (title.size() > 20)
        title.resize(20);
    return title;
}

void CMpegDefaultFile::UseBuiltIn()
{
    // Set before ApplyDefault, which derives the title and the profile entry from this path.
    m_strPath = std::string(kBuiltInName);
    FillDefaultRecord(&m_record);
    ApplyDefault(m_record);
    m_bBuiltIn = 1;
}

void CMpegDefaultFile::LoadLastDefault()
{
    const std::string path = win::GetProfileString(kProfileSection, kProfileKey, std::string(kBuiltInName));
    // A file that cannot be read stands aside for the built-in set, so that a
    // later Save cannot overwrite a file this version does not understand.
    if (path == kBuiltInName || !CanOpen(path) || !ReadContents(path, false)) {
        UseBuiltIn();
        return;
    }
    m_strPath = path;
    ApplyDefault(m_record);
}

void CMpegDefaultFile::NewDefault()
{
    UseBuiltIn();
}

int CMpegDefaultFile::OpenDefault()
{
    win::FileDialogRequest request;
    request.open = true;
    request.title = "Open MPEG Default";
    request.initialPath = (m_strPath == kBuiltInName || m_strPath == kUntitled) ? std::string() : m_strPath;
    request.defaultExtension = "mdd";
    request.filter = kFilter;
    request.overwritePrompt = false;
    const std::optional<std::string> chosen = win::ShowFileDialog(request);
    if (!chosen || chosen->empty())
        return 0;
    // A failed read leaves m_record alone, and the path changes only after success, so the old set
    // stays whole.
    if (!ReadContents(*chosen, true))
        return 0;
    m_strPath = *chosen;
    ApplyDefault(m_record);
    return 1;
}

int CMpegDefaultFile::SaveDefault()
{
    if (m_bBuiltIn)
        return SaveDefaultAs();
    // Works on a copy: the table, if there is one, fills in its current values, and m_record takes
    // them over only once the file is written.
    ECLRECORD parameters = m_record;
    if (m_pTable != nullptr)
        m_pTable->GetCurrentParameters(&parameters);
    if (!WriteContents(m_strPath, parameters))
        return 0;
    m_record = parameters;
    return ApplyDefault(m_record);
}

int CMpegDefaultFile::SaveDefaultAs()
{
    std::string proposal = m_bBuiltIn ? std::string(kUntitled) : m_strPath;
    // Repeats only when the reserved name was chosen; cancelling, a failed write and success all
    // return.
    for (;;) {
        win::FileDialogRequest request;
        request.open = false;
        request.title = "Save As MPEG Default";
        request.initialPath = proposal;
        request.defaultExtension = "mdd";
        request.filter = kFilter;
        const std::optional<std::string> chosen = win::ShowFileDialog(request);
        if (!chosen || chosen->empty())
            return 0;
        std::string path = *chosen;
        // Judged on the file name alone: folders such as ~/.config hold a dot.
        if (FileNameOf(path).find('.') == std::string_view::npos)
            path += ".mdd";
        // Compared after the extension is added and without it, so the reserved name is refused
        // with or without ".mdd". The comparison is case-sensitive.
        if (BaseNameOf(path) == kBuiltInName) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "The file name %s is reserved for the Velquor default MPEG settings.\n"
                          "Please enter a different filename.",
                          std::string(kBuiltInName).c_str());
            win::MessageBox(text, kApplicationCaption, win::MB_OK);
            proposal.clear();
            continue;
        }
        ECLRECORD parameters = m_record;
        if (m_pTable != nullptr)
            m_pTable->GetCurrentParameters(&parameters);
        if (!WriteContents(path, parameters))
            return 0;
        m_record = parameters;
        m_strPath = path;
        ApplyDefault(m_record);
        m_bBuiltIn = 0;
        return 1;
    }
}

bool CMpegDefaultFile::WriteContents(const std::string& path, const ECLRECORD& record)
{
    std::array<char, kFileSize> bytes{};
    std::memcpy(bytes.data(), kFormatGuid.data(), kFormatGuid.size());
    // Always the version this program writes, whatever version was read.
    const std::int32_t version = kVersion;
    std::memcpy(bytes.data() + kVersionOffset, &version, sizeof version);
    std::memcpy(bytes.data() + kRecordOffset, &record, sizeof record);

    return files::ReplaceFile(path, bytes.data(), bytes.size());
}

// Checks run in the order format, version, size, and the members change only after the last one.
int CMpegDefaultFile::ReadContents(const std::string& path, bool report)
{
    std::string bytes;
    if (!ReadPrefix(path, kFileSize, &bytes))
        return 0;

    if (bytes.size() < kFormatGuid.size()
        || std::memcmp(bytes.data(), kFormatGuid.data(), kFormatGuid.size()) != 0) {
        if (report) {
            const std::string text = "The file " + path + " is not a Tavorinex default file";
            win::MessageBox(text, "FILE OPEN ERROR", win::MB_OK);
        }
        return 0;
    }
    if (bytes.size() < kRecordOffset)
        return 0;
    std::int32_t version = 0;
    std::memcpy(&version, bytes.data() + kVersionOffset, sizeof version);
    // Tested before the full size, so a newer file of another length still gets this message. It
    // appears even when report is false.
    if (version >= 2) {
        char text[80];
        std::snprintf(text, sizeof text, "The file version %d is newer then this software.", version);
        win::MessageBox(text, "Version Error", win::MB_OK);
        return 0;
    }
    // At most kFileSize bytes were requested, so this catches files that are too short; anything
    // beyond is not looked at.
    if (bytes.size() != kFileSize)
        return 0;
    std::memcpy(&m_record, bytes.data() + kRecordOffset, sizeof m_record);
    m_nVersion = version;
    m_bBuiltIn = 0;
    return 1;
}

int CMpegDefaultFile::ApplyDefault(const ECLRECORD& record)
{
    // Uses m_strPath rather than an argument, so callers set the path first.
    m_strTitle = TitleOf(m_strPath);
    if (m_pTable != nullptr)
        m_pTable->SetTemplateRecord(record, m_strTitle);
    return win::WriteProfileString(kProfileSection, kProfileKey, m_strPath) ? 1 : 0;
}

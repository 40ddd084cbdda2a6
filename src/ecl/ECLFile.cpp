/*
 * Carries the clip list between the table and its file and keeps the path, title and open state in
 * step with it. Opening reads and checks the whole file into a contents object before the table is
 * reset and filled. Saving collects the table's records, writes them, and only then clears the
 * modified flag and stores the path in the profile. The title is erased through DrawFileTitle
 * before the name changes and drawn again afterwards, so the sink sees both halves.
 */
#include "src/ecl/ECLFile.h"

#include "src/ecl/ECLTable.h"
#include "src/ecl/EclFileIo.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

constexpr const char* kSection = "ECL";
constexpr const char* kLastFileKey = "LAST ECL FILE";
constexpr const char* kFilter = "ECL (*.ecl)|*.ecl|All Files| *.*";
constexpr const char* kAppCaption = "Kivostream Pro";

// Fills in the first %s only; a pattern without one comes back unchanged.
std::string Replace(const std::string& pattern, const std::string& value)
{
    std::string text = pattern;
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

std::size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}

std::string CurrentDirectory()
{
    char buffer[PATH_MAX] = {};
    if (::getcwd(buffer, sizeof buffer) == nullptr)
        return ".";
    return buffer;
}

} // namespace

bool CECLFile::ReadHeader(const std::string& path, std::span<const unsigned char> bytes,
                          ecl::EclContents* contents)
{
    if (ecl::ReadEclBuffer(bytes, contents) == ecl::ReadResult::Ok)
        return true;
    win::MessageBox(Replace("The file %s is not an ECL file", path), "FILE OPEN ERROR", win::MB_OK);
    return false;
}

// On failure errorOut tells two cases apart: the read error when the bytes could not be fetched, 0
// when they were fetched but are not a valid list. The count and version change only on success.
bool CECLFile::Open(const std::string& path, ecl::EclContents* contents, int* errorOut)
{
    std::vector<unsigned char> bytes;
    int error = 0;
    if (!ecl::ReadFileBytes(path, &bytes, &error)) {
        if (errorOut)
            *errorOut = error;
        return false;
    }
    if (errorOut)
        *errorOut = 0;
    if (!ReadHeader(path, bytes, contents))
        return false;
    m_nRecordCount = static_cast<std::int32_t>(contents->records.size());
    m_nVersion = contents->version;
    return true;
}

void CECLFile::SetPathAndTitle(const std::string& path)
{
    m_strPath = path;
    const std::size_t slash = LastSeparator(path);
    m_strTitle = slash == std::string::npos ? path : path.substr(slash + 1);
}

void CECLFile::DrawFileTitle(bool draw)
{
    m_bTitleDrawn = draw;
    if (m_titleSink)
        m_titleSink(draw ? m_strTitle : std::string());
}

std::string CECLFile::ForceEclExtension(const std::string& path)
{
    const std::size_t slash = LastSeparator(path);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find('.', nameStart);
    std::string result = path;
    if (dot != std::string::npos && dot != nameStart)
        result.resize(dot);
    return result + ".ecl";
}

std::string CECLFile::LoadLastFileName() const
{
    return win::GetProfileString(kSection, kLastFileKey, kUntitled);
}

bool CECLFile::SaveLastFileName() const
{
    return win::WriteProfileString(kSection, kLastFileKey, m_strPath);
}

bool CECLFile::SaveModified(CECLTable* table)
{
    return table == nullptr || table->SaveModified();
}

void CECLFile::New(CECLTable* table)
{
    if (table == nullptr)
        return;
    SaveModified(table);
    m_bOpen = false;
    table->ResetTable();
    table->SetModified(false);
    DrawFileTitle(false);
    m_strPath = kUntitled;
    m_strTitle = kUntitled;
    DrawFileTitle(true);
}

bool CECLFile::OpenEcl(CECLTable* table)
{
    if (table == nullptr)
        return false;
    SaveModified(table);
    win::FileDialogRequest request;
    request.open = true;
    request.title = "Open ECL File";
    request.defaultExtension = "ecl";
    request.filter = kFilter;
    request.overwritePrompt = false;
    const std::optional<std::string> chosen = win::ShowFileDialog(request);
    if (!chosen || chosen->empty())
        return false;
    ecl::EclContents contents;
    int error = 0;
    if (!Open(*chosen, &contents, &error)) {
        // A file that is not a list changes nothing: the list shown stays, under its own name.
        if (error == ENOENT)
            win::MessageBox(*chosen + "\nFile not found.\nPlease verify that the path and file name are correct.",
                            kAppCaption, win::MB_OK | win::MB_ICONWARNING);
        return false;
    }
    m_bOpen = true;
    // ResetTable also reloads the column layout, so the columns stand before ReadRecords adds rows
    // under them.
    table->ResetTable();
    DrawFileTitle(false);
    SetPathAndTitle(*chosen);
    DrawFileTitle(true);
    table->ReadRecords(contents.records);
    SaveLastFileName();
    return true;
}

bool CECLFile::WriteList(CECLTable* table, const std::string& path)
{
    const std::vector<ECLRECORD> records = table->WriteRecords();
    // The version read from an opened file is written back, so saving does not change it.
    const std::vector<unsigned char> bytes = ecl::WriteEclBuffer(records, m_nVersion);
    if (!ecl::WriteFileReplacing(path, bytes)) {
        win::MessageBox(Replace("The file %s could not be saved.", path), kAppCaption,
                        win::MB_OK | win::MB_ICONWARNING);
        return false;
    }
    // Only a list that is on disk counts as saved.
    table->SetModified(false);
    m_nRecordCount = static_cast<std::int32_t>(records.size());
    m_bOpen = true;
    table->SaveColumnConfiguration();
    SaveLastFileName();
    return true;
}

bool CECLFile::Save(CECLTable* table)
{
    if (table == nullptr)
        return false;
    // Close clears the open flag but keeps the path, so a closed list with a real name is still
    // written in place; only an unnamed or UNTITLED.ecl list asks for a name.
    if (!m_bOpen && (m_strPath.empty() || m_strPath == kUntitled))
        return SaveAs(table);
    return WriteList(table, m_strPath);
}

bool CECLFile::SaveAs(CECLTable* table)
{
    if (table == nullptr)
        return false;
    win::FileDialogRequest request;
    request.open = false;
    request.title = "Save ECL File As...";
    request.defaultExtension = "ecl";
    request.filter = kFilter;
    // The final name is known only after the extension is forced, so the overwrite question is
    // asked below, on that name, and is skipped when it equals the current path.
    request.overwritePrompt = false;
    const std::optional<std::string> chosen = win::ShowFileDialog(request);
    if (!chosen || chosen->empty())
        return false;
    m_bOpen = false;
    const std::string path = ForceEclExtension(*chosen);
    if (path != m_strPath && ecl::FileExists(path)
        && win::MessageBox(Replace("Do you want to replace the %s", path), kAppCaption,
                           win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
        return false;
    const std::string oldPath = m_strPath;
    const std::string oldTitle = m_strTitle;
    DrawFileTitle(false);
    SetPathAndTitle(path);
    DrawFileTitle(true);
    if (WriteList(table, path))
        return true;
    // A list that could not be written keeps its old name, so the next Save does not aim at a
    // file that does not exist.
    DrawFileTitle(false);
    m_strPath = oldPath;
    m_strTitle = oldTitle;
    DrawFileTitle(true);
    return false;
}

// Reopens the list named in the profile. A value without a separator is looked for in the current
// directory; the default name is never read. An unreadable file falls back to UNTITLED.ecl without
// a message, while a file that fails the check shows the box from ReadHeader first.
void CECLFile::OpenLast(CECLTable* table)
{
    if (table == nullptr)
        return;
    DrawFileTitle(false);
    const std::string value = LoadLastFileName();
    if (LastSeparator(value) != std::string::npos) {
        SetPathAndTitle(value);
    } else {
        m_strPath = CurrentDirectory() + "/" + value;
        m_strTitle = value;
    }
    table->ResetTable();
    m_bOpen = false;
    ecl::EclContents contents;
    std::vector<unsigned char> bytes;
    bool good = false;
    if (value != kUntitled && ecl::ReadFileBytes(m_strPath, &bytes, nullptr))
        good = ReadHeader(m_strPath, bytes, &contents);
    if (!good) {
        m_strPath = kUntitled;
        m_strTitle = kUntitled;
    } else {
        m_nRecordCount = static_cast<std::int32_t>(contents.records.size());
        m_nVersion = contents.version;
        m_bOpen = true;
    }
    DrawFileTitle(true);
    // The rows go in last: ReadRecords serves pending messages while it loads, and by then the
    // path, title and open flag already describe the new list.
    if (good)
        table->ReadRecords(contents.records);
}

#pragma once

#include "src/params/EclRecord.h"

#include <cstdint>
#include <string>
#include <string_view>

class IDefaultSettingsTable;

// The current set of encoder default settings and its .mdd file: a 16-byte
// format GUID, a 32-bit version and one record, 1212 bytes. The name
// "TAVORINEX" stands for the built-in set and is never a file name.
class CMpegDefaultFile {
public:
    static constexpr std::string_view kBuiltInName = "TAVORINEX";
    static constexpr std::size_t kFileSize = 1212;
    static constexpr std::int32_t kVersion = 1;

    // Loads the set the profile names (LoadLastDefault).
    explicit CMpegDefaultFile(IDefaultSettingsTable* table);

    // The commands. The last three return 1 on success, 0 otherwise; a failure
    // leaves the current set, its path and the table's template as they were.
    void NewDefault();
    int OpenDefault();
    int SaveDefault();
    int SaveDefaultAs();

    void LoadLastDefault();
    // Writes the file through a temporary file in the same folder, renamed
    // over the old one once every byte is written.
    static bool WriteContents(const std::string& path, const ECLRECORD& record);
    // Reads a set into the current record; with report, a file of another
    // format is said so. A short file changes nothing.
    int ReadContents(const std::string& path, bool report);
    // Makes the record the table's template and remembers the path in the
    // profile; the profile write's result.
    int ApplyDefault(const ECLRECORD& record);

    // The path's file name without folder and extension, at most 20 characters.
    static std::string TitleOf(std::string_view path);

    const ECLRECORD& GetRecord() const { return m_record; }
    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetTitle() const { return m_strTitle; }
    std::int32_t GetVersion() const { return m_nVersion; }
    bool IsBuiltIn() const { return m_bBuiltIn != 0; }

private:
    void UseBuiltIn();

    IDefaultSettingsTable* m_pTable;
    ECLRECORD m_record{};
    std::int32_t m_nVersion = kVersion;
    std::int32_t m_bBuiltIn = 0;
    std::string m_strPath;
    std::string m_strTitle;
};

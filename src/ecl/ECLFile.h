#pragma once
// The list's .ecl file: its path and title, the New, Open, Save and Save As commands, the last
// list in the application profile and its reopening at start-up.
//
// Reads take the whole file (so a read-only file opens) and check it before anything changes;
// saves go through a temporary file in the same folder that is renamed over the list.

#include "src/ecl/EclFormat.h"

#include <functional>
#include <string>
#include <vector>

class CECLTable;

class CECLFile {
public:
    static constexpr const char* kUntitled = "UNTITLED.ecl";

    CECLFile() = default;
    virtual ~CECLFile() = default;
    CECLFile(const CECLFile&) = delete;
    CECLFile& operator=(const CECLFile&) = delete;

    // Reads and checks a whole file. On a bad file the box "The file %s is not an ECL file"
    // ("FILE OPEN ERROR") is shown; errorOut receives errno when the file could not be read.
    bool Open(const std::string& path, ecl::EclContents* contents, int* errorOut = nullptr);
    static bool ReadHeader(const std::string& path, std::span<const unsigned char> bytes,
                           ecl::EclContents* contents);
    std::int32_t GetRecordCount() const { return m_nRecordCount; }

    void New(CECLTable* table);
    bool OpenEcl(CECLTable* table);
    bool Save(CECLTable* table);
    bool SaveAs(CECLTable* table);
    void OpenLast(CECLTable* table);
    bool SaveModified(CECLTable* table);
    // Closes the list's file (before a batch reads it); the next Save writes it by its path.
    void Close() { m_bOpen = false; }

    std::string LoadLastFileName() const;
    bool SaveLastFileName() const;
    // The title drawn on the panel goes to the sink (empty to erase).
    void SetTitleSink(std::function<void(const std::string&)> sink) { m_titleSink = std::move(sink); }
    void DrawFileTitle(bool draw);
    static std::string ForceEclExtension(const std::string& path);

    const std::string& GetPath() const { return m_strPath; }
    const std::string& GetTitle() const { return m_strTitle; }
    bool IsOpen() const { return m_bOpen; }
    bool IsTitleDrawn() const { return m_bTitleDrawn; }

private:
    bool WriteList(CECLTable* table, const std::string& path);
    void SetPathAndTitle(const std::string& path);

    std::string m_strPath;
    std::string m_strTitle;
    std::int32_t m_nRecordCount = -1;
    std::int32_t m_nVersion = ecl::kFileVersion;
    bool m_bOpen = false;
    bool m_bTitleDrawn = false;
    std::function<void(const std::string&)> m_titleSink;
};

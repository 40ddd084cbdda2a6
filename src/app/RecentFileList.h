#pragma once
// The most-recently-used file list, kept in the private profile under "Recent File List" as
// "File1" .. "FileN", newest first.

#include <string>
#include <vector>

class CRecentFileList {
public:
    explicit CRecentFileList(int size = 4) : m_size(size) {}

    void ReadList();
    void WriteList() const;
    // Puts a path at the top, dropping an older entry of the same path and the oldest beyond N.
    void Add(const std::string& path);
    const std::vector<std::string>& Entries() const { return m_entries; }

private:
    int m_size;
    std::vector<std::string> m_entries;
};

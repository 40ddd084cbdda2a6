/*
 * Holds the recent paths in memory between a read from the profile and a write back to it; Add
 * changes the memory copy alone.
 */
#include "src/app/RecentFileList.h"

#include "platform/win/Profile.h"

#include <algorithm>

namespace {
const char* const kSection = "Recent File List";
std::string Key(int index)
{
    return "File" + std::to_string(index + 1);
}
} // namespace

void CRecentFileList::ReadList()
{
    m_entries.clear();
    for (int i = 0; i < m_size; ++i) {
        const std::string path = win::GetProfileString(kSection, Key(i), "");
        if (!path.empty())
            m_entries.push_back(path);
    }
}

void CRecentFileList::WriteList() const
{
    // The old section goes first: after a list of four shrinks to two, File3 and File4 would
    // otherwise stay behind and be read back.
    win::DeletePrivateProfileSection(kSection, win::PrivateProfilePath());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        win::WriteProfileString(kSection, Key(static_cast<int>(i)), m_entries[i]);
}

void CRecentFileList::Add(const std::string& path)
{
    std::erase(m_entries, path);
    m_entries.insert(m_entries.begin(), path);
    if (m_entries.size() > static_cast<std::size_t>(m_size))
        m_entries.resize(static_cast<std::size_t>(m_size));
}

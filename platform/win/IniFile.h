#pragma once
// An INI document in memory: sections and keys in file order, names matched case-insensitively
// (ASCII) with their inner blanks kept, comments and unknown lines preserved on rewrite.

#include <optional>
#include <string>
#include <vector>

namespace win {

class IniFile {
public:
    // Reads the file; a missing file gives an empty document.
    static IniFile Load(const std::string& path);
    static IniFile Parse(const std::string& text);
    std::string Text() const;
    // Writes the document to a temporary file beside `path` and renames it over the old one.
    bool Save(const std::string& path) const;

    std::optional<std::string> Get(const std::string& section, const std::string& key) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    bool Remove(const std::string& section, const std::string& key);
    bool RemoveSection(const std::string& section);
    std::vector<std::string> Keys(const std::string& section) const;

    static bool SameName(const std::string& a, const std::string& b);

private:
    struct Line {
        std::string raw;   // the line as read, for lines that are not key=value
        std::string key;   // empty for other lines
        std::string value;
    };
    struct Section {
        std::string name; // empty for lines before the first section
        std::vector<Line> lines;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;
    std::vector<Section> m_sections;
};

} // namespace win

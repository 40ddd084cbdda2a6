/*
 * Turns INI text into a list of sections, each a list of lines, and back again. Parse puts the
 * lines before the first header into a nameless section at index 0, which lookups skip and Text
 * writes without a header. Edits change only memory until Save is called. Where a section or key
 * occurs twice, lookups and edits use the first.
 */
#include "platform/win/IniFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace win {

namespace {
std::string Trim(const std::string& s) {
    const char* ws = " \t\r\n";
    auto b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}
// Converts ASCII letters only, so matching does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
} // namespace

bool IniFile::SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

IniFile IniFile::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

IniFile IniFile::Parse(const std::string& text) {
    IniFile ini;
    ini.m_sections.push_back(Section{});
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        // Every CR before the line's end goes: one kept would be written back as part of the
        // line and lost on the next read, so the document would change each time it is saved.
        while (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string t = Trim(raw);
        if (!t.empty() && t.front() == '[') {
            // Text after the bracket is dropped: "[Com] x" is written back as "[Com]". A line
            // without a closing bracket is treated below like any other line.
            auto close = t.find(']');
            if (close != std::string::npos) {
                ini.m_sections.push_back(Section{Trim(t.substr(1, close - 1)), {}});
                continue;
            }
        }
        Line line;
        auto eq = raw.find('=');
        // The first equals sign splits the line, so "a = b=c" gives key "a" and value "b=c". A
        // line such as "=5" has no key and is kept raw, because an empty key marks a raw line.
        if (!t.empty() && t.front() != ';' && eq != std::string::npos && !Trim(raw.substr(0, eq)).empty()) {
            line.key = Trim(raw.substr(0, eq));
            line.value = Trim(raw.substr(eq + 1));
        } else {
            line.raw = raw;
        }
        ini.m_sections.back().lines.push_back(std::move(line));
    }
    return ini;
}

// Key lines come out without blanks around the equals sign, and every line ends in a newline even
// if the last one read had none.
std::string IniFile::Text() const {
    std::string out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const auto& s = m_sections[i];
        if (i > 0) out += "[" + s.name + "]\n";
        for (const auto& l : s.lines) out += l.key.empty() ? l.raw + "\n" : l.key + "=" + l.value + "\n";
    }
    return out;
}

bool IniFile::Save(const std::string& path) const {
    std::error_code ec;
    auto folder = std::filesystem::path(path).parent_path();
    // The error code is not looked at here; if the folder could not be made, opening the temporary
    // file fails.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    // The process id keeps two processes that save the same document from writing to one temporary
    // file.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << Text();
        // Buffered data may fail only when it is written out, for instance on a full disk, so the
        // flush has to come before the test.
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    // The stream was closed at the end of the block above, so the complete file replaces the old
    // one in a single step.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

IniFile::Section* IniFile::FindSection(const std::string& name) {
    // Starts at 1 so that an empty name does not match the leading nameless section. The pointer
    // returned holds only until a section is added or removed.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (SameName(m_sections[i].name, name)) return &m_sections[i];
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

// A key written as "key=" gives an empty string, which differs from the nullopt of a missing key
// or section.
std::optional<std::string> IniFile::Get(const std::string& section, const std::string& key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    for (const auto& l : s->lines)
        if (!l.key.empty() && SameName(l.key, key)) return l.value;
    return std::nullopt;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value) {
    // A default-constructed document, as Load returns for a missing file, has no sections. Without
    // this one the new section would land at index 0, where FindSection does not look and Text
    // writes no header.
    if (m_sections.empty()) m_sections.push_back(Section{});
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back(Section{section, {}});
        s = &m_sections.back();
    }
    for (auto& l : s->lines) {
        if (!l.key.empty() && SameName(l.key, key)) {
            // Only the value changes; the key keeps the spelling it has in the file.
            l.value = value;
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s->lines.end();
    while (pos != s->lines.begin() && std::prev(pos)->key.empty() && Trim(std::prev(pos)->raw).empty()) --pos;
    // With the lines "a=1" and "" in the section, a new "b" goes between them, so the blank line
    // still separates it from the next header.
    s->lines.insert(pos, Line{{}, key, value});
}

// Erases one line only; if the key occurs again further down, Get then finds that one.
bool IniFile::Remove(const std::string& section, const std::string& key) {
    Section* s = FindSection(section);
    if (!s) return false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.empty() && SameName(it->key, key)) {
            s->lines.erase(it);
            return true;
        }
    }
    return false;
}

// The section's comments and blank lines go with it.
bool IniFile::RemoveSection(const std::string& section) {
    for (size_t i = 1; i < m_sections.size(); ++i) {
        if (SameName(m_sections[i].name, section)) {
            m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

// Keys come in file order as spelled there, repeats included; an unknown section gives an empty
// list.
std::vector<std::string> IniFile::Keys(const std::string& section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const auto& l : s->lines)
            if (!l.key.empty()) keys.push_back(l.key);
    return keys;
}

} // namespace win

/*
 * Loads the test settings from environment variables and tells, command by command, whether a test
 * wants it refused. ReadEnvironment fills a map of remaining refusals, which Refuse then looks up
 * and counts down.
 */
#include "platform/board/BoardTestSettings.h"

#include <cstdlib>
#include <sstream>

namespace board {

namespace {

std::string Env(const char* name)
{
    // getenv gives null for an unset variable, so unset and empty read the same from here on.
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

void BoardTestSettings::ReadEnvironment()
{
    std::lock_guard lock(m_mutex);
    BoardTestSettings& s = *this;
    s.m_refuse.clear();
    s.errorAfterBuffers = -1;
    s.unpaced = Env("KIVBOARD_UNPACED") == "1";
    const std::string after = Env("KIVBOARD_ERROR_AFTER");
    if (!after.empty())
        s.errorAfterBuffers = std::strtoll(after.c_str(), nullptr, 10);
    s.logPath = Env("KIVBOARD_LOG");
    const std::string memory = Env("KIVBOARD_MEMORY");
    s.memoryLimit = memory.empty() ? 0 : std::strtoull(memory.c_str(), nullptr, 10);
    std::stringstream list(Env("KIVBOARD_REFUSE"));
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty())
            continue;
        // "open:2" stores 2 and a bare "open" stores -1; a count without digits becomes 0, which
        // refuses nothing.
        const auto colon = item.find(':');
        if (colon == std::string::npos)
            s.m_refuse[item] = -1;
        else
            s.m_refuse[item.substr(0, colon)] = std::atoi(item.c_str() + colon + 1);
    }
}

bool BoardTestSettings::Refuse(const std::string& command)
{
    std::lock_guard lock(m_mutex);
    auto it = m_refuse.find(command);
    if (it == m_refuse.end() || it->second == 0)
        return false;
    // A count of 2 refuses two calls and lets the third pass; -1 is never counted down.
    if (it->second > 0)
        --it->second;
    return true;
}

} // namespace board

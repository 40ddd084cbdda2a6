#pragma once
// Settings for tests, read from the environment when an instance opens:
//   KIVBOARD_UNPACED=1          encode as fast as possible instead of in real time
//   KIVBOARD_REFUSE=cmd[:N],... refuse these commands N times (always without N); commands:
//                               open, cue, record, pause, resume, stop, setparam, getparam
//   KIVBOARD_ERROR_AFTER=N      raise a driver error once N buffers have been queued
//   KIVBOARD_LOG=path           append one line per delivered buffer: stream bytes crc32(hex)
//   KIVBOARD_MEMORY=bytes       bound the board's buffer memory to this many bytes instead of
//                               the default, so an overflow comes soon

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace board {

class BoardTestSettings {
public:
    // Replaces the settings with those of the environment.
    void ReadEnvironment();

    bool unpaced = false;
    std::int64_t errorAfterBuffers = -1;
    std::string logPath;
    std::size_t memoryLimit = 0; // 0: the board's own

    // True when the command is to be refused now (counts a limited refusal down).
    bool Refuse(const std::string& command);
    void SetRefusal(const std::string& command, int times) { m_refuse[command] = times; }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_refuse; // remaining refusals, -1 for always
};

} // namespace board

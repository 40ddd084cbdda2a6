#pragma once
// A V-LAN transmitter with tape decks on a pseudo-terminal pair.
//
// The link opens DevicePath() like a serial port. The simulator answers on its own thread:
// identification and version, node types and models, text ("SE") and binary ("QXA") status,
// transport commands with deck motion in real time, time-code reporting and the edit roll
// (preroll, review, postroll with a time-code frame for every frame counted from 0). Output is
// paced to the line speed. Tests drive faults on demand and observe what the simulator received.

#include "tools/vlansim/SimDeck.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vlansim {

struct SimOptions {
    int version = 305;   // the transmitter's version × 100
    int baud = 38400;    // pacing of the line; 0 for none
    int fps = 30;        // 30 or 25
    bool dropFrame = false;
    std::vector<int> deckNodes = {1};
    int startFrame = 108000; // where the decks' tape stands (01:00:00:00 at 30 fps)
};

// Replaces the reply to a command: the chunks are written one after another, a little apart, so
// that the receiver sees them in separate reads. An empty result keeps the normal reply.
using ReplyHook = std::function<std::vector<std::string>(const std::string& command)>;
// Milliseconds by which the reply to a command is held back (0: at once). A slow transmitter
// answers in order, so the replies after a held one wait behind it.
using DelayHook = std::function<int(const std::string& command)>;

class VLanSimulator {
public:
    explicit VLanSimulator(SimOptions options = {});
    ~VLanSimulator();
    VLanSimulator(const VLanSimulator&) = delete;
    VLanSimulator& operator=(const VLanSimulator&) = delete;

    // Opens the pseudo-terminal and starts the transmitter; false when no pty can be had.
    bool Start();
    void Stop();
    // The slave side, for the link to open.
    std::string DevicePath() const { return m_slavePath; }

    // Faults.
    void SetSilent(bool silent);
    void InjectBytes(const std::string& bytes);
    // The transmitter restarts: it forgets the session and is silent for `quietMs`.
    void ResetTransmitter(int quietMs);
    void StallDeck(int node, bool stalled);
    void SetReplyHook(ReplyHook hook);
    void SetReplyDelay(DelayHook hook);
    // Holds the link's direction of the line: its writes stall until released.
    void HoldLine(bool held);

    // Observation.
    // Every line received, in order; a line the sender cancelled (with CAN) is kept as it came
    // and is not answered.
    std::vector<std::string> Commands() const;
    // When each of Commands() arrived, in steady-clock milliseconds.
    std::vector<std::int64_t> CommandTimes() const;
    int CountCommands(const std::string& exact) const;
    int CountCommandsStartingWith(const std::string& prefix) const;
    void ClearCommands();
    std::optional<SimDeck> Deck(int node) const;
    int SystemMode() const;
    int QlState() const;

    // The edit recorder on node 30: the transmitter keeps its marks although no deck answers
    // there. 0 while not set.
    static constexpr int kEditRecorderNode = 30;
    int RecorderInPoint() const;
    int RecorderOutPoint() const;
    // The record nodes of the last "NR".
    std::vector<int> RecordNodes() const;
    // Fault: the time-code frames of these counts are not sent (a frame the link never sees).
    void SkipTimecodeFrames(std::set<int> counts);

private:
    using Clock = std::chrono::steady_clock;
    enum class Roll { None, Cueing, Ready, Running };

    void Run();
    void ReadInput(Clock::time_point now);
    void ProcessInput(Clock::time_point now);
    void HandleLine(const std::string& line, Clock::time_point now);
    std::string Reply(const std::string& line, Clock::time_point now);
    std::string NodeCommand(SimDeck* deck, const std::string& cmd, const std::string& arg);
    void Send(const std::string& bytes, Clock::time_point now, Clock::duration delay = {});
    void SendBinary(int type, const std::string& data, Clock::time_point now);
    void SendSystemStatus(Clock::time_point now);
    void SetSystemMode(int mode, Clock::time_point now);
    void FlushOutput(Clock::time_point now);
    void AdvanceDecks(Clock::time_point now);
    void AdvanceRoll(Clock::time_point now);
    void StartRoll(Clock::time_point now);
    std::string StatusText(const SimDeck& deck) const;
    std::string StatusRecords() const;
    int ParseDigits(const std::string& digits) const;
    std::string FormatPoint(int frames, bool dropFrame) const;
    Clock::duration ByteTime(std::size_t bytes) const;
    SimDeck* DeckAt(int node);
    void ResetSession();
    std::string RecorderCommand(const std::string& cmd, const std::string& arg);
    // The count the roll has reached: the source deck's frames since its roll start, so the
    // counts follow the deck's motion and stop with a stalled deck.
    int RollCountDue(const SimDeck& deck) const;
    bool SendsTimecodeFrame(int count) const;

    SimOptions m_options;
    int m_master = -1;
    int m_slave = -1;
    int m_wake = -1;
    std::string m_slavePath;
    std::thread m_thread;
    bool m_running = false;

    mutable std::mutex m_mutex;
    std::map<int, SimDeck> m_decks;
    std::vector<std::string> m_commands;
    std::vector<std::int64_t> m_commandTimes;
    ReplyHook m_hook;
    DelayHook m_delay;
    bool m_silent = false;
    Clock::time_point m_quietUntil{};
    Clock::time_point m_lastAdvance{};

    // Line pacing: bytes in flight in each direction become visible when their time has come.
    std::deque<std::pair<Clock::time_point, std::string>> m_input;
    std::deque<std::pair<Clock::time_point, std::string>> m_output;
    Clock::time_point m_inputFree{};
    Clock::time_point m_outputFree{};
    std::string m_line;

    // Session state.
    int m_selected = 0;
    int m_ql = 0;
    int m_systemMode = 0;
    std::map<int, bool> m_reporting; // nodes registered for "QXA" by "QW"
    int m_preroll = 0;
    int m_postroll = 0;
    std::vector<int> m_sources;
    Roll m_roll = Roll::None;
    int m_rollDeck = 0;
    int m_rollCount = -1;
    int m_rollEnd = 0;
    int m_rollIn = 0;
    int m_rollDuration = 0;
    Clock::time_point m_rollStart{};
    Clock::time_point m_readySince{};
    int m_recorderIn = 0;
    int m_recorderOut = 0;
    std::vector<int> m_recordNodes;
    std::set<int> m_skippedCounts;
};

} // namespace vlansim

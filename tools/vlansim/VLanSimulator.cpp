/*
 * Runs a transmitter on one thread that reads command lines from a pty, acts on them and writes
 * back replies timed to the line speed. Each pass of Run reads and handles input, moves the decks,
 * advances the edit roll and then flushes what is due. Replies and unasked binary frames share one
 * output queue, so they leave in the order they were queued. m_mutex guards the state shared with
 * the public methods; the private helpers expect it to be held already.
 */
#include "tools/vlansim/VLanSimulator.h"

#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace vlansim {

namespace {

constexpr char ESC = 27;
constexpr char CR = 13;
constexpr char kCan = 24;
// Added to the time the line falls free after each hook chunk, so the next one starts 30 ms later.
constexpr auto kChunkGap = std::chrono::milliseconds(30);
// The longest sleep the loop asks for. Decks and the roll move on even when no input comes.
constexpr auto kTick = std::chrono::milliseconds(5);
// A timed wake-up comes late by up to this much on a busy or virtual machine: the last stretch
// before a reply is due is spun out rather than slept, so replies leave when the line delivers
// them, not when the scheduler gets round to it.
constexpr auto kSpin = std::chrono::microseconds(200);
// How long the roll waits at its start point for time-code reporting to be switched on.
constexpr auto kReadyWait = std::chrono::seconds(3);

std::string Cr(std::string text) { return text + CR; }

} // namespace

VLanSimulator::VLanSimulator(SimOptions options) : m_options(std::move(options)) {
    // A node listed twice gives one deck, as emplace keeps the first entry.
    for (int node : m_options.deckNodes)
        m_decks.emplace(node, SimDeck(node, m_options.fps, m_options.dropFrame,
                                      m_options.startFrame));
}

// The thread uses the members, so it has to be joined before they are destroyed.
VLanSimulator::~VLanSimulator() { Stop(); }

bool VLanSimulator::Start() {
    // Non-blocking, because ReadInput reads until nothing is left and FlushOutput must not hang on
    // a full pty. Descriptors opened before a failed step stay set, and Stop closes them.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return false;
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return false;
    m_slavePath = name;
    // The simulator holds the slave open itself: the line stays up while links come and go,
    // and it is raw from the start, so nothing is echoed.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return false;
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    // Lets Stop end the wait in ppoll at once instead of at the next tick.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        return false;
    m_running = true;
    // Set before the thread starts; otherwise the first pass would move the decks by the whole
    // time since the clock's epoch.
    m_lastAdvance = Clock::now();
    m_thread = std::thread([this] { Run(); });
    return true;
}

// The order matters: clear the flag, wake the thread, join it, and only then close the descriptors
// it polls. A second call finds no thread to join and descriptors of -1.
void VLanSimulator::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_master, &m_slave, &m_wake}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void VLanSimulator::Run() {
    // A byte at 38400 baud takes 260 us: the default 50 us timer slack on every wake-up would
    // slow the line the simulator stands for by a fifth.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    for (;;) {
        Clock::time_point wakeAt;
        Clock::time_point replyDue = Clock::time_point::max();
        {
            // Held only to take the next due time and released during the wait, so callers can get
            // in. Bytes they queue meanwhile do not wake the thread; they are seen after the
            // current wait.
            std::lock_guard lock(m_mutex);
            if (!m_running)
                return;
            const auto now = Clock::now();
            wakeAt = now + kTick;
            if (!m_output.empty()) {
                replyDue = m_output.front().first;
                wakeAt = std::min(wakeAt, replyDue - kSpin);
            }
        }
        // Line pacing needs sub-millisecond wake-ups: a byte at 38400 baud takes 260 us.
        const auto wait = std::max(Clock::duration::zero(), wakeAt - Clock::now());
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                               static_cast<long>(ns % 1'000'000'000)};
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, POLLIN, 0}};
        ::ppoll(fds, 2, &timeout, nullptr);
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] auto n = ::read(m_wake, &value, sizeof value);
        }
        // Spins only when no input is waiting and the reply is within 200 us. With an empty queue
        // replyDue is the maximum time point, so this is never true.
        if (!(fds[1].revents & POLLIN) && replyDue - Clock::now() <= kSpin) {
            while (Clock::now() < replyDue) {
            }
        }
        std::lock_guard lock(m_mutex);
        const auto now = Clock::now();
        if (fds[1].revents & POLLIN)
            ReadInput(now);
        ProcessInput(now);
        // Decks move before the roll, which counts frames from the deck's position. Flushing comes
        // last, so whatever this pass queued and is already due leaves in the same pass.
        AdvanceDecks(now);
        AdvanceRoll(now);
        FlushOutput(now);
    }
}

VLanSimulator::Clock::duration VLanSimulator::ByteTime(std::size_t bytes) const {
    if (m_options.baud <= 0)
        return Clock::duration::zero();
    // 10 bits a byte on an 8N1 line.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL /
                                    m_options.baud);
}

void VLanSimulator::ReadInput(Clock::time_point now) {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // Ends on an empty line as well as on an error, since the descriptor does not block.
        if (n <= 0)
            return;
        // A chunk starts after the one before it has passed. "ID" and its CR are 3 bytes, so on an
        // idle line at 38400 baud they are stamped 781 us after the read.
        m_inputFree = std::max(now, m_inputFree) + ByteTime(static_cast<std::size_t>(n));
        m_input.emplace_back(m_inputFree, std::string(buffer, static_cast<std::size_t>(n)));
    }
}

void VLanSimulator::ProcessInput(Clock::time_point now) {
    (void)now;
    // A line is handled as soon as it is read, as of the moment the line delivers its CR: the
    // answer is timed from then, and one wake-up less per command keeps this thread's latency
    // out of the line's pace.
    while (!m_input.empty()) {
        const Clock::time_point arrived = m_input.front().first;
        // m_line keeps an unfinished line between reads. A command split over two chunks gets the
        // time of the chunk that brings its CR.
        m_line += m_input.front().second;
        m_input.pop_front();
        for (auto cr = m_line.find(CR); cr != std::string::npos; cr = m_line.find(CR)) {
            const std::string line = m_line.substr(0, cr);
            m_line.erase(0, cr + 1);
            HandleLine(line, arrived);
        }
    }
}

// Puts bytes in the output queue with the time their last byte would have left the line. The time
// can be in the future, as a command is handled before its CR is due.
void VLanSimulator::Send(const std::string& bytes, Clock::time_point now, Clock::duration delay) {
    if (m_silent || now < m_quietUntil || bytes.empty())
        return;
    // Starting no earlier than m_outputFree keeps due times in ascending order, which lets
    // FlushOutput look at the front alone. It also makes a delayed reply hold back those after it.
    m_outputFree = std::max(now + delay, m_outputFree) + ByteTime(bytes.size());
    m_output.emplace_back(m_outputFree, bytes);
}

void VLanSimulator::SendBinary(int type, const std::string& data, Clock::time_point now) {
    // The frame is ESC, type, data length, data and CR; system mode 2 goes out as the bytes 27,
    // 31, 1, 2, 13. The length is a single byte, so data must stay within 255 bytes.
    std::string frame{ESC, static_cast<char>(type), static_cast<char>(data.size())};
    frame += data;
    frame += CR;
    Send(frame, now);
}

void VLanSimulator::FlushOutput(Clock::time_point now) {
    while (!m_output.empty() && m_output.front().first <= now) {
        std::string& bytes = m_output.front().second;
        const ssize_t n = ::write(m_master, bytes.data(), bytes.size());
        if (n < 0)
            return; // the pty is full: try again on the next round
        // After a partial write the rest stays at the front with its old due time, so it goes out
        // before anything else on the next round.
        bytes.erase(0, static_cast<std::size_t>(n));
        if (!bytes.empty())
            return;
        m_output.pop_front();
    }
}

void VLanSimulator::HandleLine(const std::string& line, Clock::time_point now) {
    if (line.empty())
        return; // a CR on its own only clears the transmitter's input line
    // Logged before the checks below, so tests also see lines that were cancelled or met with
    // silence.
    m_commands.push_back(line);
    m_commandTimes.push_back(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    if (line.find(kCan) != std::string::npos)
        return; // cancelled by its sender: discarded unanswered
    // Leaves before Reply, so a line that arrives during silence changes no state either.
    if (m_silent || now < m_quietUntil)
        return;
    const Clock::duration delay = std::chrono::milliseconds(m_delay ? m_delay(line) : 0);
    if (m_hook) {
        // Hooks run on this thread with m_mutex held, so they must not call the public methods
        // that lock it. A non-empty result skips Reply, and the command then has no effect on
        // decks or session.
        const std::vector<std::string> chunks = m_hook(line);
        if (!chunks.empty()) {
            for (const std::string& chunk : chunks) {
                Send(chunk, now, delay);
                m_outputFree += kChunkGap;
            }
            return;
        }
    }
    Send(Reply(line, now), now, delay);
}

// Carries out a command and returns its answer. Commands with nothing to report, unknown ones
// included, get a bare CR.
std::string VLanSimulator::Reply(const std::string& line, Clock::time_point now) {
    std::size_t split = 0;
    // The leading capitals are the command and the rest is its argument: "ND12" gives "ND" and 12,
    // "NS1,3" gives "NS" and "1,3".
    while (split < line.size() && std::isupper(static_cast<unsigned char>(line[split])))
        ++split;
    const std::string cmd = line.substr(0, split);
    const std::string arg = line.substr(split);
    const int number = std::atoi(arg.c_str());

    if (cmd == "ID")
        return Cr("VLAN" + std::to_string(m_options.version));
    if (cmd == "SN")
        return Cr("Y");
    if (cmd == "QV") {
        std::string types(31, '0');
        for (const auto& [node, deck] : m_decks)
            if (node >= 1 && node <= 31)
                types[static_cast<std::size_t>(node - 1)] = '1';
        return Cr(types);
    }
    if (cmd == "AP")
        return Cr(DeckAt(number) ? "1" : "0");
    if (cmd == "KG")
        return Cr("0"); // no edit keyboard on the line (SimKeyboard answers for one)
    if (cmd == "DT") {
        // Without an argument the question is about the node last chosen with "ND".
        const int node = arg.empty() ? m_selected : number;
        return Cr(DeckAt(node) ? "SIM01" : "COM ERROR");
    }
    if (cmd == "SE") {
        const SimDeck* deck = DeckAt(number);
        return Cr(deck ? StatusText(*deck) : "COM ERROR");
    }
    if (cmd == "QXA") {
        const std::string records = StatusRecords();
        // Each record takes 6 bytes, so even 31 nodes need 186 and fit the one-byte length.
        return std::string{ESC, 2, static_cast<char>(records.size())} + records + CR;
    }
    if (cmd == "ND") {
        m_selected = number;
        return Cr("");
    }
    if (cmd == "QW")
        m_reporting[number] = true;
    else if (cmd == "QZ")
        m_reporting.erase(number);
    else if (cmd == "QL")
        m_ql = number;
    else if (cmd == "PR")
        m_preroll = ParseDigits(arg);
    else if (cmd == "PT")
        m_postroll = ParseDigits(arg);
    else if (cmd == "NS") {
        m_sources.clear();
        // atoi stops at the comma. For "1,3" it reads 1 at index 0, then moves to index 2 and
        // reads 3; a trailing comma adds no entry.
        for (std::size_t at = 0; at < arg.size();) {
            m_sources.push_back(std::atoi(arg.c_str() + at));
            const auto comma = arg.find(',', at);
            at = comma == std::string::npos ? arg.size() : comma + 1;
        }
    } else if (cmd == "NR") {
        m_recordNodes.clear();
        for (std::size_t at = 0; at < arg.size();) {
            m_recordNodes.push_back(std::atoi(arg.c_str() + at));
            const auto comma = arg.find(',', at);
            at = comma == std::string::npos ? arg.size() : comma + 1;
        }
    } else if (cmd == "RV")
        StartRoll(now);
    else if (cmd == "OF" || cmd == "AB") {
        // The mode frame is sent only if a roll was under way, and it is queued ahead of this
        // command's CR. The deck is not stopped here.
        if (m_roll != Roll::None) {
            m_roll = Roll::None;
            SetSystemMode(0, now);
        }
    } else if (cmd.size() == 2) {
        // Other two-letter commands go to the selected node. Marks for node 30 are kept apart only
        // when no real deck sits there.
        if (m_selected == kEditRecorderNode && !DeckAt(m_selected))
            return RecorderCommand(cmd, arg);
        return NodeCommand(DeckAt(m_selected), cmd, arg);
    }
    return Cr("");
}

std::string VLanSimulator::NodeCommand(SimDeck* deck, const std::string& cmd,
                                       const std::string& arg) {
    // A node without a deck still gets the bare CR, so the sender cannot tell from this reply that
    // nothing moved.
    if (!deck)
        return Cr("");
    // Used by the commands that take a plain number; positions go through ParseDigits instead.
    // "CA" answers three seconds in frames with the sign of its argument, so 90 or -90 at 30 fps.
    const int number = std::atoi(arg.c_str());
    if (cmd == "ST") deck->Stop();
    else if (cmd == "PY") deck->Play();
    else if (cmd == "PS") deck->Pause();
    else if (cmd == "FF") deck->FastForward();
    else if (cmd == "RW") deck->Rewind();
    else if (cmd == "EJ") deck->Eject();
    else if (cmd == "SH") deck->Shuttle(number);
    else if (cmd == "VS") deck->VariableSpeed(number);
    else if (cmd == "GT") deck->Cue(ParseDigits(arg));
    else if (cmd == "JF") deck->Step(1);
    else if (cmd == "JR") deck->Step(-1);
    else if (cmd == "SI") deck->inPoint = ParseDigits(arg);
    else if (cmd == "SO") deck->outPoint = ParseDigits(arg);
    else if (cmd == "CS") deck->timecodeKind = number & 3;
    else if (cmd == "CA") return Cr(std::to_string(number >= 0 ? 3 * deck->Fps() : -3 * deck->Fps()));
    else if (cmd == "RO") return Cr(FormatPoint(deck->outPoint, deck->DropFrame()));
    else if (cmd == "RI") return Cr(FormatPoint(deck->inPoint, deck->DropFrame()));
    else if (cmd == "PG") {
        // Without a comma there is no range: the deck is left as it was and the CR is still sent.
        const auto comma = arg.find(',');
        if (comma != std::string::npos)
            deck->PlayRange(ParseDigits(arg.substr(0, comma)), ParseDigits(arg.substr(comma + 1)));
    }
    return Cr("");
}

// Turns time-code digits into a frame number under the simulator's frame rate; 25 fps takes
// precedence over drop frame. Text that does not parse gives 0, which StartRoll treats as no in
// point.
int VLanSimulator::ParseDigits(const std::string& digits) const {
    const int mode = m_options.fps == 25 ? 3 : (m_options.dropFrame ? 2 : 1);
    CTimeCode tc;
    return tc.Parse(digits.c_str(), mode) ? tc.GetFrames() : 0;
}

std::string VLanSimulator::FormatPoint(int frames, bool dropFrame) const {
    const int mode = m_options.fps == 25 ? 3 : (dropFrame ? 2 : 1);
    char text[32] = {};
    CTimeCode(frames, mode).Format(text, 0, 13);
    std::string point(text);
    // The width is fixed at 12, so index 9 exists whatever Format wrote, and the status byte in
    // StatusText always comes at index 13.
    point.resize(12, ' ');
    if (dropFrame)
        point[9] = '.';
    return point;
}

std::string VLanSimulator::StatusText(const SimDeck& deck) const {
    // The status byte is the code plus 0x80, so a paused deck (7) ends in 0x87.
    return FormatPoint(deck.Position(), deck.DropFrame()) + ' ' +
           static_cast<char>(0x80 + deck.Status());
}

std::string VLanSimulator::StatusRecords() const {
    std::string records;
    // Records come in ascending node order, as the map is sorted. A node registered with "QW" that
    // has no deck is left out.
    for (const auto& [node, on] : m_reporting) {
        auto it = m_decks.find(node);
        if (it == m_decks.end())
            continue;
        const SimDeck& deck = it->second;
        // Sent low byte first in 24 bits: frame 108000 is 0x01A5E0 and goes out as E0, A5, 01. A
        // negative position wraps, so -1 becomes FF FF FF.
        const auto position = static_cast<std::uint32_t>(deck.Position()) & 0xFFFFFF;
        records += static_cast<char>(0x20 | node);
        records += static_cast<char>(position & 0xFF);
        records += static_cast<char>((position >> 8) & 0xFF);
        records += static_cast<char>((position >> 16) & 0xFF);
        records += static_cast<char>(0x80 + deck.Status());
        // Bit 1 marks drop frame and the top two bits hold the time-code kind: kind 1 with drop
        // frame gives 0x42.
        records += static_cast<char>((deck.DropFrame() ? 0x02 : 0) | (deck.timecodeKind << 6));
    }
    return records;
}

// The pointer leads into the map and stays valid because decks are added only in the constructor.
// Use it only under m_mutex.
SimDeck* VLanSimulator::DeckAt(int node) {
    auto it = m_decks.find(node);
    return it == m_decks.end() ? nullptr : &it->second;
}

void VLanSimulator::AdvanceDecks(Clock::time_point now) {
    // Uses the time really elapsed rather than kTick, so late wake-ups do not slow the tape.
    const double seconds = std::chrono::duration<double>(now - m_lastAdvance).count();
    m_lastAdvance = now;
    for (auto& [node, deck] : m_decks)
        deck.Advance(seconds);
}

// Stores the mode and reports it in a type 31 frame. A roll goes through 2 while cueing, 3 when
// ready, 4 once rolling, 5 from the in point and 6 past the out point; 0 means no roll. While the
// simulator is silent the mode still changes, but no frame is queued.
void VLanSimulator::SetSystemMode(int mode, Clock::time_point now) {
    m_systemMode = mode;
    SendBinary(31, std::string(1, static_cast<char>(mode & 0x0F)), now);
}

// Takes the first source that has a deck and cues it to the start of the preroll. Without such a
// deck, or without a usable in and out point, nothing starts and the mode stays as it was.
void VLanSimulator::StartRoll(Clock::time_point now) {
    SimDeck* source = nullptr;
    for (int node : m_sources)
        if ((source = DeckAt(node)) != nullptr)
            break;
    if (!source || source->inPoint == 0 || source->outPoint < source->inPoint)
        return;
    m_rollDeck = source->Node();
    m_rollIn = source->inPoint;
    // The out frame counts as part of the edit. In 108300 and out 108359 give 60 frames; with a
    // preroll of 90 and a postroll of 30 the deck cues to 108210 and the end is count 180.
    m_rollDuration = source->outPoint - source->inPoint + 1;
    m_rollEnd = m_preroll + m_rollDuration + m_postroll;
    // One below the first count, so that the roll begins with count 0.
    m_rollCount = -1;
    source->Cue(m_rollIn - m_preroll);
    m_roll = Roll::Cueing;
    SetSystemMode(2, now);
}

void VLanSimulator::AdvanceRoll(Clock::time_point now) {
    SimDeck* deck = DeckAt(m_rollDeck);
    if (m_roll == Roll::None || !deck)
        return;
    if (m_roll == Roll::Cueing) {
        // True on arrival, and also when another transport command has broken off the cue.
        if (!deck->IsCueing()) {
            m_roll = Roll::Ready;
            m_readySince = now;
            SetSystemMode(3, now);
        }
        return;
    }
    if (m_roll == Roll::Ready) {
        // Once the wait is over the roll starts anyway, but no time-code frames go out while m_ql
        // is 0.
        if (m_ql == 0 && now - m_readySince < kReadyWait)
            return;
        m_roll = Roll::Running;
        m_rollStart = now;
        // Places the deck exactly on the start frame, so the count due is 0 and the loop below
        // handles count 0 in this same pass.
        deck->RollFrom(m_rollIn - m_preroll);
        SetSystemMode(4, now);
    }
    const int due = RollCountDue(*deck);
    // A late pass may cover several frames: if the count stood at 20 and 23 is due, then 21, 22
    // and 23 are handled one by one and no mode change is missed. A stalled deck yields nothing
    // new.
    while (m_rollCount < due && m_roll == Roll::Running) {
        const int count = ++m_rollCount;
        if (count == m_preroll && count > 0)
            SetSystemMode(5, now);
        // With a preroll of 90 and 60 frames of edit, mode 5 comes at count 90 and mode 6 at 150,
        // the first frame after the out point. Each mode frame is queued before the time code of
        // its count.
        if (count == m_preroll + m_rollDuration)
            SetSystemMode(6, now);
        if (m_ql != 0 && SendsTimecodeFrame(count)) {
            const auto value = static_cast<std::uint32_t>(count) & 0xFFFFFF;
            SendBinary(30,
                       std::string{static_cast<char>(value & 0xFF),
                                   static_cast<char>((value >> 8) & 0xFF),
                                   static_cast<char>((value >> 16) & 0xFF)},
                       now);
        }
        // Nobody ended the edit: the transmitter gives up two seconds past its end.
        if (count > m_rollEnd + 2 * deck->Fps()) {
            // With an end of 180 at 30 fps this happens at count 241. Clearing m_roll also ends
            // the loop, so no later counts are sent.
            m_roll = Roll::None;
            deck->Pause();
            SetSystemMode(0, now);
        }
    }
}

int VLanSimulator::RollCountDue(const SimDeck& deck) const {
    return deck.Position() - (m_rollIn - m_preroll);
}

bool VLanSimulator::SendsTimecodeFrame(int count) const {
    // A skipped count is still counted, so the frames after it keep their right numbers.
    return m_skippedCounts.count(count) == 0;
}

std::string VLanSimulator::RecorderCommand(const std::string& cmd, const std::string& arg) {
    if (cmd == "SI")
        m_recorderIn = ParseDigits(arg);
    else if (cmd == "SO")
        m_recorderOut = ParseDigits(arg);
    // Other commands to the recorder are acknowledged and otherwise ignored.
    return Cr("");
}

int VLanSimulator::RecorderInPoint() const {
    // The marks are written on the simulator's thread, so even a plain read takes the lock.
    std::lock_guard lock(m_mutex);
    return m_recorderIn;
}

int VLanSimulator::RecorderOutPoint() const {
    std::lock_guard lock(m_mutex);
    return m_recorderOut;
}

std::vector<int> VLanSimulator::RecordNodes() const {
    std::lock_guard lock(m_mutex);
    return m_recordNodes;
}

void VLanSimulator::SkipTimecodeFrames(std::set<int> counts) {
    std::lock_guard lock(m_mutex);
    m_skippedCounts = std::move(counts);
}

// Called with m_mutex held. Half a line, unread input and unsent replies are dropped along with
// the roll. Decks keep their position and motion, and the command log and hooks stay in place.
void VLanSimulator::ResetSession() {
    m_selected = 0;
    m_ql = 0;
    m_systemMode = 0;
    m_reporting.clear();
    m_preroll = m_postroll = 0;
    m_sources.clear();
    m_roll = Roll::None;
    m_line.clear();
    m_input.clear();
    m_output.clear();
}

void VLanSimulator::SetSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    // Stops new output only; replies already queued are still written when due.
    m_silent = silent;
}

void VLanSimulator::InjectBytes(const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    // Injected bytes take their turn behind queued output and are paced like a reply, and they are
    // dropped while the simulator is silent.
    Send(bytes, Clock::now());
}

void VLanSimulator::SetReplyDelay(DelayHook hook) {
    std::lock_guard lock(m_mutex);
    m_delay = std::move(hook);
}

void VLanSimulator::HoldLine(bool held) {
    std::lock_guard lock(m_mutex);
    // Output stopped on the terminal stops every writer to it, the link's descriptor included.
    ::tcflow(m_slave, held ? TCOOFF : TCOON);
}

void VLanSimulator::ResetTransmitter(int quietMs) {
    std::lock_guard lock(m_mutex);
    ResetSession();
    // Compared with the time a line's CR arrives. Lines arriving earlier are logged but neither
    // carried out nor answered.
    m_quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
}

void VLanSimulator::StallDeck(int node, bool stalled) {
    std::lock_guard lock(m_mutex);
    // An unknown node is ignored. Stalling the source deck during a roll freezes the time-code
    // counts too.
    if (SimDeck* deck = DeckAt(node))
        deck->SetStalled(stalled);
}

void VLanSimulator::SetReplyHook(ReplyHook hook) {
    std::lock_guard lock(m_mutex);
    // Hooks are called under the same lock, so once this returns the old one is no longer running.
    m_hook = std::move(hook);
}

std::vector<std::string> VLanSimulator::Commands() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, as the thread may append while the caller reads.
    return m_commands;
}

int VLanSimulator::CountCommands(const std::string& exact) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_commands.begin(), m_commands.end(), exact));
}

int VLanSimulator::CountCommandsStartingWith(const std::string& prefix) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count_if(m_commands.begin(), m_commands.end(),
                                          [&](const std::string& c) {
                                              return c.compare(0, prefix.size(), prefix) == 0;
                                          }));
}

void VLanSimulator::ClearCommands() {
    std::lock_guard lock(m_mutex);
    // Both lists are cleared together, because entry n of one belongs to entry n of the other.
    m_commands.clear();
    m_commandTimes.clear();
}

std::vector<std::int64_t> VLanSimulator::CommandTimes() const {
    std::lock_guard lock(m_mutex);
    return m_commandTimes;
}

std::optional<SimDeck> VLanSimulator::Deck(int node) const {
    std::lock_guard lock(m_mutex);
    auto it = m_decks.find(node);
    if (it == m_decks.end())
        return std::nullopt;
    // A snapshot: it does not follow the deck's later motion, and changing it does not affect the
    // simulator.
    return it->second;
}

int VLanSimulator::SystemMode() const {
    std::lock_guard lock(m_mutex);
    return m_systemMode;
}

int VLanSimulator::QlState() const {
    std::lock_guard lock(m_mutex);
    // The number from the last "QL", or 0 before one and after a reset. Any other value lets the
    // roll start and send time code.
    return m_ql;
}

} // namespace vlansim

// Command throughput of the V-LAN link against the simulator at 38400 baud, beside what the line
// could carry for the same bytes, and the link's CPU use while idle with three decks polled.
// The simulator runs as its own process, so the CPU figure is the link's alone.

#include "src/vlan/VLanManager.h"
#include "src/vlan/VLanMessages.h"
#include "src/vlan/VTR.h"

#include "platform/win/Tick.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBaud = 38400;

std::int64_t NowUs();

bool PumpUntil(const std::function<bool()>& done, int ms) {
    const std::uint64_t deadline = win::GetTickCount64() + static_cast<std::uint64_t>(ms);
    while (!done()) {
        if (win::GetTickCount64() > deadline)
            return false;
        // Sleeps in the event loop rather than spinning.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The machine's cpu line: time every CPU spent, and the part a hypervisor ran something else
// (steal). A command's wake-ups wait for a CPU the host may not give at once.
struct CpuTimes {
    double total = 0;
    double steal = 0;
};

CpuTimes MachineCpu() {
    CpuTimes times;
    std::FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat)
        return times;
    unsigned long long v[8] = {};
    if (std::fscanf(stat, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2],
                    &v[3], &v[4], &v[5], &v[6], &v[7]) == 8) {
        for (unsigned long long x : v)
            times.total += static_cast<double>(x);
        times.steal = static_cast<double>(v[7]);
    }
    std::fclose(stat);
    return times;
}

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// The simulator process and a link to it, with a panel stand-in that counts replies and builds
// the decks.
struct Rig {
    explicit Rig(const QStringList& args) {
        sim.start(QStringLiteral(VLANSIM_PATH), args);
        if (!sim.waitForReadyRead(5000))
            return;
        const QByteArray path = sim.readLine().trimmed();
        ::setenv("KIVOSTREAM_COM1", path.constData(), 1);
        panel = std::make_unique<win::Window>([this](const win::Message& msg) -> win::LRESULT {
            if (msg.message == WM_VLAN_RECEIVED) {
                ++replies;
                if (timing)
                    received.push_back(NowUs());
            }
            if (msg.message == WM_VLAN_SENT && timing)
                sent.push_back(NowUs());
            if (msg.message == WM_VLAN_STATE && msg.wParam == VLAN_STATE_MODELS_COMPLETE) {
                for (int n = 1; n <= VLanManager::kNodes; ++n) {
                    if (link->GetNodeType(n) == 1) {
                        decks.push_back(std::make_unique<VTR>(n));
                        decks.back()->SetIndex(n);
                    }
                }
            }
            return 0;
        });
        link = std::make_unique<VLanManager>(1, kBaud / 100, panel->Handle());
    }
    ~Rig() {
        decks.clear();
        link.reset();
        sim.terminate();
        sim.waitForFinished(3000);
    }
    QProcess sim;
    std::unique_ptr<win::Window> panel;
    std::unique_ptr<VLanManager> link;
    std::vector<std::unique_ptr<VTR>> decks;
    long replies = 0;
    // While timing: when each command went out and each reply came in, in microseconds.
    bool timing = false;
    std::vector<std::int64_t> sent;
    std::vector<std::int64_t> received;
};

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Percentile(std::vector<double> values, double at) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(values.size() * at))];
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// A bare round trip through a pseudo-terminal on this machine: a command line out, one byte
// back as soon as it is read, no pacing and no Qt. Every command of the link pays it on top of
// the line time, so it bounds the rate the link can reach against the simulator here.
double PtyRoundTripUs() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return -1;
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        ::close(master);
        return -1;
    }
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    constexpr int kTrips = 1000;
    std::thread echo([master] {
        char buffer[16];
        for (int i = 0; i < kTrips; ++i) {
            pollfd fd{master, POLLIN, 0};
            ::poll(&fd, 1, 1000);
            if (::read(master, buffer, sizeof buffer) <= 0 || ::write(master, "\r", 1) != 1)
                return;
        }
    });
    std::vector<double> trips;
    char buffer[16];
    for (int i = 0; i < kTrips; ++i) {
        const std::int64_t start = NowUs();
        if (::write(slave, "QE\r", 3) != 3)
            break;
        pollfd fd{slave, POLLIN, 0};
        if (::poll(&fd, 1, 1000) <= 0 || ::read(slave, buffer, sizeof buffer) <= 0)
            break;
        trips.push_back(static_cast<double>(NowUs() - start));
    }
    echo.join();
    ::close(slave);
    ::close(master);
    return trips.size() == kTrips ? Median(trips) : -1;
}

int CommandThroughput() {
    // Below 3.05 and without decks nothing is polled: the line carries only our commands.
    Rig rig({"--baud", QString::number(kBaud), "--version", "304", "--decks", ""});
    if (!rig.link || !PumpUntil([&] { return rig.link->IsLinkUp(); }, 5000)) {
        std::fprintf(stderr, "vlan bench: the link did not come up\n");
        return 1;
    }
    PumpUntil([] { return false; }, 300); // let start-up traffic settle
    constexpr int kCommands = 500;
    const char* command = "QE"; // answered by a bare CR
    const long before = rig.replies;
    rig.timing = true;
    const CpuTimes machineBefore = MachineCpu();
    const std::int64_t start = NowUs();
    for (int i = 0; i < kCommands; ++i)
        rig.link->QueueCommand(command, 0);
    if (!PumpUntil([&] { return rig.replies - before >= kCommands; }, 30000)) {
        std::fprintf(stderr, "vlan bench: replies missing\n");
        return 1;
    }
    const double seconds = (NowUs() - start) / 1e6;
    const CpuTimes machineAfter = MachineCpu();
    rig.timing = false;
    const double rate = kCommands / seconds;
    // 10 bits a byte; one command line with its CR out, one CR back.
    const double bytesPerCommand = 2 + 1 + 1;
    const double lineRate = kBaud / 10.0 / bytesPerCommand;
    std::printf("vlan_commands_per_second: %.1f cmd/s\n", rate);
    std::printf("vlan_line_commands_per_second: %.1f cmd/s\n", lineRate);
    const double ratio = rate / lineRate;
    std::printf("vlan_command_rate_ratio: %.3f\n", ratio);

    // Where a command's time goes: from its write to its reply (the line's bytes, the peer's and
    // the pseudo-terminal's latency, the comm thread's hand-over), and from the reply to the
    // next write (the link's own work on its thread).
    std::vector<double> wait, turn;
    const std::size_t n = std::min(rig.sent.size(), rig.received.size());
    for (std::size_t i = 0; i < n; ++i) {
        wait.push_back(static_cast<double>(rig.received[i] - rig.sent[i]));
        if (i + 1 < rig.sent.size())
            turn.push_back(static_cast<double>(rig.sent[i + 1] - rig.received[i]));
    }
    const double lineUs = 1e6 / lineRate;
    const double waitUs = Median(wait);
    const double turnUs = Median(turn);
    std::printf("vlan_line_time_per_command: %.0f us\n", lineUs);
    std::printf("vlan_reply_wait_median: %.0f us\n", waitUs);
    std::printf("vlan_link_turnaround_median: %.0f us\n", turnUs);
    // The rate counts every command: slow ones weigh in however few they are.
    std::printf("vlan_reply_wait_p90: %.0f us\n", Percentile(wait, 0.9));
    std::printf("vlan_link_turnaround_p90: %.0f us\n", Percentile(turn, 0.9));
    const double all = machineAfter.total - machineBefore.total;
    const double stealPercent =
        all > 0 ? 100.0 * (machineAfter.steal - machineBefore.steal) / all : 0;
    std::printf("vlan_machine_steal_percent: %.1f %%\n", stealPercent);
    const double ptyUs = PtyRoundTripUs();
    std::printf("vlan_pty_round_trip_median: %.0f us\n", ptyUs);
    if (ptyUs > 0)
        std::printf("vlan_command_rate_ceiling_here: %.3f\n", lineUs / (lineUs + ptyUs));
    if (ratio < 0.85)
        std::printf("vlan_command_rate_short_because: each command waits %.0f us beyond its %.0f us "
                    "of line time for its reply, of which a bare pseudo-terminal round trip on this "
                    "machine takes %.0f us (the simulator's and the comm thread's wake-ups, the "
                    "terminal layer's deferred delivery in each direction), and the link takes "
                    "%.0f us to send the next; one command in ten waits more than %.0f us, while "
                    "the host ran other work on this machine's CPUs %.1f %% of the time\n",
                    waitUs - lineUs, lineUs, ptyUs, turnUs, Percentile(wait, 0.9), stealPercent);
    return 0;
}

// Voluntary context switches of every thread of this process: each is a sleep ended by a
// wake-up.
long WakeUps() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// CPU of one wake-up of a bare Qt timer in this process, with nothing else running in it: the
// least each of the link's wake-ups can cost on this machine.
double BareTimerWakeUpUs(int periodMs) {
    win::Window window([](const win::Message&) -> win::LRESULT { return 0; });
    window.SetTimer(1, periodMs);
    const double cpuBefore = ProcessCpuMs();
    const long wakesBefore = WakeUps();
    QEventLoop idle;
    QTimer::singleShot(4000, &idle, &QEventLoop::quit);
    idle.exec();
    window.KillTimer(1);
    const long wakes = WakeUps() - wakesBefore;
    return wakes > 0 ? (ProcessCpuMs() - cpuBefore) * 1000.0 / static_cast<double>(wakes) : 0;
}

int IdleCpu() {
    double seconds = 0, cpuMs = 0, frames = 0, polls = 0, wakes = 0;
    {
        Rig rig({"--baud", QString::number(kBaud), "--version", "305", "--decks", "1,2,3"});
        if (!rig.link || !PumpUntil([&] { return rig.decks.size() == 3; }, 10000)) {
            std::fprintf(stderr, "vlan bench: the decks did not appear\n");
            return 1;
        }
        PumpUntil([] { return false; }, 500);
        const double cpuBefore = ProcessCpuMs();
        const long wakesBefore = WakeUps();
        const std::uint64_t start = win::GetTickCount64();
        const long repliesBefore = rig.replies;
        rig.timing = true;
        rig.sent.clear();
        // One plain event loop: nothing but the link runs in this process meanwhile.
        QEventLoop idle;
        QTimer::singleShot(5000, &idle, &QEventLoop::quit);
        idle.exec();
        rig.timing = false;
        seconds = (win::GetTickCount64() - start) / 1000.0;
        cpuMs = ProcessCpuMs() - cpuBefore;
        wakes = static_cast<double>(WakeUps() - wakesBefore) / seconds;
        frames = (rig.replies - repliesBefore) / seconds;
        polls = static_cast<double>(rig.sent.size()) / seconds;
    } // the link, its comm thread and the simulator go before the bare timer is timed
    const double percent = cpuMs / seconds / 10.0;
    std::printf("vlan_idle_cpu_three_decks: %.2f ms/s\n", cpuMs / seconds);
    std::printf("vlan_idle_cpu_three_decks_percent: %.2f %%\n", percent);
    std::printf("vlan_idle_frames_per_second: %.1f frames/s\n", frames);
    std::printf("vlan_idle_polls_per_second: %.1f polls/s\n", polls);
    // Each poll wakes the link's thread twice (its timer sends it, the comm thread hands over
    // the reply) and the comm thread once (the reply arrives).
    std::printf("vlan_idle_wakeups_per_second: %.1f\n", wakes);
    const double perWakeUs = wakes > 0 ? cpuMs * 1000.0 / seconds / wakes : 0;
    const double bareUs = BareTimerWakeUpUs(wakes > 0 ? static_cast<int>(1000 / wakes) : 20);
    const double wakeFloor = wakes * bareUs / 10000.0;
    std::printf("vlan_idle_cpu_per_wakeup: %.0f us\n", perWakeUs);
    std::printf("vlan_idle_cpu_per_bare_timer_wakeup: %.0f us\n", bareUs);
    std::printf("vlan_idle_cpu_wakeup_floor_percent: %.2f %%\n", wakeFloor);
    if (percent >= 0.5) {
        const double ownUs = perWakeUs - bareUs;
        const std::string own = ownUs >= 1 ? "the link's own work adds " +
                                                 std::to_string(std::lround(ownUs)) + " us to each"
                                           : "the link's own work adds nothing measurable";
        std::printf("vlan_idle_cpu_short_because: the %.1f polls a second need %.0f wake-ups of "
                    "the program's threads (the link's thread for each poll's timer and each "
                    "reply's hand-over, the comm thread for each reply), and one wake-up of a "
                    "bare Qt timer costs %.0f us of CPU here, so the wake-ups alone take %.2f %% "
                    "of a core; %s\n",
                    polls, wakes, bareUs, wakeFloor, own.c_str());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (int rc = CommandThroughput(); rc != 0)
        return rc;
    return IdleCpu();
}

// The tape-deck panel with three simulated decks polled: the delay from a deck's time-code change
// to the panel's Current display showing it, refreshed every 250 ms as the main frame does; and the
// whole program's idle CPU with the link open and the decks polled.
//
// A change is made by a one-frame step of the current deck: it counts from the moment the step
// reaches the simulator (which moves the deck at once) until the display's text changes.

#include "src/params/DefaultTimeCodeMode.h"
#include "src/res/Resource.h"
#include "src/tapedeck/PanelTapedeck.h"
#include "src/vlan/VTR.h"
#include "tools/vlansim/VLanSimulator.h"

#include "platform/win/Profile.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Tick.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

bool PumpUntil(const std::function<bool()>& done, int ms, int sliceMs = 1)
{
    const std::uint64_t deadline = win::GetTickCount64() + static_cast<std::uint64_t>(ms);
    while (!done()) {
        if (win::GetTickCount64() > deadline)
            return false;
        QEventLoop loop;
        QTimer::singleShot(sliceMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms, 5);
}

// utime + stime of a process, in clock ticks.
long CpuTicks(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

void LedDelay(vlansim::VLanSimulator& sim)
{
    CPanelTapedeck panel;
    panel.OnInitialUpdate();
    panel.OpenVLan();
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] { panel.UpdateFromTimer(); });
    refresh.start(250);
    // Settled: the second device report is in and every deck reports.
    PumpUntil([&] { return sim.CountCommands("QW3") >= 2; }, 15000, 5);
    PumpUntil(
        [&] {
            for (int n : {1, 2, 3})
                if (!panel.Deck(n) || panel.Deck(n)->GetStatus() != 2)
                    return false;
            return panel.CurrentVtr() != nullptr;
        },
        10000, 5);
    if (!panel.CurrentVtr()) {
        std::printf("tapedeck_led_delay: no deck came up\n");
        return;
    }
    PumpFor(500);
    std::vector<double> delays;
    for (int i = 0; i < 40; ++i) {
        const std::string before = panel.CurrentDisplay().GetText();
        sim.ClearCommands();
        panel.OnCmdMsg(res::ID_VTR_STEP_FORWARD);
        std::int64_t shown = 0;
        PumpUntil(
            [&] {
                if (panel.CurrentDisplay().GetText() == before)
                    return false;
                shown = NowMs();
                return true;
            },
            3000);
        const std::vector<std::string> commands = sim.Commands();
        const std::vector<std::int64_t> times = sim.CommandTimes();
        for (std::size_t k = 0; k < commands.size(); ++k)
            if (commands[k] == "JF" && shown != 0) {
                delays.push_back(static_cast<double>(shown - times[k]));
                break;
            }
        // Past the deck's step repeat, at a varying phase of the 250 ms refresh.
        PumpFor(450 + (i * 37) % 250);
    }
    if (delays.empty()) {
        std::printf("tapedeck_led_delay: no samples\n");
        return;
    }
    std::sort(delays.begin(), delays.end());
    const double frameMs = 1000.0 / GetDefaultFrameRate();
    std::printf("tapedeck_led_delay_samples: %zu count\n", delays.size());
    std::printf("tapedeck_led_delay_median: %.1f ms\n", delays[delays.size() / 2]);
    std::printf("tapedeck_led_delay_worst: %.1f ms\n", delays.back());
    std::printf("tapedeck_led_delay_median_frames: %.2f frames\n",
                delays[delays.size() / 2] / frameMs);
    std::printf("tapedeck_led_delay_worst_frames: %.2f frames\n", delays.back() / frameMs);
}

void ProgramIdleCpu(vlansim::VLanSimulator& sim, const QString& config)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KIVOSTREAM_CONFIG_DIR", config);
    env.insert("KIVOSTREAM_COM1", QString::fromStdString(sim.DevicePath()));
    env.remove("KIVOSTREAM_REGISTRY");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(config);
    program.start(QStringLiteral(KIVOSTREAM_PATH), {});
    if (!program.waitForStarted(10000)) {
        std::printf("tapedeck_program_idle_cpu: program did not start\n");
        return;
    }
    // Up, identified, decks known and polled; then past the start-up's own work (the encoder's
    // set-up, the second version query, the first keyboard polls), so the window holds idling only.
    // The CPU clock counts in 10 ms ticks: 20 s resolve 0.05 % of a core.
    PumpUntil([&] { return sim.CountCommands("QW3") >= 1; }, 30000, 20);
    PumpFor(10000);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const long before = CpuTicks(program.processId());
    const auto start = Clock::now();
    PumpFor(20000);
    const long after = CpuTicks(program.processId());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool polled = sim.CountCommands("QXA") > 0;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (before < 0 || after < 0 || !polled) {
        std::printf("tapedeck_program_idle_cpu: not measured\n");
        return;
    }
    const double cpuSeconds = static_cast<double>(after - before) / ticksPerSecond;
    std::printf("tapedeck_program_idle_cpu: %.2f %%\n", 100.0 * cpuSeconds / seconds);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("KIVOSTREAM_CONFIG_DIR", config.path().toLocal8Bit());
    win::ScriptedBoxes boxes;

    vlansim::SimOptions options;
    options.deckNodes = {1, 2, 3};
    {
        vlansim::VLanSimulator sim(options);
        if (!sim.Start())
            return 1;
        qputenv("KIVOSTREAM_COM2", sim.DevicePath().c_str());
        win::WriteProfileInt("VLAN SECTION", "BAUDRATE", 38400);
        LedDelay(sim);
        sim.Stop();
    }
    {
        vlansim::VLanSimulator sim(options);
        if (!sim.Start())
            return 1;
        win::WriteProfileInt("VLAN SECTION", "COMPORT", 1);
        win::WriteProfileInt("VLAN SECTION", "BAUDRATE", 38400);
        ProgramIdleCpu(sim, config.path());
        sim.Stop();
    }
    return 0;
}

// Start-up to the main window mapped: the program beside a bare Qt main window with a menu bar,
// each started as a process and timed the same way, from the start of the process until the X
// server maps its top-level window (watched on the root window, as a window manager would).
// Five runs each, alternating; the medians count. Without a display the bench starts its own
// Xvfb. The program runs in a scratch folder with its own settings and the software board of
// this build tree, and a simulated V-LAN transmitter on its COM ports: the tape-deck panel
// opens its port before the main window shows, and a port that does not open puts up a box
// first, titled like the main window.
//
// What the program has loaded and done by then is what its start-up pays for: at the map each
// process is stopped, the shared libraries in its /proc/<pid>/maps are counted and the CPU time
// of its threads is read; when the program stays over 1.2x the bare window, the libraries it has
// beyond the bare window's are listed.
//
// The map is not yet what the operator sees: each start is also timed until its window shows
// drawn content (its menu bar's text, read back from the server), less the time it was stopped.

#include "tests/support/SoftwareBoard.h"
#include "tools/vlansim/VLanSimulator.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Starts Xvfb on a free display and sets DISPLAY; its pid, or -1.
pid_t StartXvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                          "1280x1024x24", nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0)
        return -1;
    setenv("DISPLAY", (":" + std::string(number, std::strcspn(number, "\n"))).c_str(), 1);
    return pid;
}

std::string WindowTitle(xcb_connection_t* c, xcb_window_t w)
{
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::string title;
    if (reply) {
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return title;
}

// The shared libraries mapped into a process, by file name.
std::set<std::string> MappedLibraries(pid_t pid)
{
    std::set<std::string> names;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.find(".so") != std::string::npos)
            names.insert(name);
    }
    return names;
}

// CPU time of all the process's threads so far, in seconds.
double CpuSeconds(pid_t pid)
{
    double total = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream stat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (stat >> nanoseconds)
            total += nanoseconds * 1e-9;
    }
    return total;
}

struct Start {
    double seconds = 0;
    double cpuSeconds = 0;           // used by then
    std::set<std::string> libraries; // mapped when the window mapped
    double drawnSeconds = -1;        // until the window showed its content, or -1
};

// Whether the window's top strip (its menu bar) shows more than one colour: drawn. Until the
// program draws, a new window shows the server's plain background there.
bool Drawn(xcb_connection_t* c, xcb_window_t w)
{
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, 160, 20, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply)
        return false;
    const std::uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    bool varied = false;
    for (int i = 4; i + 3 <= length && !varied; i += 4)
        varied = std::memcmp(data, data + i, 3) != 0;
    std::free(reply);
    return varied;
}

// Starts `program` and waits until a top-level window whose title holds `title` is mapped; the
// seconds that took and the libraries loaded by then, or nothing. The process is stopped at the
// map (within the event's delivery, so a library it loads right after may be counted) and ended
// afterwards.
std::optional<Start> TimeStart(xcb_connection_t* c, const char* program, const std::string& title)
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) // maps of earlier runs
        std::free(e);
    const char* argv[] = {program, nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return std::nullopt;
    std::optional<Start> seconds;
    const auto deadline = start + std::chrono::seconds(30);
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!seconds && Clock::now() < deadline) {
        xcb_generic_event_t* e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                break;
            poll(&pfd, 1, 50);
            continue;
        }
        if ((e->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
            const auto at = Clock::now();
            if (WindowTitle(c, map->window).find(title) != std::string::npos) {
                kill(pid, SIGSTOP);
                seconds = Start{std::chrono::duration<double>(at - start).count(),
                                CpuSeconds(pid), MappedLibraries(pid)};
                // Then on to the first drawing, less the time the process stood stopped.
                const auto paused = Clock::now() - at;
                kill(pid, SIGCONT);
                while (Clock::now() < deadline) {
                    if (Drawn(c, map->window)) {
                        seconds->drawnSeconds =
                            std::chrono::duration<double>(Clock::now() - start - paused).count();
                        break;
                    }
                    usleep(500);
                }
            }
        }
        std::free(e);
    }
    kill(pid, SIGTERM);
    kill(pid, SIGCONT);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    pid_t xvfb = -1;
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) {
        xvfb = StartXvfb();
        if (xvfb < 0) {
            std::fprintf(stderr, "no display and no Xvfb\n");
            return 1;
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const fs::path dir = fs::temp_directory_path() / ("kivbench-startup-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all); // Qt takes it as its runtime folder too
    fs::current_path(dir);
    setenv("KIVOSTREAM_CONFIG_DIR", dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
    unsetenv("QT_QPA_PLATFORM");
    UseSoftwareBoard();
    vlansim::VLanSimulator vlan;
    if (!vlan.Start()) {
        std::fprintf(stderr, "no pseudo-terminal for the V-LAN simulator\n");
        return 1;
    }
    for (const char* port : {"KIVOSTREAM_COM1", "KIVOSTREAM_COM2", "KIVOSTREAM_COM3", "KIVOSTREAM_COM4"})
        setenv(port, vlan.DevicePath().c_str(), 1);

    constexpr int kRuns = 5;
    std::vector<double> program, bare;
    std::vector<double> programLibraries, bareLibraries, programCpu, bareCpu;
    std::vector<double> programDrawn, bareDrawn;
    std::set<std::string> programOnly; // of the last run of each
    std::set<std::string> programLast, bareLast;
    for (int i = 0; i < kRuns; ++i) {
        if (const auto s = TimeStart(c, KIV_PROGRAM_PATH, "Kivostream")) {
            program.push_back(s->seconds);
            programLibraries.push_back(static_cast<double>(s->libraries.size()));
            programCpu.push_back(s->cpuSeconds);
            if (s->drawnSeconds >= 0)
                programDrawn.push_back(s->drawnSeconds);
            programLast = s->libraries;
        }
        if (const auto s = TimeStart(c, KIV_BARE_WINDOW_PATH, "Bare Main Window")) {
            bare.push_back(s->seconds);
            bareLibraries.push_back(static_cast<double>(s->libraries.size()));
            bareCpu.push_back(s->cpuSeconds);
            if (s->drawnSeconds >= 0)
                bareDrawn.push_back(s->drawnSeconds);
            bareLast = s->libraries;
        }
    }
    std::set_difference(programLast.begin(), programLast.end(), bareLast.begin(), bareLast.end(),
                        std::inserter(programOnly, programOnly.end()));
    xcb_disconnect(c);
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);

    const double p = Median(program), b = Median(bare);
    std::printf("startup_program_to_mapped: %.1f ms\n", p * 1e3);
    std::printf("startup_bare_window_to_mapped: %.1f ms\n", b * 1e3);
    std::printf("startup_program_vs_bare: %.2f x\n", p > 0 && b > 0 ? p / b : 0.0);
    std::printf("startup_program_spread: %.1f .. %.1f ms\n",
                program.empty() ? 0.0 : *std::min_element(program.begin(), program.end()) * 1e3,
                program.empty() ? 0.0 : *std::max_element(program.begin(), program.end()) * 1e3);
    std::printf("startup_bare_window_spread: %.1f .. %.1f ms\n",
                bare.empty() ? 0.0 : *std::min_element(bare.begin(), bare.end()) * 1e3,
                bare.empty() ? 0.0 : *std::max_element(bare.begin(), bare.end()) * 1e3);
    const double pd = Median(programDrawn), bd = Median(bareDrawn);
    std::printf("startup_program_to_drawn: %.1f ms\n", pd * 1e3);
    std::printf("startup_bare_window_to_drawn: %.1f ms\n", bd * 1e3);
    std::printf("startup_program_drawn_vs_bare: %.2f x\n", pd > 0 && bd > 0 ? pd / bd : 0.0);
    std::printf("startup_runs: %zu program, %zu bare of %d\n", program.size(), bare.size(), kRuns);
    std::printf("startup_program_libraries_at_map: %.0f libraries\n", Median(programLibraries));
    std::printf("startup_bare_window_libraries_at_map: %.0f libraries\n", Median(bareLibraries));
    std::printf("startup_program_cpu_to_map: %.1f ms\n", Median(programCpu) * 1e3);
    std::printf("startup_bare_window_cpu_to_map: %.1f ms\n", Median(bareCpu) * 1e3);
    if (p < 0 || b < 0) {
        std::printf("# a start did not map its window within 30 s\n");
    } else if (p / b > 1.2) {
        std::printf("# over 1.2x: to its window's map the program used %.1f ms of CPU more than the "
                    "bare window, building its window (three panels, their toolbars, displays and "
                    "the clip table) where the bare window has a menu bar\n",
                    (Median(programCpu) - Median(bareCpu)) * 1e3);
        if (!programOnly.empty()) {
            std::printf("# and had %zu libraries more loaded:", programOnly.size());
            for (const std::string& name : programOnly)
                std::printf(" %s", name.c_str());
            std::printf("\n");
        }
    }
    return 0;
}

// vlansim: a V-LAN transmitter with tape decks on a pseudo-terminal, to try the tape-deck road
// without hardware. It prints the device path; point the program at it, e.g.
//   KIVOSTREAM_COM1=<path> kivostream
#include "tools/vlansim/VLanSimulator.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The handler does no more than set this flag, so the shutdown work runs in main, outside signal
// context.
volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

// Keeps list order and duplicates. atoi stops at the comma and yields 0 for non-numbers, so
// "1,40,x,3" gives {1, 3}.
std::vector<int> ParseNodes(const char* text) {
    std::vector<int> nodes;
    for (const char* p = text; *p;) {
        const int n = std::atoi(p);
        if (n >= 1 && n <= 31)
            nodes.push_back(n);
        const char* comma = std::strchr(p, ',');
        if (!comma)
            break;
        p = comma + 1;
    }
    return nodes;
}

int Usage() {
    std::fprintf(stderr, "usage: vlansim [--version 305] [--decks 1,2] [--baud 38400] "
                         "[--fps 30|25] [--drop-frame]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    vlansim::SimOptions options;
    options.deckNodes = {1, 2};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A value flag given last fails this test and falls through to Usage, so argv[++i] stays
        // in range.
        const bool hasValue = i + 1 < argc;
        if (arg == "--version" && hasValue) options.version = std::atoi(argv[++i]);
        else if (arg == "--decks" && hasValue) options.deckNodes = ParseNodes(argv[++i]);
        else if (arg == "--baud" && hasValue) options.baud = std::atoi(argv[++i]);
        else if (arg == "--fps" && hasValue) options.fps = std::atoi(argv[++i]) == 25 ? 25 : 30;
        else if (arg == "--drop-frame") options.dropFrame = true;
        else return Usage();
    }
    // One hour of frames: 108000 at 30, 90000 at 25. Computed after the loop so --fps counts
    // wherever it stands.
    options.startFrame = options.fps * 3600;
    vlansim::VLanSimulator simulator(options);
    if (!simulator.Start()) {
        std::perror("vlansim: no pseudo-terminal");
        return 1;
    }
    std::printf("%s\n", simulator.DevicePath().c_str());
    // Piped stdout is block-buffered; without the flush a reader would not see the path while the
    // loop below sleeps.
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // pause returns once a handler has run, and the flag then ends the loop.
    while (!g_stop)
        ::pause();
    simulator.Stop();
    return 0;
}

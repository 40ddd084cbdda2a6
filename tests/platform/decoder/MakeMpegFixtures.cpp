// Writes every test MPEG file before the tests that play them run, so that no test process has
// to start ffmpeg itself from among its threads (ThreadSanitizer cannot follow Qt's process
// start and then reports races that are not there).
#include "tests/platform/decoder/MpegFixtures.h"

#include <cstdio>
#include <exception>

int main()
{
    using fixtures::Mpeg;
    try {
        for (Mpeg kind : {Mpeg::System, Mpeg::Program, Mpeg::VideoCd, Mpeg::Transport, Mpeg::Video,
                          Mpeg::Audio, Mpeg::VideoOnlySystem})
            std::printf("%s\n", fixtures::Path(kind).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

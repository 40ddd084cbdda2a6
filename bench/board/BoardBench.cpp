// Unpaced encoding speed of the software board through the driver layer, beside the ffmpeg
// command line encoding the same generated source with the same settings in the same run.
// The machine may be shared: each side runs three times, alternating, and its best run counts;
// the CPU seconds per frame (all threads) are printed beside, as they hardly move with the load.

#include "platform/win/Window.h"
#include "src/encoder/EncoderDriver.h"
#include "platform/driver/EncoderParamIds.h"
#include "tests/support/SoftwareBoard.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// Encodes each profile with the board and with the ffmpeg command, and keeps the fastest result of
// each side for the printed comparison. Both sides return a Run, in which a negative rate marks
// failure, so one good round is enough to replace failed ones. The board works inside this process
// and ffmpeg in a child, which is why their CPU time is read from different counters. The unpaced
// setting is made in main before the first driver is opened.
struct Profile {
    const char* name;
    bool mpeg2;
    int width, height;
    int videoBitrate, vbv;
    int frames;
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// RUSAGE_SELF covers all threads of this process. RUSAGE_CHILDREN counts only children that have
// ended and been waited for, which std::system sees to before it returns.
double Cpu(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

// The defaults describe a failed run, so returning {} is enough to report one.
struct Run {
    double fps = -1;        // negative: failed
    double cpuPerFrame = 0; // seconds
};

// Frames per second of the board, or a negative value when it failed.
Run RunBoard(const Profile& p, win::HWND window)
{
    CEncoderDriver driver;
    if (!driver.Open(CEncoderDriver::DriverFileName()) || driver.OpenInstance(window) < 0)
        return {};
    // These settings have their counterparts in the ffmpeg command and must change together with
    // it: a reference distance of 3 means two B-frames between references, hence -bf 2 there, and
    // the GOP of 15 is -g 15.
    const std::pair<std::uint16_t, std::int32_t> params[] = {
        {ENC_PARAM_MULTIPLEXER_TYPE, ENC_MUX_SYSTEM},
        {ENC_PARAM_MPEG_TYPE, p.mpeg2 ? 1 : 0},
        {ENC_PARAM_VIDEO_FORMAT, ENC_FORMAT_NTSC},
        {ENC_PARAM_MPEG2_HORIZONTAL_RESOLUTION, p.width},
        {ENC_PARAM_BITRATE_MODE, 1},
        {ENC_PARAM_VIDEO_BITRATE, p.videoBitrate},
        {ENC_PARAM_VBV_SIZE, p.vbv},
        {ENC_PARAM_VBV_INITIAL, p.vbv},
        {ENC_PARAM_GOP_SIZE, 15},
        {ENC_PARAM_REFERENCE_DISTANCE, 3},
        {ENC_PARAM_AUDIO_SAMPLE_RATE, 44100},
        {ENC_PARAM_AUDIO_BITRATE, 192000},
    };
    for (const auto& [id, v] : params)
        driver.SetParam(id, v);
    EncoderStartBlock block;
    // Mark Out after p.frames frames at 30 frames per time-code second.
    const int seconds = p.frames / 30;
    // Packs minutes, seconds and frames into separate bytes: 900 frames are 30 s, giving 30 << 8 =
    // 7680, and 1800 frames are one minute, giving 1 << 16 = 65536.
    block.markOut = static_cast<std::uint32_t>((seconds / 60) << 16 | (seconds % 60) << 8 |
                                               (p.frames % 30));
    // Both clocks start after the driver is open and its parameters are set, so only the encoding
    // is measured.
    const auto start = Clock::now();
    const double cpu = Cpu(RUSAGE_SELF);
    if (driver.Control(ENC_CTL_RECORD, &block) < 0)
        return {};
    std::uint16_t state = ENC_DRIVER_RECORDING;
    do {
        // The data is dropped, and the thread sleeps only when nothing was waiting, so a full
        // queue is drained without pauses.
        if (driver.FetchBuffers([](const CEncoderDriver::Buffer&) { return true; }) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        driver.QueryState(&state);
    } while (state != ENC_DRIVER_STOPPED);
    // Takes what may have arrived between the last fetch and the state query that ended the loop.
    driver.FetchBuffers([](const CEncoderDriver::Buffer&) { return true; });
    return {p.frames / Seconds(start), (Cpu(RUSAGE_SELF) - cpu) / p.frames};
}

Run RunFfmpeg(const Profile& p)
{
    const std::string size = std::to_string(p.width) + "x" + std::to_string(p.height);
    const std::string rate = std::to_string(p.videoBitrate);
    // Equal minimum and maximum rates ask for a constant bitrate, the huge scene-change threshold
    // keeps extra I-frames out of the GOP pattern, and /dev/null keeps the disk out of the timing.
    const std::string cmd =
        "ffmpeg -v error -nostdin -y -f lavfi -i \"testsrc2=size=" + size +
        ":rate=30000/1001,format=yuv420p,eq=brightness=0:contrast=1:saturation=1,hue=h=0,"
        "drawtext=font=Mono:fontsize=" + std::string(p.height >= 400 ? "40" : "20") +
        ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=4:x=(w-tw)/2:y=h-th-8:"
        "rate=30000/1001:timecode='00\\:00\\:00\\:00',format=yuv420p\" -f lavfi -i "
        "\"sine=frequency=1000:beep_factor=4:sample_rate=44100\" -frames:v " +
        std::to_string(p.frames) + " -c:v " + (p.mpeg2 ? "mpeg2video" : "mpeg1video") +
        " -threads 1 -filter_threads 1 -b:v " + rate + " -minrate " + rate + " -maxrate " + rate +
        " -bufsize " + std::to_string(p.vbv) + " -g 15 -bf 2 -sc_threshold 1000000000" +
        " -c:a libtwolame -b:a 192000 -ac 2 -shortest -f " + (p.mpeg2 ? "vob" : "mpeg") +
        " /dev/null";
    const auto start = Clock::now();
    // The children's counter adds up over the whole program, so the difference is needed to single
    // out this run.
    const double cpu = Cpu(RUSAGE_CHILDREN);
    if (std::system(cmd.c_str()) != 0)
        return {};
    return {p.frames / Seconds(start), (Cpu(RUSAGE_CHILDREN) - cpu) / p.frames};
}

// Chooses by speed alone, so the CPU figure printed is that of the fastest run, not the lowest one
// seen. A failed run at -1 cannot replace a good one, and a tie keeps the earlier run.
Run Best(const Run& a, const Run& b)
{
    return b.fps > a.fps ? b : a;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseSoftwareBoard();
    setenv("KIVBOARD_UNPACED", "1", 1);
    win::Window window; // the board's notifications land here unread
    const Profile profiles[] = {
        {"ntsc_mpeg2_d1_8m", true, 720, 480, 8000000, 1835008, 900},
        {"ntsc_mpeg1_sif_1150k", false, 352, 240, 1150000, 327680, 1800},
    };
    constexpr int kRounds = 3;
    for (const auto& p : profiles) {
        Run board, ffmpeg;
        for (int i = 0; i < kRounds; ++i) {
            board = Best(board, RunBoard(p, window.Handle()));
            ffmpeg = Best(ffmpeg, RunFfmpeg(p));
        }
        // A side that failed in all rounds makes the ratio 0, which also brings up the note below.
        // With 180 fps against 200 the ratio is 0.90, and the note appears as well.
        const double ratio = board.fps > 0 && ffmpeg.fps > 0 ? board.fps / ffmpeg.fps : 0.0;
        std::printf("board_%s: %.1f fps\n", p.name, board.fps);
        std::printf("ffmpeg_%s: %.1f fps\n", p.name, ffmpeg.fps);
        std::printf("board_vs_ffmpeg_%s: %.2f ratio\n", p.name, ratio);
        std::printf("board_cpu_per_frame_%s: %.2f ms\n", p.name, board.cpuPerFrame * 1e3);
        std::printf("ffmpeg_cpu_per_frame_%s: %.2f ms\n", p.name, ffmpeg.cpuPerFrame * 1e3);
        // The NTSC rate is 30000/1001, about 29.97 fps, so 299.7 fps prints as 10.0.
        std::printf("board_realtime_factor_%s: %.1f x\n", p.name, board.fps / (30000.0 / 1001.0));
        // Failure is checked first, because the CPU figures of a failed side are only the default
        // 0.
        if (ratio < 0.95)
            std::printf("# %s short of 0.95: %s\n", p.name,
                        board.fps < 0 || ffmpeg.fps < 0
                            ? "a run failed"
                            : board.cpuPerFrame > ffmpeg.cpuPerFrame
                                  ? "the board spends more CPU per frame than ffmpeg"
                                  : "same or less CPU per frame: the machine was busy, run again");
    }
    return 0;
}

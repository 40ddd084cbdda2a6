// The encoder window's data-ready loop with the software board at its highest multiplex rate.
//
// Throughput: the board encodes a 60-second clip unpaced while the encoder thread is held, so the
// whole clip waits in the board's queue; then the thread is let go and the time until the
// encoder reports ready (every buffer fetched, written, released, the files closed) is measured.
// The same bytes, in the board's buffer size, are then written with plain write() calls in the
// same run. Each is done three times, interleaved, and the best counts: a pass lasts under a tenth
// of a second, so one preemption of the writing thread shows in it; the spread tells how busy the
// machine was.
// Neither syncs to disk. The board's delivery log (a checksum and a flush per buffer) is
// off while the loop is timed: it is test instrumentation, not part of the loop.
//
// CPU: a 10-second clip at real-time pace; the encoder thread's CPU time (the host side: the loop,
// the files, the reports) and the whole process's (the board's encoding included) per second of
// stream.

#include "platform/win/NamedEvent.h"
#include "platform/win/Tick.h"
#include "src/encoder/Encoder.h"
#include "tests/platform/win/LoopThread.h"
#include "tests/support/SoftwareBoard.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double ThreadCpu()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double ProcessCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

constexpr std::int32_t kVideoBitrate = 15000000;
constexpr std::int32_t kVbvSize = 1835008; // the MPEG-2 main-level VBV buffer, in bits

void Configure(CEncoder& e)
{
    // MPEG-2 program stream at the board's top video rate.
    e.SetMultiplexerType(0);
    e.SetMpegType(1);
    e.SetMpeg2HorizontalResolution(720);
    e.SetVideoBitrate(kVideoBitrate);
    e.SetVbvSize(kVbvSize);
    e.SetVbvInitial(kVbvSize);
    e.SetAudioSampleRate(48000);
    e.SetAudioBitrate(384000);
    e.SetOutputDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
}

EncoderStartBlock Clip(int seconds)
{
    EncoderStartBlock b;
    b.markOut = static_cast<std::uint32_t>(seconds / 60) << 16 | static_cast<std::uint32_t>(seconds % 60) << 8;
    return b;
}

bool WaitReady(const win::HANDLE& ready, win::DWORD ms)
{
    return win::WaitForSingleObject(ready, ms) == win::WAIT_OBJECT_0;
}

// Waits until the board has delivered its whole clip and stopped, asking through the encoder's
// own status handler. False when it does not within the bound.
bool WaitUntilBoardStopped(CEncoder& encoder, int boundMs)
{
    for (int waited = 0; waited < boundMs; waited += 100) {
        encoder.OnDriverStatusChanged();
        if (encoder.IsStopped())
            return true;
        win::Sleep(100);
    }
    return false;
}

// Writes the file's bytes in board-sized calls, from one array or (`chunked`) from separately
// allocated buffers of the board's size, as the board hands them.
double PlainWrite(const std::string& from, const std::string& to, bool chunked = false)
{
    constexpr std::size_t kBoardBuffer = 64 * 1024;
    std::ifstream in(from, std::ios::binary);
    std::vector<char> data{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::vector<char>> chunks;
    if (chunked)
        for (std::size_t at = 0; at < data.size(); at += kBoardBuffer)
            chunks.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                                data.begin() + static_cast<std::ptrdiff_t>(
                                                   std::min(at + kBoardBuffer, data.size())));
    const auto start = Clock::now();
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    for (std::size_t at = 0, i = 0; at < data.size(); at += kBoardBuffer, ++i) {
        const std::size_t n = std::min(kBoardBuffer, data.size() - at);
        const char* p = chunked ? chunks[i].data() : data.data() + at;
        if (::write(fd, p, n) != static_cast<ssize_t>(n))
            return -1;
    }
    ::close(fd);
    return static_cast<double>(data.size()) / Seconds(start);
}

constexpr int kPasses = 3;

// One pass of the loop: the board encodes the clip into its queue with the host thread held, then
// the host writes it all to `base`.mpg. Bytes per second from the release until ready, or -1.
double LoopPass(const std::string& base, const win::HANDLE& ready)
{
    CEncoder encoder;
    LoopThread host([](const win::Message&) -> win::LRESULT { return 0; });
    host.RunOn([&] { encoder.Create(); });
    Configure(encoder);
    encoder.OpenOutput(base);
    win::ResetEvent(ready);
    std::atomic<bool> hold{true};
    // The loop is timed from when the held thread runs again, as the plain writes are timed from
    // their first call: how soon a sleeping thread notices it may go is not the loop's cost.
    std::atomic<Clock::rep> released{0};
    host.PostRun([&] {
        while (hold.load())
            win::Sleep(1);
        released.store(Clock::now().time_since_epoch().count());
    });
    const EncoderStartBlock clip = Clip(60);
    if (encoder.Record(&clip) != 0) {
        std::fprintf(stderr, "record refused\n");
        hold.store(false);
        return -1;
    }
    if (!WaitUntilBoardStopped(encoder, 120000)) {
        std::fprintf(stderr, "the board did not finish its clip\n");
        hold.store(false);
        return -1;
    }
    hold.store(false);
    if (!WaitReady(ready, 120000)) {
        std::fprintf(stderr, "the encoder did not finish\n");
        return -1;
    }
    const double seconds = Seconds(Clock::time_point(Clock::duration(released.load())));
    host.RunOn([&] { encoder.DestroyWindow(); });
    return static_cast<double>(fs::file_size(base + ".mpg")) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseSoftwareBoard();
    const fs::path dir = fs::temp_directory_path() / ("kivbench-dataready-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    unsetenv("KIVBOARD_LOG");
    const win::HANDLE ready = win::CreateEvent(true, false, CEncoder::kReadyEventName);

    // Throughput: the loop and plain write() three times each; the best of each counts.
    {
        setenv("KIVBOARD_UNPACED", "1", 1);
        // The whole clip waits in the board before the loop runs: memory for it and its reserve.
        setenv("KIVBOARD_MEMORY", std::to_string(512u << 20).c_str(), 1);
        // Interleaved, so both see the machine as it is at the time.
        double loopRate = 0, slowestLoop = 0, bytes = 0, plainRate = 0, slowest = 0;
        for (int i = 0; i < kPasses; ++i) {
            const fs::path out = dir / ("loop" + std::to_string(i));
            const double rate = LoopPass(out.string(), ready);
            if (rate <= 0)
                return 1;
            bytes = static_cast<double>(fs::file_size(out.string() + ".mpg"));
            loopRate = std::max(loopRate, rate);
            slowestLoop = i == 0 ? rate : std::min(slowestLoop, rate);
            const double plain = PlainWrite(out.string() + ".mpg",
                                            (dir / ("plain" + std::to_string(i) + ".mpg")).string());
            plainRate = std::max(plainRate, plain);
            slowest = i == 0 ? plain : std::min(slowest, plain);
        }
        const double chunkedRate = PlainWrite((dir / "loop0.mpg").string(),
                                              (dir / "chunked.mpg").string(), true);
        const double ratio = loopRate / plainRate;
        std::printf("dataready_stream_bytes: %.0f bytes\n", bytes);
        std::printf("dataready_loop_rate: %.1f MB/s\n", loopRate / 1e6);
        std::printf("dataready_loop_slowest_rate: %.1f MB/s\n", slowestLoop / 1e6);
        std::printf("dataready_plain_write_rate: %.1f MB/s\n", plainRate / 1e6);
        std::printf("dataready_plain_write_slowest_rate: %.1f MB/s\n", slowest / 1e6);
        std::printf("dataready_plain_write_from_64k_buffers_rate: %.1f MB/s\n", chunkedRate / 1e6);
        std::printf("dataready_loop_to_plain_ratio: %.2f\n", ratio);
        if (ratio < 0.95)
            std::printf("# short of 0.95: %s\n",
                        slowest < 0.9 * plainRate || slowestLoop < 0.9 * loopRate
                            ? "the passes varied by more than 10% in this run: each lasts under a "
                              "tenth of a second, so the disk or the machine being busy shows; run "
                              "again"
                            : "the loop's write() calls from the board's buffers run slower than "
                              "plain ones (fetch and release between them were measured at a few "
                              "per cent of the loop; buffers of the board's size are not the cause, "
                              "see the 64 KiB figure)");
    }

    // CPU at real-time pace.
    {
        unsetenv("KIVBOARD_UNPACED");
        unsetenv("KIVBOARD_MEMORY");
        CEncoder encoder;
        LoopThread host([](const win::Message&) -> win::LRESULT { return 0; });
        host.RunOn([&] { encoder.Create(); });
        Configure(encoder);
        encoder.OpenOutput((dir / "paced").string());
        win::ResetEvent(ready);
        double threadBefore = 0, threadAfter = 0;
        host.RunOn([&] { threadBefore = ThreadCpu(); });
        const double processBefore = ProcessCpu();
        constexpr int kSeconds = 10;
        const EncoderStartBlock clip = Clip(kSeconds);
        if (encoder.Record(&clip) != 0 || !WaitReady(ready, (kSeconds + 30) * 1000)) {
            std::fprintf(stderr, "the paced clip did not finish\n");
            return 1;
        }
        host.RunOn([&] { threadAfter = ThreadCpu(); });
        const double processCpu = ProcessCpu() - processBefore;
        host.RunOn([&] { encoder.DestroyWindow(); });
        std::printf("dataready_host_cpu: %.4f s/s\n", (threadAfter - threadBefore) / kSeconds);
        std::printf("dataready_process_cpu: %.3f s/s\n", processCpu / kSeconds);
    }
    fs::remove_all(dir);
    return 0;
}

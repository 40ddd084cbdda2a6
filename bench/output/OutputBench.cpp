// Write throughput of CMpegOutput for a stream of board-sized buffers, beside a plain write()
// loop of the same bytes to the same disk in the same run. Each run ends with fsync, so both
// measure the disk, not only the page cache.

#include "src/encoder/MpegOutput.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kBuffer = 64 * 1024;
// 512 MiB is an exact multiple of the buffer, 8,192 writes, so both loops write exactly this many
// bytes.
constexpr std::size_t kTotal = std::size_t{512} << 20;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Gives the rate in units of 2^20 bytes per second, or -1 on failure. Opening, fsync and closing
// are inside the timed span: 512 MiB in half a second gives 1024.
double PlainWrite(const std::string& path, const std::vector<std::uint8_t>& buf)
{
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    for (std::size_t done = 0; done < kTotal; done += kBuffer)
        if (::write(fd, buf.data(), kBuffer) != static_cast<ssize_t>(kBuffer))
            return -1;
    ::fsync(fd);
    ::close(fd);
    return kTotal / Seconds(start) / (1 << 20);
}

double OutputWrite(const std::string& base, const std::vector<std::uint8_t>& buf)
{
    const auto start = Clock::now();
    CMpegOutput out;
    out.SetDefaultDisposition(CMpegOutput::DISPOSITION_CREATE_ALWAYS);
    if (out.Open(base, nullptr) != 0)
        return -1;
    // Write reports success as 0, unlike ::write above, which returns the number of bytes.
    for (std::size_t done = 0; done < kTotal; done += kBuffer)
        if (out.Write(buf.data(), kBuffer, 0) != 0)
            return -1;
    // fsync works on the file, not on the descriptor that wrote it, so a second descriptor also
    // flushes what the output has handed to the kernel.
    const int fd = ::open(out.GetFileName(0).c_str(), O_WRONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
    out.Close();
    return kTotal / Seconds(start) / (1 << 20);
}

} // namespace

int main()
{
    // The files go to the folder the bench is started from, which therefore decides the disk that
    // is measured.
    const auto dir = std::filesystem::current_path();
    const std::string plain = (dir / "bench-output-plain.bin").string();
    const std::string base = (dir / "bench-output-stream").string();
    std::vector<std::uint8_t> buf(kBuffer);
    for (std::size_t i = 0; i < kBuffer; ++i)
        buf[i] = static_cast<std::uint8_t>(i * 7 + 3);
    double bestPlain = 0, bestOutput = 0;
    for (int round = 0; round < 3; ++round) {
        // The best of three rounds counts. A failed run returns -1, which cannot beat the initial
        // 0.
        bestPlain = std::max(bestPlain, PlainWrite(plain, buf));
        bestOutput = std::max(bestOutput, OutputWrite(base, buf));
        // Removing both files lets each round create them afresh. The output is given a base name
        // without an extension, hence the .mpg here.
        std::filesystem::remove(plain);
        std::filesystem::remove(base + ".mpg");
    }
    std::printf("output_write_64k: %.0f MB/s\n", bestOutput);
    std::printf("plain_write_64k: %.0f MB/s\n", bestPlain);
    // Above 1 means the output class was faster than the plain loop; 0.00 stands for no successful
    // plain run.
    std::printf("output_vs_plain: %.2f ratio\n", bestPlain > 0 ? bestOutput / bestPlain : 0.0);
    return 0;
}

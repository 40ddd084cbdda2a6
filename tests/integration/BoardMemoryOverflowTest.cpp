// The encoder window with the software board when the encoder thread stops fetching: the board's
// memory fills up, the board ends the stream in its reserve and reports a driver error, and the
// encoder ends the recording as for any driver error: the operator is told, the file is closed
// and holds the whole stream, every byte delivered. The next recording runs as usual.

#include "tests/encoder/EncoderHarness.h"
#include "tests/support/SoftwareBoard.h"
#include "tests/platform/board/StreamCheck.h"

#include "platform/win/Window.h"
#include "src/encoder/EncoderDriver.h"
#include "src/encoder/EncoderMessages.h"
#include "platform/driver/EncoderParamIds.h"
#include "src/encoder/EncodingFlags.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

using DriverProcFn = std::intptr_t (*)(std::uintptr_t, void*, std::uint32_t, std::intptr_t,
                                       std::intptr_t);

// Small enough to fill soon, large enough that a host which does fetch keeps up with the
// unpaced board, also under a sanitizer.
constexpr std::size_t kBoardMemory = 8 * 1024 * 1024;

// The driver state of the one board instance open in this process, asked through the board's
// own entry (the library the encoder loaded), or -1.
int BoardState()
{
    void* module = dlopen(CEncoderDriver::DriverFileName().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return -1;
    auto proc = reinterpret_cast<DriverProcFn>(dlsym(module, "DriverProc"));
    int result = -1;
    for (std::intptr_t id = 1; proc && id < 0x8000 && result < 0; ++id) {
        std::uint16_t state = 0xFFFF;
        if (proc(0, nullptr, ENC_DRV_QUERY, (std::intptr_t{ENC_QUERY_STATE} << 16) | id,
                 reinterpret_cast<std::intptr_t>(&state)) >= 0)
            result = state;
    }
    dlclose(module);
    return result;
}

// True when some descriptor of this process still refers to the file.
bool HeldOpen(const fs::path& file)
{
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == target)
            return true;
    }
    return false;
}

class BoardMemoryOverflowTest : public EncoderFixture {
protected:
    void SetUp() override
    {
        EncoderFixture::SetUp();
        UseSoftwareBoard();
        log = Path("delivered.log");
        setenv("KIVBOARD_UNPACED", "1", 1);
        setenv("KIVBOARD_LOG", log.c_str(), 1);
        setenv("KIVBOARD_MEMORY", std::to_string(kBoardMemory).c_str(), 1);
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
    }
    void TearDown() override
    {
        EncoderFixture::TearDown();
        unsetenv("KIVBOARD_MEMORY");
    }
    int LastTimecode() const
    {
        const auto tc = reports.Of(WM_ENCODER_TIMECODE, reports.Main());
        return tc.empty() ? 0 : static_cast<int>(tc.back().wParam);
    }
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> out;
        for (auto t : reports.StateTexts()) {
            t.erase(t.find_last_not_of(' ') + 1);
            out.push_back(t);
        }
        return out;
    }
    int Beeps() const
    {
        int n = 0;
        for (const auto& b : boxes.Boxes())
            n += b.kind == win::BoxRequest::Kind::Beep;
        return n;
    }

    std::string log;
};

TEST_F(BoardMemoryOverflowTest, AnEncoderThatStopsFetchingEndsTheRecordingWithAValidFile)
{
    Open();
    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_OBJECT).empty(); }));
    ASSERT_TRUE(reports.WaitForState("STOPPED"));
    ASSERT_EQ(encoder.OpenOutput(Path("Full")), 0);
    const fs::path file = Path("Full.mpg");
    SetEncodingActive();
    win::HRESULT r = 1;
    host->Run([&] { r = encoder.Record(); });
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return LastTimecode() >= 10; }, 60000));

    // The encoder thread is held up (as by a stalled disk) until the board has given up; the
    // board's memory, not the process, takes the strain.
    bool boardStopped = false;
    std::thread stall([&] {
        host->Run([&] {
            QElapsedTimer timer;
            timer.start();
            while (!(boardStopped = BoardState() == ENC_DRIVER_STOPPED) && timer.elapsed() < 60000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
    });
    stall.join();
    ASSERT_TRUE(boardStopped);

    ASSERT_TRUE(reports.WaitFor([&] { return !reports.Of(WM_ENCODER_ABORTED).empty(); }));
    EXPECT_TRUE(win::IsEventSet(errorEvent));
    EXPECT_FALSE(IsEncodingActive());
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    const auto shown = Shown();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "ABORTING"), shown.end());
    EXPECT_GE(Beeps(), 1);

    EXPECT_FALSE(HeldOpen(file));
    const QJsonObject probe = Probe(file.string());
    EXPECT_EQ(probe["streams"].toArray().size(), 2);
    EXPECT_GT(probe["format"].toObject()["duration"].toString().toDouble(), 0.2);
    EXPECT_EQ(DecodeErrors(file.string()), "");
    EXPECT_EQ(CompareWithLog(log, {file.string()}), "");

    // The next recording, fetched as usual, is whole.
    win::ResetEvent(errorEvent);
    SetEncodingActive();
    ASSERT_EQ(encoder.OpenOutput(Path("Next")), 0);
    const int before = LastTimecode();
    host->Run([&] { r = encoder.Record(); });
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return !win::IsEventSet(readyEvent); }));
    ASSERT_TRUE(reports.WaitFor([&] { return LastTimecode() >= before + 60; }, 60000));
    host->Run([&] { r = encoder.Stop(); });
    ASSERT_EQ(r, 0);
    ASSERT_TRUE(reports.WaitFor([&] { return win::IsEventSet(readyEvent); }));
    EXPECT_TRUE(reports.WaitForState("STOPPED"));
    EXPECT_FALSE(win::IsEventSet(errorEvent));
    const fs::path next = Path("Next.mpg");
    EXPECT_FALSE(HeldOpen(next));
    EXPECT_GT(Probe(next.string())["format"].toObject()["duration"].toString().toDouble(), 1.5);
    // The log runs on from the first file.
    std::ifstream a(file, std::ios::binary), b(next, std::ios::binary);
    const fs::path both = Path("Both.mpg");
    std::ofstream(both, std::ios::binary) << a.rdbuf() << b.rdbuf();
    EXPECT_EQ(CompareWithLog(log, {both.string()}), "");
}

} // namespace

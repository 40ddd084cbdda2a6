/*
 * Carries the encoder tests across threads. The encoder window lives on the host's thread, its
 * reports go to windows on the log's thread, and the test thread polls that log until a condition
 * holds or time runs out. What the threads share, the messages and the preview's records, is
 * guarded by a mutex and handed out as copies. The fixture sets up folder, events and preview
 * first; Open then registers the report windows and creates the encoder.
 */
#include "EncoderHarness.h"
#include "tests/support/SoftwareBoard.h"

#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncodingFlags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;

ReportLog::ReportLog()
{
    m_thread = std::make_unique<LoopThread>([this](const win::Message& m) { return Record(m); });
    m_main = m_thread->Hwnd();
    // The second window is made on the log's own thread, so both windows record there. RunOn
    // waits, so the handle is set when the constructor returns.
    m_thread->RunOn([this] {
        m_elapsedWindow = std::make_unique<win::Window>([this](const win::Message& m) { return Record(m); });
        m_elapsed = m_elapsedWindow->Handle();
    });
}

ReportLog::~ReportLog()
{
    // The window has to go on the thread that made it, and so before that thread is ended.
    m_thread->RunOn([this] { m_elapsedWindow.reset(); });
    m_thread.reset();
}

win::LRESULT ReportLog::Record(const win::Message& msg)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(msg);
    return 0;
}

std::vector<win::Message> ReportLog::Messages() const
{
    // Returns a copy, so callers can walk the list while new messages keep arriving.
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// A window handle of 0 matches messages to either window.
std::vector<win::Message> ReportLog::Of(win::UINT message, win::HWND to) const
{
    std::vector<win::Message> out;
    for (const auto& m : Messages())
        if (m.message == message && (to == 0 || m.hwnd == to))
            out.push_back(m);
    return out;
}

std::vector<std::string> ReportLog::StateTexts() const
{
    std::vector<std::string> out;
    // any_cast throws if a state text message carries anything but a std::string.
    for (const auto& m : Of(WM_ENCODER_STATE_TEXT))
        out.push_back(std::any_cast<std::string>(m.payload));
    return out;
}

std::string ReportLog::LastStateText() const
{
    const auto texts = StateTexts();
    return texts.empty() ? std::string() : texts.back();
}

// The condition is tested before the clock, so one that already holds passes at once, whatever the
// bound.
bool ReportLog::WaitFor(const std::function<bool()>& done, int boundMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        // The main thread may host windows of its own (the board tests' log of the board).
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

bool ReportLog::WaitForState(const std::string& text, int boundMs) const
{
    // State texts arrive padded to 16 characters, so "STOPPED" needs nine blanks to match. Only
    // the newest text is compared: a state quickly followed by another can be missed here, and the
    // full list is the place to look for it.
    std::string padded = text;
    padded.resize(16, ' ');
    return WaitFor([&] { return LastStateText() == padded; }, boundMs);
}

void ReportLog::Clear()
{
    std::lock_guard lock(m_mutex);
    m_messages.clear();
}

void RecordingPreview::StartLivePreview(CEncoder*)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back("start");
}

void RecordingPreview::PlayBuffer(const void* data, int length, int)
{
    std::lock_guard lock(m_mutex);
    m_events.push_back("buffer " + std::to_string(length));
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + length);
}

void RecordingPreview::Stop()
{
    std::lock_guard lock(m_mutex);
    m_events.push_back("stop");
}

std::vector<std::string> RecordingPreview::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<std::uint8_t> RecordingPreview::Bytes() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

// The thread's own window ignores its messages; the thread is there to run what Run hands it.
EncoderHost::EncoderHost(CEncoder& encoder)
    : m_encoder(encoder), m_thread([](const win::Message&) -> win::LRESULT { return 0; })
{
}

EncoderHost::~EncoderHost()
{
    Destroy();
}

bool EncoderHost::Create()
{
    bool ok = false;
    Run([&] { ok = m_encoder.Create(); });
    m_created = ok;
    return ok;
}

// Can be called again without harm, as the flag is cleared after the first time. A window that was
// never created is left alone.
void EncoderHost::Destroy()
{
    if (m_created)
        Run([this] { m_encoder.DestroyWindow(); });
    m_created = false;
}

void EncoderHost::Run(std::function<void()> fn)
{
    m_thread.RunOn(std::move(fn));
}

void EncoderFixture::SetUp()
{
    // Parameterised tests have names such as "Records/System", and the slash would make a nested
    // folder, so it becomes an underscore.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    dir = fs::temp_directory_path() / ("kivenc-" + std::to_string(::getpid()) + "-" + name);
    // An earlier process with the same id may have left a folder behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
    errorEvent = win::CreateEvent(true, false, CEncoder::kErrorEventName);
    readyEvent = win::CreateEvent(true, false, CEncoder::kReadyEventName);
    // Creating a named event that already exists gives the existing one in its present state, so
    // both are reset explicitly.
    win::ResetEvent(errorEvent);
    win::ResetEvent(readyEvent);
    ClearEclBatchActive();
    encoder.SetPreviewSink(&preview);
    host = std::make_unique<EncoderHost>(encoder);
}

void EncoderFixture::TearDown()
{
    host.reset(); // the window goes on its own thread
    // Points the registry away from the folder before it is removed, as UseDriver may have put the
    // registry file there.
    UseSoftwareBoard();
    fs::remove_all(dir);
}

void EncoderFixture::UseDriver(const std::string& path)
{
    const fs::path ini = dir / "registry.ini";
    std::ofstream(ini) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velquor\\Tavorinex]\nLocation=" << path
                       << "\n";
    setenv("KIVOSTREAM_REGISTRY", ini.c_str(), 1);
}

void EncoderFixture::Open()
{
    // The windows are registered before the encoder is created, so that its very first reports,
    // such as INITIALIZING, reach the log.
    encoder.SetStateWnd(reports.Main());
    encoder.SetOwnerWnd(reports.Main());
    encoder.SetPreviewWnd(reports.Main());
    encoder.SetTimecodeWnd(reports.Main());
    encoder.SetElapsedWnd(reports.Elapsed());
    encoder.SetFileNameWnd(reports.Main());
    encoder.SetDiskSpaceWnd(reports.Main());
    encoder.SetRateWnd(reports.Main());
    encoder.SetNotifyWnd(reports.Main());
    ASSERT_TRUE(host->Create());
}

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The live preview against the encoder: during a real-time recording with preview on, pictures
// shown on the decoder's monitor per second against frames encoded per second; then the time
// from Open to the first picture shown when the recorded file is played.
// Usage: bench_preview [seconds]   (default 10 s of measured recording after a 2 s warm-up)

#include "platform/decoder/Monitor.h"
#include "tests/support/SoftwareBoard.h"
#include "platform/win/Window.h"
#include "src/encoder/BuiltInClipRecord.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/player/DecoderManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Nothing here reads this pointer; the attribute makes the compiler keep it, and with it the
// reference that has the linker bring in KivPostMessage.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

// Serves the main thread's events until done() holds or the bound passes, and returns whether it
// held. A condition that is already true returns without handling any event; one that is always
// false makes a fixed wait with events still served.
bool Pump(const std::function<bool()>& done, int boundMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // The short sleep keeps the polling from occupying a whole core beside the encoder being
        // measured.
        QThread::usleep(200);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("KIVBOARD_UNPACED"); // real time
    UseSoftwareBoard();
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and becomes 1 second.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir dir;
    // The recording is later opened as Stream.mpg in this folder, so the working folder has to
    // change before the encoder starts.
    QDir::setCurrent(dir.path());
    qputenv("KIVOSTREAM_CONFIG_DIR", dir.path().toLocal8Bit());

    std::atomic<int> encodedFrames{0};
    win::Window reports([&](const win::Message& m) -> win::LRESULT {
        // The value is stored, not added, because it is used as a running total. Reports carrying
        // 0 are skipped, so the last count stays.
        if (m.message == WM_ENCODER_TIMECODE && m.wParam != 0)
            encodedFrames.store(static_cast<int>(m.wParam));
        return 0;
    });
    auto decoderSwitch = std::make_unique<CDecoderManager>();
    // Taken before the move below, which hands ownership to the encoder thread; this pointer is
    // for use only while that thread keeps the object.
    CDecoderManager* player = decoderSwitch.get();
    CEncoderThread thread(std::move(decoderSwitch));
    CBuiltInClipRecord record;
    thread.SetOwnerWnd(reports.Handle());
    thread.SetTimecodeWnd(reports.Handle());
    thread.Resume();
    thread.SetEclTable(&record);
    if (!Pump([&] { return thread.IsEncoderStopped(); }, 20000)) {
        std::fprintf(stderr, "the encoder did not come up\n");
        return 1;
    }
    win::PostMessage(thread.Encoder().GetSafeHwnd(), WM_ENCODER_SET_PREVIEW, 8);
    // The post returns at once, so this waits for the preview to turn on before the recording
    // starts.
    Pump([&] { return thread.Encoder().IsPreviewEnabled(); }, 5000);
    thread.StartEncode(ENCTYPE_MANUAL);
    // The first nonzero frame count is the sign that encoding is really under way.
    if (!Pump([&] { return encodedFrames.load() > 0; }, 10000)) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    Pump([] { return false; }, 2000); // warm-up
    // Both counters are read after the warm-up and only their growth counts: from 60 to 360 frames
    // in 10 s gives 30 fps.
    const int framesBefore = encodedFrames.load();
    const auto shownBefore = decoder::GetMonitorStats().picturesShown;
    QElapsedTimer span;
    span.start();
    Pump([] { return false; }, seconds * 1000);
    // The rates divide by the measured time, since Pump can run slightly past its bound.
    const double elapsed = static_cast<double>(span.nsecsElapsed()) / 1e9;
    const double encodedRate = (encodedFrames.load() - framesBefore) / elapsed;
    const double shownRate =
        static_cast<double>(decoder::GetMonitorStats().picturesShown - shownBefore) / elapsed;
    thread.PostStop();
    // The recording must have stopped before its file is opened for playing below.
    Pump([&] { return thread.IsEncoderStopped(); }, 20000);

    std::printf("preview_frames_encoded_per_second: %.2f fps\n", encodedRate);
    std::printf("preview_frames_shown_per_second: %.2f fps\n", shownRate);
    // 1.000 means as many pictures shown as frames encoded; 15 shown against 30 encoded per second
    // gives 0.500.
    std::printf("preview_shown_to_encoded_ratio: %.3f\n",
                encodedRate > 0 ? shownRate / encodedRate : 0.0);

    // Open to the first picture shown, for the file just recorded.
    const std::string file = (QDir(dir.path()).filePath(QStringLiteral("Stream.mpg"))).toStdString();
    // The preview has already raised the picture count, so without this reset the wait below would
    // end at once.
    decoder::ResetMonitorStats();
    QElapsedTimer open;
    open.start();
    if (!thread.OpenPlayer(file, 0, QRect(), true)) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }
    player->Play();
    // The wait is bounded, so a printed time of about 10,000 ms means that no picture appeared.
    Pump([] { return decoder::GetMonitorStats().picturesShown > 0; }, 10000);
    std::printf("preview_open_to_first_frame: %.1f ms\n",
                static_cast<double>(open.nsecsElapsed()) / 1e6);
    // The player is closed while the thread that owns it is still running.
    thread.ClosePlayer();
    thread.EndThread();
    return 0;
}

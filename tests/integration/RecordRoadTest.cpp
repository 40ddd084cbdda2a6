// The manual-recording road through the real program: Record in "Manual" with the software board
// in real time, Stop, the file judged by ffprobe, then Open and Play of that file on the decoder
// stand-in, detach and attach of the preview, and the close refused while recording.

#include "platform/decoder/Monitor.h"
#include "tests/integration/ProgramFolder.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncodingFlags.h"
#include "src/player/DetachedViewer.h"
#include "src/player/PanelViewer.h"
#include "src/player/Viewer.h"
#include "tests/platform/board/StreamCheck.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

// Generous: the sanitizers slow the real-time board and the decoder several times over.
constexpr int kBoundMs = 60000;

bool WaitFor(const std::function<bool()>& done, int boundMs = kBoundMs)
{
    return QTest::qWaitFor(done, boundMs);
}

class RecordRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter());
        qputenv("KIVBOARD_LOG", Log().c_str()); // every buffer the board delivers
        RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
        app = std::make_unique<CKivApp>(QStringList{QStringLiteral("kivostream")});
        ASSERT_TRUE(app->InitInstance());
        frame = app->MainFrame();
        viewer = qobject_cast<CPanelViewer*>(frame->Panel(PanelKind::Viewer));
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(viewer->EncoderThread(), nullptr);
        ASSERT_TRUE(WaitFor([&] { return viewer->EncoderWindow() != 0; }));
        ASSERT_TRUE(WaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }));
    }
    void TearDown() override
    {
        if (frame && frame->isVisible() && viewer && viewer->EncoderThread() &&
            viewer->EncoderThread()->IsBusy())
            Command(res::ID_STOP);
        app.reset();
        RegisterPanel(PanelKind::Viewer, {});
        dir.Leave();
        qunsetenv("KIVBOARD_LOG");
    }

    bool Enabled(res::Id id) { return frame->Router().Query(id).IsEnabled(); }
    bool Command(res::Id id)
    {
        frame->UpdateCommandUI();
        const bool ran = frame->SendCommand(id);
        frame->UpdateCommandUI();
        return ran;
    }
    std::string Status() const { return viewer->StatusDisplay().GetText(); }
    std::string Output() const { return (fs::path(dir.path().toStdString()) / "Stream.mpg").string(); }
    std::string Log() const { return (fs::path(dir.path().toStdString()) / "delivered.log").string(); }
    static void Save(QWidget* widget, const char* name)
    {
        QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR));
        widget->grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/") + QLatin1String(name));
    }

    ProgramFolder dir;
    win::ScriptedBoxes boxes;
    std::unique_ptr<CKivApp> app;
    CMainFrame* frame = nullptr;
    CPanelViewer* viewer = nullptr;
};

TEST_F(RecordRoadTest, RecordStopThenPlayTheFile)
{
    CEncoderThread* thread = viewer->EncoderThread();
    EXPECT_EQ(viewer->RecordModeList()->currentText(), QStringLiteral("Manual"));
    EXPECT_TRUE(Enabled(res::ID_RECORD));
    EXPECT_FALSE(Enabled(res::ID_STOP));
    EXPECT_FALSE(Enabled(res::ID_PLAY_DECODER)); // no file open

    // Preview on, so the stream being encoded shows on the decoder's monitor.
    ASSERT_TRUE(Command(res::ID_ENCODER_PREVIEW));
    EXPECT_TRUE(frame->Router().Query(res::ID_ENCODER_PREVIEW).IsChecked());
    // Posted to the encoder window: taken before Record cues the encoder.
    ASSERT_TRUE(WaitFor([&] { return thread->Encoder().IsPreviewEnabled(); }));
    decoder::ResetMonitorStats();

    ASSERT_TRUE(Command(res::ID_RECORD));
    ASSERT_TRUE(WaitFor([&] { return Status().rfind("RECORDING", 0) == 0; })) << Status();
    EXPECT_TRUE(IsEncodingActive());
    EXPECT_TRUE(Enabled(res::ID_STOP));
    EXPECT_FALSE(Enabled(res::ID_RECORD));
    EXPECT_FALSE(Enabled(res::ID_PLAYER_OPEN)); // the encoder is not stopped
    // The LEDs follow the encoder: time code, free space, multiplex rate, and the caption.
    ASSERT_TRUE(WaitFor([&] { return viewer->DurationDisplay().GetText() != "00:00:00:00"; }));
    EXPECT_NE(viewer->MemFreeDisplay().GetText().find(" MB"), std::string::npos);
    EXPECT_NE(viewer->MuxRateDisplay().GetText().find_first_of("123456789"), std::string::npos);
    EXPECT_TRUE(frame->windowTitle().contains(QStringLiteral("Stream")));
    ASSERT_TRUE(WaitFor([] { return decoder::GetMonitorStats().picturesShown > 0; }))
        << decoder::GetMonitorStats().picturesDecoded << " decoded; boxes " << boxes.Boxes().size()
        << (boxes.Boxes().empty() ? std::string() : ": " + boxes.Boxes()[0].text);

    // The close is refused while recording, and the program stays as it was.
    boxes.Clear();
    frame->close();
    QTest::qWait(50);
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "The encoder is still active.  Stop the encoder before\nexiting the application.");
    EXPECT_NE(viewer->EncoderThread(), nullptr);
    Save(frame, "main_window_recording.png");

    // Three seconds of the board's time code, however fast this machine runs.
    ASSERT_TRUE(WaitFor([&] { return viewer->ElapsedDisplay().GetText() >= "00:00:03:00"; }))
        << viewer->ElapsedDisplay().GetText();
    ASSERT_TRUE(Command(res::ID_STOP));
    ASSERT_TRUE(WaitFor([&] { return thread->IsEncoderStopped(); }));
    EXPECT_FALSE(IsEncodingActive());

    // The file as an independent judge sees it: a system stream with video and audio.
    const QJsonObject probe = Probe(Output());
    ASSERT_FALSE(probe.isEmpty()) << Output();
    EXPECT_EQ(probe["format"].toObject()["format_name"].toString(), QStringLiteral("mpeg"));
    QStringList kinds;
    for (const auto& s : probe["streams"].toArray())
        kinds << s.toObject()["codec_type"].toString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("video"))) << kinds.join(',').toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("audio"))) << kinds.join(',').toStdString();
    EXPECT_GE(probe["format"].toObject()["duration"].toString().toDouble(), 3.0);
    EXPECT_EQ(CompareWithLog(Log(), {Output()}), "");

    // Open and Play the file: the position advances on the Elapsed display and the slider.
    boxes.QueueFile(Output());
    ASSERT_TRUE(Command(res::ID_PLAYER_OPEN));
    ASSERT_TRUE(thread->IsPlayerMode());
    EXPECT_NE(viewer->DurationDisplay().GetText(), "00:00:00:00");
    EXPECT_GT(viewer->PositionSlider()->maximum(), 0);
    EXPECT_TRUE(frame->windowTitle().contains(QString::fromStdString(Output())));
    EXPECT_FALSE(Enabled(res::ID_RECORD)); // player mode
    EXPECT_TRUE(Enabled(res::ID_PLAY_DECODER));
    decoder::ResetMonitorStats();
    ASSERT_TRUE(Command(res::ID_PLAY_DECODER));
    ASSERT_TRUE(WaitFor([&] { return viewer->PositionSlider()->value() > 0; }));
    EXPECT_NE(viewer->ElapsedDisplay().GetText(), "00:00:00:00");
    EXPECT_FALSE(Enabled(res::ID_PLAY_DECODER)); // playing
    EXPECT_TRUE(Enabled(res::ID_PAUSE));
    ASSERT_TRUE(WaitFor([] { return decoder::GetMonitorStats().picturesShown > 5; }));
    if (QWidget* monitor = decoder::MonitorWindow())
        Save(monitor, "monitor_window_playing.png");

    // Detach the preview into its own frame and attach it again.
    Viewer* preview = viewer->Preview();
    ASSERT_TRUE(preview->IsAttached());
    ASSERT_TRUE(Command(res::ID_PLAYER_DETACH));
    EXPECT_FALSE(preview->IsAttached());
    EXPECT_TRUE(preview->Frame()->isVisible());
    ASSERT_TRUE(Command(res::ID_PLAYER_DETACH));
    EXPECT_TRUE(preview->IsAttached());
    EXPECT_FALSE(preview->Frame()->isVisible());

    // Close the player; the program then closes without a question.
    ASSERT_TRUE(Command(res::ID_PLAYER_CLOSE));
    EXPECT_FALSE(thread->IsPlayerMode());
    EXPECT_EQ(viewer->ElapsedDisplay().GetText(), "00:00:00:00");
    boxes.Clear();
    frame->close();
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(viewer->EncoderThread(), nullptr); // ended and deleted by the panel's close
}

TEST_F(RecordRoadTest, ExitWithTheMonitorShowingEndsTheProgram)
{
    boxes.QueueFile(fixtures::Path(fixtures::Mpeg::System));
    ASSERT_TRUE(Command(res::ID_PLAYER_OPEN));
    ASSERT_TRUE(Command(res::ID_PLAY_DECODER));
    ASSERT_TRUE(WaitFor([] {
        const QWidget* monitor = decoder::MonitorWindow();
        return monitor && monitor->isVisible();
    }));

    // E&CL > Exit chosen inside the running message loop, as an operator chooses it.
    QTimer::singleShot(0, frame, [&] { Command(res::ID_APP_EXIT); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(kBoundMs);
    const int code = QApplication::exec();
    EXPECT_EQ(code, 0) << "the message loop went on after Exit";
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(viewer->EncoderThread(), nullptr);
}

} // namespace

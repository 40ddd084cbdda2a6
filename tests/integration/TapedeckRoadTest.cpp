// The tape-deck road through the real program: the link on a simulator's pseudo-terminal named
// by KIVOSTREAM_COM1, a deck chosen, Mark In and Mark Out taken from the playing deck, Record in
// the mode "VTR" encoding exactly the marked frames (ffprobe counts them), Stop during a roll,
// and the program closed while a roll runs. It also saves the screenshots of both set-up dialogs.
//
// Built twice: without the ECL panel for the sanitizer runs, and with it (KIV_ROAD_WITH_ECL) for
// "Apply VTR Settings" and the screenshot of the main window with all three panels while a deck
// plays.

#include "tests/integration/ProgramFolder.h"
#include "platform/decoder/Monitor.h"
#include "platform/win/Profile.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/encoder/EncoderThread.h"
#ifdef KIV_ROAD_WITH_ECL
#include "src/ecl_views/PanelECL.h"
#endif
#include "src/encoder/EncodingFlags.h"
#include "src/player/PanelViewer.h"
#include "src/tapedeck/PanelTapedeck.h"
#include "src/tapedeck/TapedeckSetupDlg.h"
#include "src/tapedeck/VlanSetupDlg.h"
#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"
#include "tests/platform/decoder/MpegFixtures.h"
#include "tools/vlansim/VLanSimulator.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

constexpr int kBoundMs = 90000;

bool WaitFor(const std::function<bool()>& done, int boundMs = kBoundMs)
{
    return QTest::qWaitFor(done, boundMs);
}

#ifndef KIV_ROAD_WITH_ECL
QString Run(const QString& program, const QStringList& args, bool errors)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return "did not finish";
    return QString::fromUtf8(errors ? p.readAllStandardError() : p.readAllStandardOutput());
}

int VideoFrames(const std::string& file)
{
    return Run("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                           QString::fromStdString(file)},
               false)
        .trimmed()
        .toInt();
}

std::string DecodeErrors(const std::string& file)
{
    return Run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(file), "-f", "null", "-"},
               true)
        .toStdString();
}
#endif

class TapedeckRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter());
        ClearEncodingActive();
        vlansim::SimOptions options;
        options.deckNodes = {2, 10};
        sim = std::make_unique<vlansim::VLanSimulator>(options);
        ASSERT_TRUE(sim->Start());
        qputenv("KIVOSTREAM_COM1", sim->DevicePath().c_str());
        win::WriteProfileInt("VLAN SECTION", "COMPORT", 1);
        win::WriteProfileInt("VLAN SECTION", "BAUDRATE", 38400);

        RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
        RegisterPanel(PanelKind::Tapedeck,
                      [](QWidget* parent) { return new CPanelTapedeck(parent); });
#ifdef KIV_ROAD_WITH_ECL
        RegisterPanel(PanelKind::Ecl, [](QWidget* parent) { return new CPanelECL(parent); });
#endif
        app = std::make_unique<CKivApp>(QStringList{QStringLiteral("kivostream")});
        ASSERT_TRUE(app->InitInstance());
        frame = app->MainFrame();
        viewer = qobject_cast<CPanelViewer*>(frame->Panel(PanelKind::Viewer));
        tapedeck = qobject_cast<CPanelTapedeck*>(frame->Panel(PanelKind::Tapedeck));
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(tapedeck, nullptr);
#ifdef KIV_ROAD_WITH_ECL
        ecl = qobject_cast<CPanelECL*>(frame->Panel(PanelKind::Ecl));
        ASSERT_NE(ecl, nullptr);
#endif
        ASSERT_TRUE(WaitFor([&] { return viewer->EncoderWindow() != 0; }));
        ASSERT_TRUE(WaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }));
        // The deck list as it stands after the panel's second "QV".
        ASSERT_TRUE(WaitFor([&] { return sim->CountCommands("QW10") >= 2; }, 20000));
        ASSERT_TRUE(WaitFor([&] {
            VTR* deck = tapedeck->Deck(2);
            return deck && deck->GetStatus() == 2 && tapedeck->Deck(10) &&
                   viewer->EncoderThread()->Sequencer().IsStarted();
        }, 20000));
    }
    void TearDown() override
    {
        app.reset();
        RegisterPanel(PanelKind::Viewer, {});
        RegisterPanel(PanelKind::Tapedeck, {});
        RegisterPanel(PanelKind::Ecl, {});
        sim->Stop();
        dir.Leave();
        qunsetenv("KIVOSTREAM_COM1");
        ClearEclBatchActive();
        ClearEncodingActive();
    }

    bool Command(res::Id id)
    {
        frame->UpdateCommandUI();
        const bool ran = frame->SendCommand(id);
        frame->UpdateCommandUI();
        return ran;
    }
    static void Save(QWidget* widget, const char* name)
    {
        QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR));
        widget->grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/") + QLatin1String(name));
    }
    // Deck 2 chosen in the list, then played: In after a second, Out three seconds later.
    void MarkFromThePlayingDeck(bool screenshots = false)
    {
        QComboBox* list = tapedeck->VtrList();
        list->setCurrentIndex(list->findText(QStringLiteral("VTR2")));
        tapedeck->OnVtrSelChange();
        VTR* deck = tapedeck->CurrentVtr();
        ASSERT_EQ(deck, tapedeck->Deck(2));
        const int start = deck->GetTimeCode().GetFrames();
        ASSERT_TRUE(Command(res::ID_PLAY_VTR));
        ASSERT_TRUE(WaitFor([&] { return deck->GetTimeCode().GetFrames() >= start + 30; }));
        tapedeck->InButton()->click();
        ASSERT_TRUE(WaitFor([&] { return deck->GetTimeCode().GetFrames() >= start + 120; }));
        tapedeck->OutButton()->click();
        if (screenshots) {
            frame->UpdateCommandUI();
            QTest::qWait(600); // the panels' refresh shows the deck playing
            Save(frame, "tapedeck_main_window.png");
        }
        ASSERT_TRUE(Command(res::ID_STOP_VTR));
        markIn = CTimeCode(tapedeck->MarkInDisplay().GetText().c_str(), 0).GetFrames();
        markOut = CTimeCode(tapedeck->MarkOutDisplay().GetText().c_str(), 0).GetFrames();
        ASSERT_GT(markOut - markIn, 60);
    }
    void RecordVtr()
    {
        QComboBox* mode = viewer->RecordModeList();
        mode->setCurrentIndex(mode->findData(ENCTYPE_VTR));
        ASSERT_TRUE(Command(res::ID_RECORD));
        ASSERT_TRUE(IsEncodingActive());
    }
    std::string Output() const { return (fs::path(dir.path().toStdString()) / "Stream.mpg").string(); }

    ProgramFolder dir;
    win::ScriptedBoxes boxes;
    std::unique_ptr<vlansim::VLanSimulator> sim;
    std::unique_ptr<CKivApp> app;
    CMainFrame* frame = nullptr;
    CPanelViewer* viewer = nullptr;
    CPanelTapedeck* tapedeck = nullptr;
#ifdef KIV_ROAD_WITH_ECL
    CPanelECL* ecl = nullptr;
#endif
    int markIn = 0;
    int markOut = 0;
};

} // namespace

#ifndef KIV_ROAD_WITH_ECL
TEST_F(TapedeckRoadTest, RecordInVtrModeEncodesExactlyTheMarkedFrames)
{
    MarkFromThePlayingDeck();
    RecordVtr();
    ASSERT_TRUE(WaitFor([&] { return sim->CountCommands("RV") == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !IsEncodingActive(); }));
    ASSERT_TRUE(WaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }));
    EXPECT_EQ(sim->CountCommands("AB"), 0);
    ASSERT_TRUE(fs::exists(Output()));
    EXPECT_EQ(VideoFrames(Output()), markOut - markIn);
    EXPECT_EQ(DecodeErrors(Output()), "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(TapedeckRoadTest, StopDuringTheRollAbortsItCleanly)
{
    MarkFromThePlayingDeck();
    RecordVtr();
    ASSERT_TRUE(WaitFor([&] { return sim->SystemMode() >= 4; }));
    ASSERT_TRUE(Command(res::ID_STOP));
    ASSERT_TRUE(WaitFor([&] { return !IsEncodingActive(); }));
    ASSERT_TRUE(WaitFor([&] { return viewer->EncoderThread()->Sequencer().IsIdle(); }));
    EXPECT_TRUE(WaitFor([&] { return sim->SystemMode() == 0; }, 10000));
    EXPECT_GE(sim->CountCommands("AB"), 1);
    // The console and the recorder are usable again.
    sim->ClearCommands();
    ASSERT_TRUE(Command(res::ID_PLAY_VTR));
    EXPECT_TRUE(WaitFor([&] { return sim->CountCommands("PY") == 1; }, 5000));
}

// The program goes while a roll runs: the encoder thread, the sequencer and the link end before
// the decks and the link they use are freed.
TEST_F(TapedeckRoadTest, TheProgramClosesCleanlyDuringARoll)
{
    MarkFromThePlayingDeck();
    RecordVtr();
    ASSERT_TRUE(WaitFor([&] { return sim->SystemMode() >= 4; }));
    app.reset();
    EXPECT_EQ(VLanManager::Current(), nullptr);
}

#else
TEST_F(TapedeckRoadTest, MainWindowWithAllThreePanelsWhileADeckPlays)
{
    MarkFromThePlayingDeck(true);
    EXPECT_TRUE(tapedeck->isVisible());
    EXPECT_TRUE(ecl->isVisible());
}

// "Apply VTR Settings" of the ECL panel sends the tape-deck panel's marks to its current deck.
TEST_F(TapedeckRoadTest, ApplyVtrSettingsTakesTheMarksToTheCurrentDeck)
{
    tapedeck->MarkInDisplay().SetRowText(0, 0, "01:00:10:00");
    tapedeck->MarkOutDisplay().SetRowText(0, 0, "01:00:20:00");
    sim->ClearCommands();
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_NEW_OUTPUT_FILE)); // a row to apply to
    frame->UpdateCommandUI();
    ASSERT_TRUE(frame->Router().Query(res::ID_APPLY_VTR_SETTINGS).IsEnabled());
    ASSERT_TRUE(ecl->OnCmdMsg(res::ID_APPLY_VTR_SETTINGS)); // from the ECL panel's toolbar
    EXPECT_TRUE(WaitFor([&] { return sim->CountCommands("SI1001000") == 1; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return sim->CountCommands("SO1002000") == 1; }, 5000));
}

#endif

#ifndef KIV_ROAD_WITH_ECL
TEST_F(TapedeckRoadTest, SetupDialogScreenshots)
{
    CTapedeckSetupDlg deckDialog(frame);
    deckDialog.SetLink(tapedeck->Link());
    deckDialog.show();
    QTest::qWait(100);
    EXPECT_EQ(deckDialog.VtrList()->count(), 3); // VTR2, VTR10 and the edit recorder
    Save(&deckDialog, "tapedeck_setup_dialog.png");
    deckDialog.reject();

    CVlanSetupDlg linkDialog(frame);
    linkDialog.SetPort(tapedeck->Port());
    linkDialog.SetBaud(tapedeck->Speed());
    linkDialog.show();
    QTest::qWait(100);
    EXPECT_EQ(linkDialog.PortList()->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(linkDialog.BaudList()->currentText(), QStringLiteral("38400"));
    Save(&linkDialog, "vlan_setup_dialog.png");
    linkDialog.reject();
}
#endif

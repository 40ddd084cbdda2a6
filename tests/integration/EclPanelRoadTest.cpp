// The clip-list road through the real program: a new list of three output files, a cell edited in
// place, Undo and Redo, Save As, the list closed and opened again unchanged, then Record in "ECL"
// mode on three scheduled clips with the table following the clip being encoded and every file
// judged by ffprobe; and the exit's offer to save a changed list. Screenshots of the main window
// are saved for a person to look at.

#include "tests/integration/ProgramFolder.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"
#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl/EclFormat.h"
#include "src/ecl/EclTableConfigurationFile.h"
#include "src/ecl_views/PanelECL.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderThread.h"
#include "src/encoder/EncoderThreadMessages.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/player/PanelViewer.h"
#include "tests/platform/board/StreamCheck.h"
#include "tests/platform/decoder/MpegFixtures.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

// Generous: the sanitizers slow the real-time board several times over.
constexpr int kBoundMs = 90000;
constexpr int kCommentsColumn = 9;
constexpr const char* kSavePrompt = "Do you want to save the changes you made to the ECL file?";

std::string ScheduleText(std::time_t t)
{
    CScheduleTimeType time;
    time.SetTime(t);
    return time.GetText();
}

std::time_t NextSecond()
{
    using namespace std::chrono;
    return static_cast<std::time_t>(
        duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + 1);
}

class EclPanelRoadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixtures::UsePrivateBoardLock(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter());
        // Comments editable in place, as a layout may make it.
        auto layout = ecl::BuiltInLayout();
        layout[kCommentsColumn].flags &= static_cast<std::uint16_t>(~ecl::kFlagReadOnly);
        ASSERT_TRUE(CEclTableConfigurationFile::SaveColumns(layout));

        RegisterPanel(PanelKind::Viewer, [](QWidget* parent) { return new CPanelViewer(parent); });
        RegisterPanel(PanelKind::Ecl, [](QWidget* parent) { return new CPanelECL(parent); });
        app = std::make_unique<CKivApp>(QStringList{QStringLiteral("kivostream")});
        ASSERT_TRUE(app->InitInstance());
        frame = app->MainFrame();
        viewer = qobject_cast<CPanelViewer*>(frame->Panel(PanelKind::Viewer));
        ecl = qobject_cast<CPanelECL*>(frame->Panel(PanelKind::Ecl));
        ASSERT_NE(viewer, nullptr);
        ASSERT_NE(ecl, nullptr);
        table = ecl->GetTable();
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->EncoderWindow() != 0; }, kBoundMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }, kBoundMs));
    }
    void TearDown() override
    {
        if (frame && frame->isVisible() && viewer && viewer->EncoderThread() && viewer->EncoderThread()->IsBusy())
            Command(res::ID_STOP);
        boxes.QueueAnswer(win::IDNO); // a list changed by a failed test is not saved
        app.reset();
        RegisterPanel(PanelKind::Viewer, {});
        RegisterPanel(PanelKind::Ecl, {});
        dir.Leave();
    }

    bool Command(res::Id id)
    {
        frame->UpdateCommandUI();
        const bool ran = frame->SendCommand(id);
        frame->UpdateCommandUI();
        return ran;
    }
    // A button of a panel's toolbar (the ECL panel's unless told), pressed as the operator does.
    bool Press(res::Id id, QToolBar* bar = nullptr)
    {
        frame->UpdateCommandUI();
        for (QAction* action : (bar ? bar : ecl->EclToolBar())->actions()) {
            if (action->data().toUInt() == id && action->isEnabled()) {
                action->trigger();
                frame->UpdateCommandUI();
                return true;
            }
        }
        return false;
    }
    std::string Path(const char* name) const { return (fs::path(dir.path().toStdString()) / name).string(); }
    std::string Comments(int row) const
    {
        ECLRECORD r{};
        EXPECT_GE(table->GetRecord(row, &r), 0);
        return std::string(RecordText(r.szComments));
    }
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
    CPanelECL* ecl = nullptr;
    CECLTable* table = nullptr;
};

} // namespace

TEST_F(EclPanelRoadTest, BuildSaveReopenAndEncodeAList)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_TRUE(ecl->isVisible());
    EXPECT_EQ(ecl->geometry().height(), CPanelECL::kHeight);
    Save(frame, "main_window_panels.png");

    // A new list of three output files.
    ASSERT_TRUE(Command(res::ID_ECL_NEW));
    EXPECT_EQ(table->GetRowCountSafe(), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Press(res::ID_NEW_OUTPUT_FILE)) << i;
    ASSERT_EQ(table->GetRowCountSafe(), 3);
    EXPECT_EQ(ecl->RowCounterText(), QStringLiteral("3 of 3"));

    // Edit the comments of the second row in place: double-click, type, Enter.
    auto* view = qobject_cast<QAbstractItemView*>(table->GetWidget());
    ASSERT_NE(view, nullptr);
    const QPoint cell = view->visualRect(view->model()->index(1, kCommentsColumn)).center();
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
    QCoreApplication::processEvents();
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Second take");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Comments(1), "Second take");

    ASSERT_TRUE(Command(res::ID_EDIT_UNDO));
    EXPECT_NE(Comments(1), "Second take");
    EXPECT_EQ(table->GetRowCountSafe(), 3);
    ASSERT_TRUE(Command(res::ID_EDIT_REDO));
    EXPECT_EQ(Comments(1), "Second take");

    // Save As, then close the list and open it again: the same rows, byte for byte.
    const std::string list = Path("evening.ecl");
    boxes.QueueFile(list);
    ASSERT_TRUE(Command(res::ID_ECL_SAVE_AS));
    ASSERT_TRUE(fs::exists(list));
    EXPECT_FALSE(table->IsModified());
    EXPECT_EQ(ecl->TitleText(), QStringLiteral("evening.ecl"));
    const std::vector<ECLRECORD> saved = table->GetAllRecords();
    ASSERT_TRUE(Command(res::ID_ECL_NEW));
    EXPECT_EQ(table->GetRowCountSafe(), 0);
    boxes.QueueFile(list);
    ASSERT_TRUE(Command(res::ID_ECL_OPEN));
    const std::vector<ECLRECORD> reopened = table->GetAllRecords();
    ASSERT_EQ(reopened.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(std::memcmp(&saved[i], &reopened[i], sizeof(ECLRECORD)), 0) << "row " << i;

    // Three "Scheduler Only" clips, a few seconds ahead, two seconds each.
    const std::time_t t0 = NextSecond() + 3;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        ECLRECORD r{};
        ASSERT_GE(table->GetRecord(i, &r), 0);
        SetRecordText(r.szEncodeMode, "Scheduler Only");
        SetRecordText(r.szSmpteMode, "SMPTE 30");
        SetRecordText(r.szTimeOn, ScheduleText(t0 + 4 * i));
        SetRecordText(r.szTimeOff, ScheduleText(t0 + 4 * i + 2));
        ASSERT_GE(table->SetRecord(i, r, true, 1), 0);
        names.push_back(std::string(RecordText(r.szClipName)) + ".mpg");
    }
    viewer->RecordModeList()->setCurrentIndex(viewer->RecordModeList()->findText(QStringLiteral("ECL")));
    ASSERT_TRUE(Press(res::ID_RECORD, viewer->PlayerToolBar()));
    EXPECT_FALSE(table->IsModified()); // saved for the batch

    // The table follows the clip being encoded; editing commands are off meanwhile.
    std::set<int> followed;
    bool shot = false, editingOff = false;
    const bool finished = QTest::qWaitFor(
        [&] {
            const int row = table->GetEncodingRow();
            if (row >= 0) {
                followed.insert(row);
                editingOff |= !frame->Router().Query(res::ID_APPEND_CLIP).IsEnabled() &&
                              viewer->EncoderThread()->IsBusy();
                if (!shot && row == 1) {
                    Save(frame, "main_window_batch.png");
                    shot = true;
                }
            }
            return followed.count(2) != 0 && row < 0 && !IsEclBatchActive();
        },
        kBoundMs);
    ASSERT_TRUE(finished) << "rows followed: " << followed.size();
    EXPECT_EQ(followed, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(editingOff);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->EncoderThread()->IsEncoderStopped(); }, kBoundMs));
    EXPECT_TRUE(frame->Router().Query(res::ID_APPEND_CLIP).IsEnabled());

    for (const std::string& name : names) {
        const std::string file = Path(name.c_str());
        ASSERT_TRUE(fs::exists(file)) << name;
        const QJsonObject probe = Probe(file);
        EXPECT_FALSE(probe["streams"].toArray().isEmpty()) << name;
        EXPECT_GE(probe["format"].toObject()["duration"].toString().toDouble(), 1.0) << name;
    }

    // A changed list: the exit offers to save it.
    ASSERT_TRUE(Press(res::ID_APPEND_CLIP));
    ASSERT_TRUE(table->IsModified());
    boxes.Clear();
    boxes.QueueAnswer(win::IDNO);
    frame->close();
    QCoreApplication::processEvents();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().front().text, kSavePrompt);
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(EclPanelRoadTest, RecordInEclModeRefusesAListThatWasNotSaved)
{
    ASSERT_TRUE(Command(res::ID_ECL_NEW));
    ASSERT_TRUE(Press(res::ID_NEW_OUTPUT_FILE));
    viewer->RecordModeList()->setCurrentIndex(viewer->RecordModeList()->findText(QStringLiteral("ECL")));
    boxes.Clear();
    boxes.QueueFile(std::nullopt); // the untitled list's Save As is cancelled
    ASSERT_TRUE(Press(res::ID_RECORD, viewer->PlayerToolBar()));
    QTest::qWait(200);
    EXPECT_FALSE(IsEclBatchActive());
    EXPECT_FALSE(viewer->EncoderThread()->IsBusy());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CPanelViewer::kEclNotSavedText);
    EXPECT_TRUE(table->IsModified());
}

TEST_F(EclPanelRoadTest, ExitStaysOpenWhenTheListCannotBeSaved)
{
    const fs::path folder = fs::path(dir.path().toStdString()) / "lists";
    fs::create_directories(folder);
    boxes.QueueFile((folder / "night.ecl").string());
    ASSERT_TRUE(Press(res::ID_NEW_OUTPUT_FILE));
    ASSERT_TRUE(Command(res::ID_ECL_SAVE_AS));
    ASSERT_TRUE(Press(res::ID_NEW_OUTPUT_FILE));
    fs::remove_all(folder);

    boxes.Clear();
    boxes.QueueAnswer(win::IDYES);
    frame->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_NE(viewer->EncoderThread(), nullptr); // nothing closed
    EXPECT_TRUE(frame->IsTimerRunning());
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, kSavePrompt);
    EXPECT_NE(boxes.Boxes()[1].text.find("could not be saved"), std::string::npos);

    // The operator gives up the changes: the program closes.
    boxes.Clear();
    boxes.QueueAnswer(win::IDNO);
    frame->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(EclPanelRoadTest, AnEncoderAbortBringsTheListBackToEditing)
{
    ASSERT_TRUE(Command(res::ID_ECL_NEW));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(Press(res::ID_NEW_OUTPUT_FILE));
    table->SetCurCell(0, 1);
    ASSERT_TRUE(win::PostMessage(ecl->GetMessageWindow(), WM_ENCODING_STARTED));
    QCoreApplication::processEvents();
    ASSERT_EQ(table->GetEncodingRow(), 1);
    // The encoder window's abort report reaches the viewer, which tells the ECL panel.
    win::SendMessage(viewer->GetSafeHwnd(), WM_ENCODER_ABORTED, 0, 0);
    EXPECT_EQ(table->GetEncodingRow(), -1);
    EXPECT_EQ(table->GetCurRow(), 1);
}

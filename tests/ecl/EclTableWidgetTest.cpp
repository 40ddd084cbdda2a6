// The clip table used the way a person uses it, on the offscreen platform: click a row,
// Shift-click another, edit a cell in place, Ctrl+C and Ctrl+V; and a screenshot of a dozen rows.
#include "TableFixture.h"

#include "src/ecl/EclTableConfigurationFile.h"
#include "src/res/Resource.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

using namespace ecltest;

namespace {

class TableUser : public TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        // Comments editable in place, as a layout may make it.
        auto layout = ecl::BuiltInLayout();
        layout[9].flags &= static_cast<std::uint16_t>(~ecl::kFlagReadOnly);
        ASSERT_TRUE(CEclTableConfigurationFile::SaveColumns(layout));
        table->ResetTable();
        // The frame the table's Ctrl shortcuts post their commands to.
        frame = std::make_unique<win::Window>([this](const win::Message& m) -> win::LRESULT {
            if (m.message != grid::WM_COMMAND)
                return 0;
            commands.push_back(static_cast<int>(m.wParam));
            if (m.wParam == res::ID_EDIT_COPY)
                table->Copy();
            else if (m.wParam == res::ID_EDIT_PASTE)
                table->Paste();
            else if (m.wParam == res::ID_EDIT_CUT)
                table->Cut();
            return 0;
        });
        table->SetMainWnd(frame->Handle());
        parent->resize(680, 330);
        table->GetWidget()->resize(660, 300);
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        view = qobject_cast<QAbstractItemView*>(table->GetWidget());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        TableTest::TearDown();
        frame.reset();
    }
    QPoint Cell(int column, int row) const
    {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    void Click(int column, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, Cell(column, row));
        Pump();
    }
    std::vector<int> Highlighted()
    {
        std::vector<int> rows(static_cast<std::size_t>(std::max(table->GetSelCount(), 0)));
        table->GetSelItems(rows.data());
        return rows;
    }
    void FillDozen()
    {
        for (int i = 0; i < 12; ++i) {
            ECLRECORD r = Record(i % 4 == 3 ? "APPEND" : "Clip" + std::to_string(i + 1), 12 + i);
            SetRecordText(r.szComments, "Take " + std::to_string(i + 1));
            SetRecordText(r.szMarkIn, "01:0" + std::to_string(i % 10) + ":00:00");
            r.nVtrNumber = 1 + i % 3;
            ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
        }
    }

    std::unique_ptr<win::Window> frame;
    std::vector<int> commands;
    QAbstractItemView* view = nullptr;
};

} // namespace

TEST_F(TableUser, ClickShiftClickEditCopyAndPaste)
{
    FillDozen();
    received.clear();
    Click(0, 2);
    EXPECT_EQ(table->GetCurRow(), 2);
    EXPECT_EQ(Highlighted(), std::vector<int>{2});
    // The ECL panel hears of the new current row.
    bool rowReport = false;
    for (const win::Message& m : received)
        rowReport |= m.message == WM_ECL_ROW_CHANGED && m.wParam == 3;
    EXPECT_TRUE(rowReport);

    Click(0, 4, Qt::ShiftModifier);
    EXPECT_EQ(Highlighted(), (std::vector<int>{2, 3, 4}));

    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(commands, std::vector<int>{static_cast<int>(res::ID_EDIT_COPY)});
    EXPECT_EQ(table->ClipBoard().GetCount(), 3);

    Click(0, 8);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(table->GetRowCount(), 15);
    const auto names = Names();
    EXPECT_EQ(names[8], "Clip3");
    EXPECT_EQ(names[9], "APPEND");
    EXPECT_EQ(names[10], "Clip5");
    EXPECT_EQ(names[11], "Clip9");
    table->Undo();
    EXPECT_EQ(table->GetRowCount(), 12);

    // In-place edit of "Comments" on row 0: double-click, type, Enter.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, Cell(9, 0));
    Pump();
    auto* editor = view->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Edited by hand");
    QTest::keyClick(editor, Qt::Key_Return);
    Pump();
    ECLRECORD r{};
    ASSERT_GE(table->GetRecord(0, &r), 0);
    EXPECT_EQ(RecordText(r.szComments), "Edited by hand");
    EXPECT_EQ(r.nSpareBitrate, 4242); // the rest of the record is kept
    EXPECT_TRUE(table->IsModified());
    // The edit is one undo step.
    table->Undo();
    ASSERT_GE(table->GetRecord(0, &r), 0);
    EXPECT_EQ(RecordText(r.szComments), "Take 1");

    // A read-only column does not open an editor.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, Cell(0, 1));
    Pump();
    EXPECT_EQ(table->SetEditMode(0), 0);
}

TEST_F(TableUser, Screenshot)
{
    FillDozen();
    Click(0, 1);
    Click(0, 3, Qt::ShiftModifier);
    const QImage shot = parent->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(KIV_ECL_SHOT_DIR "/ecl_table.png")));
}

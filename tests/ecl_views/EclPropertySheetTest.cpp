// The property sheet's row handling on a real grid: the grid's own moves while the table page is
// active, the pages' moves (storing a pending edit first) while a parameter page is active, the
// page change that stores, and the tabs that take whatever pages there are.

#include "tests/ecl/TableFixture.h"

#include "src/controls/CmdUI.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl_views/ECLPropertySheet.h"
#include "src/ecl_views/PageEcl.h"
#include "src/ecl_views/TablePage.h"
#include "src/params/RecordText.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using ecltest::NameOf;
using ecltest::Record;
using ecltest::TempFolders;

namespace {

// A page with one field, the clip's comments.
class CommentsPage : public CPageEcl {
public:
    // The edit and the layout get the page as their Qt parent, so they are deleted with it and
    // nothing here frees them.
    explicit CommentsPage(const QString& title) : CPageEcl(900)
    {
        setWindowTitle(title);
        edit = new QLineEdit(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        WatchEdit(edit, 1000);
    }
    // Fills m_text only. The edit shows the new text once DoDataExchange(false) has copied it
    // over, so the two steps belong together.
    void RecordToPage(const ECLRECORD* record) override
    {
        m_text = QString::fromStdString(std::string(RecordText(record->szComments)));
        EnableControls(record);
    }
    // Writes m_text, not what stands in the edit. Typed text reaches the record only if
    // DoDataExchange(true) has run first.
    void PageToRecord(ECLRECORD* record) override { SetRecordText(record->szComments, m_text.toStdString()); }
    // Moves the text between the edit and m_text: true takes it from the edit, false puts it
    // there. There is nothing to validate, so the result is true in both directions.
    bool DoDataExchange(bool save) override
    {
        if (save)
            m_text = edit->text();
        else
            edit->setText(m_text);
        return true;
    }

    QLineEdit* edit = nullptr;

private:
    QString m_text;
};

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both files go before the library is loaded and the sheet is made, so that a test does
        // not start from settings an earlier one left on disk.
        fs::remove(TempFolders::Work() / "EclTableConfiguration.etc");
        fs::remove(fs::path(std::getenv("KIVOSTREAM_CONFIG_DIR")) / "kivostream.INI");
        CDataTbl::LoadLib();
        parent = std::make_unique<QWidget>();
        parent->resize(730, 280);
        first = new CommentsPage(QStringLiteral("First"));
        second = new CommentsPage(QStringLiteral("Second"));
        sheet = new CECLPropertySheet(parent.get(), {first, second});
        sheet->setGeometry(0, 12, 690, 210);
        ASSERT_TRUE(sheet->Create());
        table = sheet->GetTable();
        ASSERT_NE(table, nullptr);
        sheet->SetTable();
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
        // Row numbers start at 0 and the texts at 1: row 0 holds "Take 1" and row 3, the last,
        // holds "Take 4". The tests rely on this offset.
        for (int i = 0; i < 4; ++i) {
            ECLRECORD r = Record("Clip" + std::to_string(i + 1));
            SetRecordText(r.szComments, "Take " + std::to_string(i + 1));
            ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
        }
    }
    void TearDown() override
    {
        // The sheet was made as a child of this widget and goes with it. The raw pointers in the
        // fixture are not valid after this.
        parent.reset();
    }
    // Puts the highlight, the current cell and the position cell on one row. They are separate
    // states of the grid, so setting just one would leave a move starting from whatever the
    // previous case left in the others.
    void GoRow(int row) const
    {
        table->SelectAll();
        table->SelectRow(row);
        table->SetCurCell(0, row);
        table->SetPosCell(0, row);
    }
    std::vector<int> Highlighted() const
    {
        // GetSelItems writes through a bare pointer, so the vector must have its full size first.
        // A negative count is raised to 0, because cast to size_t it would ask for an enormous
        // vector.
        std::vector<int> rows(static_cast<std::size_t>(std::max(table->GetSelCount(), 0)));
        table->GetSelItems(rows.data());
        return rows;
    }
    // Reads the table and not a page, so it shows what was really stored.
    std::string Comments(int row) const
    {
        ECLRECORD r{};
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns a string.
        EXPECT_GE(table->GetRecord(row, &r), 0);
        return std::string(RecordText(r.szComments));
    }

    win::ScriptedBoxes boxes;
    std::unique_ptr<QWidget> parent;
    CECLPropertySheet* sheet = nullptr;
    CommentsPage* first = nullptr;
    CommentsPage* second = nullptr;
    CECLTable* table = nullptr;
};

} // namespace

TEST_F(SheetTest, TabsAreTheTableThenThePagesGiven)
{
    ASSERT_EQ(sheet->count(), 3);
    EXPECT_EQ(sheet->tabText(0), "Table");
    EXPECT_EQ(sheet->tabText(1), "First");
    EXPECT_EQ(sheet->tabText(2), "Second");
    EXPECT_EQ(sheet->windowTitle(), "Properties");
    EXPECT_EQ(first->GetTable(), table);
    // The grid sits at its place in the table page.
    EXPECT_EQ(table->GetWidget()->parentWidget(), sheet->TablePage());
    // QRect built from two points takes both corners as inside, so this is 650 wide (657 - 8 + 1)
    // and 140 high (149 - 10 + 1).
    EXPECT_EQ(table->GetWidget()->geometry(), QRect(QPoint(8, 10), QPoint(657, 149)));

    // The program's own sheet, with however many pages there are today.
    CECLPropertySheet plain(parent.get());
    EXPECT_EQ(plain.tabText(0), "Table");
    // One tab is the table's own, the rest are parameter pages.
    EXPECT_EQ(static_cast<int>(plain.ParameterPages().size()), plain.count() - 1);
}

TEST_F(SheetTest, ProgramsPagesAreMadeWhenFirstNeededOrWhenTheLoopRunsAndHoldTheTable)
{
    // The same checks run twice with a fresh host and sheet: once choosing the tab straight away,
    // once after pending events have been handled. Both orders must end with the same pages.
    for (const bool loopFirst : {false, true}) {
        SCOPED_TRACE(loopFirst ? "after the event loop ran" : "before the event loop ran");
        QWidget host;
        host.resize(730, 280);
        auto* plain = new CECLPropertySheet(&host);
        plain->setGeometry(0, 12, 690, 210);
        ASSERT_TRUE(plain->Create());
        CECLTable* own = plain->GetTable();
        ASSERT_GE(own->AddRecord(Record("Opening"), false, 1, true), 0);
        // The page chosen later has to load this row.
        own->SetCurCell(0, 0);
        plain->SetTable();
        // The table and ten pages. The count and the tab titles must be right already here, before
        // a tab has been chosen or the loop has run.
        ASSERT_EQ(plain->count(), 11);
        EXPECT_EQ(plain->tabText(6), "Source");
        if (loopFirst)
            QCoreApplication::processEvents();

        // Choosing a tab shows its page, on the table's current row.
        plain->setCurrentIndex(6);
        CPageEcl* page = plain->ActiveParameterPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(plain->widget(6), page);
        EXPECT_EQ(page->Title(), "Source");
        const QList<QLineEdit*> edits = page->findChildren<QLineEdit*>();
        // The test does not depend on which field shows the clip's name: one edit on the page with
        // the text "Opening" is enough to prove that the row was loaded.
        EXPECT_TRUE(std::any_of(edits.begin(), edits.end(), [](const QLineEdit* e) { return e->text() == "Opening"; }));
        // Every page holds the table it was given before it was made.
        ASSERT_EQ(static_cast<int>(plain->ParameterPages().size()), 10);
        // Page i sits at tab i + 1 because tab 0 is the table; "Source" at tab 6 is therefore page
        // 5.
        for (std::size_t i = 0; i < plain->ParameterPages().size(); ++i) {
            EXPECT_EQ(plain->ParameterPages()[i]->GetTable(), own);
            EXPECT_EQ(plain->widget(static_cast<int>(i) + 1), plain->ParameterPages()[i]);
            EXPECT_EQ(plain->tabText(static_cast<int>(i) + 1), plain->ParameterPages()[i]->Title());
        }
        // Filling in the other pages must not have moved the selection.
        EXPECT_EQ(plain->currentIndex(), 6);
    }
}

TEST_F(SheetTest, TablePageMovesTheGridFromItsPositionAndStopsAtTheEnds)
{
    // The moves are lambdas without captures, so they convert to plain function pointers and fit
    // in this table.
    struct Case {
        int from;
        void (*move)(CECLPropertySheet&);
        int to;
    };
    // Inside this test the name hides the fixture's page called first.
    const auto first = [](CECLPropertySheet& s) { s.OnGotoFirstRow(); };
    const auto previous = [](CECLPropertySheet& s) { s.OnGotoPreviousRow(); };
    const auto next = [](CECLPropertySheet& s) { s.OnGotoNextRow(); };
    const auto last = [](CECLPropertySheet& s) { s.OnGotoLastRow(); };
    // Two cases start at an end and must stay there: Previous from row 0 and Next from row 3. The
    // others move, such as Previous from 2 to 1.
    const Case cases[] = {
        {2, first, 0}, {0, previous, 0}, {2, previous, 1}, {1, next, 2}, {3, next, 3}, {0, last, 3},
    };
    for (const Case& c : cases) {
        GoRow(c.from);
        table->SelectRow(0); // a second highlight the move must remove
        c.move(*sheet);
        EXPECT_EQ(table->GetCurRow(), c.to) << "from " << c.from;
        // Checked apart from the current row, because a move has to bring both along. The next
        // move starts from the position.
        EXPECT_EQ(table->GetPosRow(), c.to) << "from " << c.from;
        EXPECT_EQ(Highlighted(), std::vector<int>{c.to}) << "from " << c.from;
    }
    // From the append position Next lands on a row, never past the end.
    table->SetPosCell(0, grid::kAppendRow);
    sheet->OnGotoNextRow();
    EXPECT_EQ(table->GetCurRow(), 3);

    CCmdUI ui(res::ID_GOTO_NEXT_ROW);
    sheet->OnUpdateGotoRow(ui);
    EXPECT_TRUE(ui.IsEnabled());
    table->Reset();
    // The same ui object, still enabled from the check above, goes through again. The handler has
    // to switch it off and not merely leave it alone.
    sheet->OnUpdateGotoRow(ui);
    EXPECT_FALSE(ui.IsEnabled());
    sheet->OnGotoNextRow(); // no rows: nothing to do
    EXPECT_EQ(table->GetRowCountSafe(), 0);
}

TEST_F(SheetTest, ParameterPageStoresItsPendingEditBeforeMoving)
{
    // The row is chosen before the page change, since the page loads the table's current row when
    // it becomes active: row 2, "Take 3".
    GoRow(2);
    sheet->setCurrentIndex(1);
    ASSERT_EQ(sheet->ActiveParameterPage(), first);
    EXPECT_EQ(first->edit->text(), "Take 3");
    // A baseline and not an assumed zero, so that the rows added in SetUp do not matter.
    const int steps = table->ChangeList().GetUndoCount();

    first->edit->setText("Retake");
    // The order inside the move is what counts: the edit is stored in row 2, then row 0 is loaded.
    // The other way round, "Retake" would be overwritten or land in the wrong row.
    sheet->OnGotoFirstRow();
    EXPECT_EQ(Comments(2), "Retake");
    EXPECT_EQ(table->ChangeList().GetUndoCount(), steps + 1);
    EXPECT_EQ(first->GetRow(), 0);
    EXPECT_EQ(first->edit->text(), "Take 1");
    EXPECT_EQ(table->GetCurRow(), 0);

    // Previous on the first row and Next on the last stay, and an unchanged page stores nothing.
    sheet->OnGotoPreviousRow();
    EXPECT_EQ(first->GetRow(), 0);
    sheet->OnGotoLastRow();
    EXPECT_EQ(first->GetRow(), 3);
    EXPECT_EQ(table->GetCurRow(), 3);
    EXPECT_EQ(Highlighted(), std::vector<int>{3});
    sheet->OnGotoNextRow();
    EXPECT_EQ(first->GetRow(), 3);
    EXPECT_EQ(first->edit->text(), "Take 4");
    // Still the one step from "Retake": the three moves since then had no edit to store.
    EXPECT_EQ(table->ChangeList().GetUndoCount(), steps + 1);
}

TEST_F(SheetTest, LeavingAPageStoresItAndTheNextPageLoadsTheCurrentRow)
{
    GoRow(1);
    sheet->setCurrentIndex(1);
    first->edit->setText("Changed on the first page");
    // The page being left stores its text in row 1 before the new page loads that row.
    sheet->setCurrentIndex(2);
    EXPECT_EQ(Comments(1), "Changed on the first page");
    EXPECT_FALSE(first->IsActive());
    EXPECT_TRUE(second->IsActive());
    // "Take 2" here would mean that the second page had loaded before the first one stored.
    EXPECT_EQ(second->edit->text(), "Changed on the first page");

    // Every page is told which row to load; only the active one shows it.
    sheet->LoadRowInAllPages(3);
    EXPECT_EQ(second->edit->text(), "Take 4");
    EXPECT_EQ(second->GetRow(), 3);

    // The encoding row shows in the active page.
    sheet->ShowEncodingRow(0);
    EXPECT_EQ(table->GetEncodingRow(), 0);
    EXPECT_EQ(second->edit->text(), "Take 1");
    table->LeaveEncodingStyle();
}

TEST_F(SheetTest, ShowingPlacesTheSheetUnderTheTitle)
{
    // Hidden first because show() on a visible widget does nothing. The move to (40, 40) gives the
    // show something to put right.
    sheet->hide();
    sheet->move(40, 40);
    sheet->show();
    EXPECT_EQ(sheet->pos(), QPoint(0, 12));
}

// The page base on a real grid: loading a row, committing an edit as one undo step, the
// notifications that commit and those that do not, the row moves, and the digits-only edit.

#include "src/ecl_views/EclNumber.h"
#include "src/ecl_views/PageEcl.h"

#include "tests/ecl/TableFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using ecltest::Record;

// A page with the GOP size and I-frame distance as integer edits and a button that changes
// nothing; it counts how often it was read back into a record.
class GopPage : public CPageEcl {
public:
    enum { kGop = 1001, kIFrame = 1002, kButton = 1003, kCombo = 1004 };

    GopPage() : CPageEcl(999)
    {
        gop = new QLineEdit(this);
        iframe = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Same"), this);
        combo = new QComboBox(this);
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        combo->move(0, 60);
        WatchCombo(combo, kCombo);
        WatchEdit(gop, kGop);
        WatchEdit(iframe, kIFrame);
        WatchButton(button, kButton);
    }

    bool DoDataExchange(bool save) override
    {
        NormalizeIntegerText(save, gop);
        NormalizeIntegerText(save, iframe);
        if (save) {
            m_gop = IntegerText(gop);
            m_iframe = IntegerText(iframe);
        } else {
            gop->setText(QString::number(m_gop));
            iframe->setText(QString::number(m_iframe));
        }
        return true;
    }
    void RecordToPage(const ECLRECORD* record) override
    {
        m_gop = record->nGopSize;
        m_iframe = record->nIFrameDistance;
        EnableControls(record);
    }
    void PageToRecord(ECLRECORD* record) override
    {
        ++stores;
        record->nGopSize = m_gop;
        record->nIFrameDistance = m_iframe;
    }
    void OnPageCommand(int code, int controlId) override { seen.push_back({code, controlId}); }

    QLineEdit* gop;
    QLineEdit* iframe;
    QPushButton* button;
    QComboBox* combo;
    int stores = 0;
    std::vector<std::pair<int, int>> seen;

private:
    int m_gop = 0;
    int m_iframe = 0;
};

class PageEclTest : public ecltest::TableTest {
protected:
    void SetUp() override
    {
        TableTest::SetUp();
        for (int gop : {15, 12, 9})
            ASSERT_GE(table->AddRecord(WithIFrame(Record("clip" + std::to_string(gop), gop), 3), false, 1, true), 0);
        page = std::make_unique<GopPage>();
        page->SetTable(table.get());
    }
    void TearDown() override
    {
        page.reset();
        TableTest::TearDown();
    }
    static ECLRECORD WithIFrame(ECLRECORD r, int iframe)
    {
        r.nIFrameDistance = iframe;
        r.nReferenceDistance = 3;
        return r;
    }
    ECLRECORD Row(int row)
    {
        ECLRECORD r{};
        EXPECT_GE(table->GetRecord(row, &r), 0);
        return r;
    }
    void Activate(int row)
    {
        table->SetCurCell(0, row);
        ASSERT_TRUE(page->OnSetActive());
    }
    // Types a value and leaves the edit, as the operator does.
    void Enter(QLineEdit* edit, const QString& text, int id)
    {
        edit->setText(text);
        page->OnCommand(CPageEcl::kEditKillFocus, id);
    }
    int Undos() { return table->ChangeList().GetUndoCount(); }

    std::unique_ptr<GopPage> page;
};

TEST_F(PageEclTest, ActivationLoadsTheCurrentRowAndAnEditCommitsAsOneUndoStep)
{
    Activate(1);
    EXPECT_EQ(page->GetRow(), 1);
    EXPECT_EQ(page->gop->text(), "12");

    Enter(page->gop, "24", GopPage::kGop);
    EXPECT_EQ(Row(1).nGopSize, 24);
    EXPECT_EQ(Undos(), 1);

    table->Undo();
    EXPECT_EQ(Row(1).nGopSize, 12);
    // The other rows were never touched.
    EXPECT_EQ(Row(0).nGopSize, 15);
    EXPECT_EQ(Row(2).nGopSize, 9);
}

TEST_F(PageEclTest, TheRecordCheckCorrectionIsStoredAndShown)
{
    Activate(0);
    // GOP 10 is no multiple of the I-frame distance 3: the check makes the distance 10 too.
    Enter(page->gop, "10", GopPage::kGop);
    EXPECT_EQ(Row(0).nGopSize, 10);
    EXPECT_EQ(Row(0).nIFrameDistance, 10);
    EXPECT_EQ(page->iframe->text(), "10");
    EXPECT_EQ(Undos(), 1);
}

TEST_F(PageEclTest, NothingChangedMakesNoUndoStep)
{
    Activate(0);
    Enter(page->gop, "15", GopPage::kGop);    // typed back to what it was
    page->button->click();                     // a button clicked to its current state
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(page->stores, 2);
}

TEST_F(PageEclTest, OnlyTheCommittingNotificationsStore)
{
    Activate(0);
    page->gop->setText("30");
    page->OnCommand(CPageEcl::kEditChange, GopPage::kGop);
    EXPECT_EQ(Row(0).nGopSize, 15);
    EXPECT_EQ(page->stores, 0);
    // The page's own handler still hears it, after the commit.
    ASSERT_FALSE(page->seen.empty());
    EXPECT_EQ(page->seen.back(), std::make_pair(int(CPageEcl::kEditChange), int(GopPage::kGop)));

    for (int code : {CPageEcl::kEditKillFocus, CPageEcl::kComboDropDown, CPageEcl::kButtonClicked,
                     CPageEcl::kComboSelChange, CPageEcl::kComboKillFocus}) {
        SCOPED_TRACE(code);
        const int before = page->stores;
        page->OnCommand(code, GopPage::kGop);
        EXPECT_EQ(page->stores, before + 1);
    }
    EXPECT_EQ(Row(0).nGopSize, 30);
    EXPECT_EQ(Undos(), 1);
}

TEST_F(PageEclTest, IntegerEditsReadAsAtoiWithoutAMessage)
{
    Activate(2);
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"12abc", 12}, {"", 0}, {"  -7x", -7}, {"99999999999", 2147483647}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(page->iframe, QString::fromLatin1(c.typed), GopPage::kIFrame);
        EXPECT_EQ(page->iframe->text(), QString::number(Row(2).nIFrameDistance));
    }
    Enter(page->gop, "12abc", GopPage::kGop);
    EXPECT_EQ(Row(2).nGopSize, 12);
    EXPECT_EQ(page->gop->text(), "12");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PageEclTest, WithNoCurrentCellThePageEditsTheNoSelectionRecordWithoutUndo)
{
    table->SetCurCell(-1, -1);
    ASSERT_TRUE(page->OnSetActive());
    EXPECT_LT(page->GetRow(), 0);
    Enter(page->gop, "6", GopPage::kGop);
    EXPECT_EQ(table->GetNoSelectionRecord().nGopSize, 6);
    EXPECT_EQ(Undos(), 0);
    EXPECT_EQ(Row(0).nGopSize, 15);
}

TEST_F(PageEclTest, RowMovesStoreFirstAndStopAtTheEnds)
{
    Activate(0);
    page->GoPrevRow();
    EXPECT_EQ(page->GetRow(), 0);
    EXPECT_EQ(page->stores, 0); // not even a store

    page->gop->setText("5"); // pending, still in the edit
    page->GoNextRow();
    EXPECT_EQ(Row(0).nGopSize, 5);
    EXPECT_EQ(page->GetRow(), 1);
    EXPECT_EQ(table->GetCurRow(), 1);
    EXPECT_EQ(page->gop->text(), "12");

    page->GoLastRow();
    EXPECT_EQ(page->GetRow(), 2);
    EXPECT_EQ(table->GetCurRow(), 2);
    EXPECT_EQ(table->GetSelCount(), 1);
    const int stores = page->stores;
    page->GoNextRow();
    page->GoLastRow();
    EXPECT_EQ(page->GetRow(), 2);
    EXPECT_EQ(page->stores, stores);

    page->GoFirstRow();
    EXPECT_EQ(page->GetRow(), 0);
    EXPECT_EQ(table->GetCurRow(), 0);
    EXPECT_EQ(page->gop->text(), "5");
}

TEST_F(PageEclTest, LeavingThePageStoresItsLastEditAndAnInactivePageDoesNothing)
{
    Activate(1);
    page->gop->setText("48");
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_EQ(Row(1).nGopSize, 48);
    EXPECT_FALSE(page->IsActive());

    page->gop->setText("96");
    page->OnCommand(CPageEcl::kEditKillFocus, GopPage::kGop);
    EXPECT_EQ(page->LoadRow(0), 0);
    EXPECT_EQ(Row(1).nGopSize, 48);
    page->GoFirstRow();
    EXPECT_EQ(page->GetRow(), 1);
    EXPECT_EQ(Undos(), 1);

    // A later activation commits again: the guard did not stay up.
    Activate(1);
    Enter(page->gop, "60", GopPage::kGop);
    EXPECT_EQ(Row(1).nGopSize, 60);
}

TEST_F(PageEclTest, RealFocusChangesCommit)
{
    parent->show();
    page->setParent(parent.get());
    page->show();
    Activate(0);
    page->gop->setFocus();
    QApplication::setActiveWindow(parent.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(parent.get()) || page->gop->hasFocus());
    page->gop->setFocus();
    QTest::keyClick(page->gop, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(page->gop, "33");
    EXPECT_EQ(Row(0).nGopSize, 15); // typing alone commits nothing
    page->iframe->setFocus();
    Pump();
    EXPECT_EQ(Row(0).nGopSize, 33);
    EXPECT_EQ(Undos(), 1);
}

TEST_F(PageEclTest, DroppingAComboListDownCommitsEachTime)
{
    parent->show();
    page->setParent(parent.get());
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    Activate(0);
    for (int value : {21, 24}) {
        page->gop->setText(QString::number(value));
        EXPECT_EQ(Row(0).nGopSize, value == 21 ? 15 : 21); // typing alone commits nothing
        page->combo->showPopup();
        Pump();
        EXPECT_EQ(Row(0).nGopSize, value);
        page->combo->hidePopup();
        Pump();
    }
    const auto drops = std::count(page->seen.begin(), page->seen.end(),
                                  std::pair<int, int>(CPageEcl::kComboDropDown, GopPage::kCombo));
    EXPECT_EQ(drops, 2);
}

// Typing into a digits-only edit: each case starts from text and caret, types keys, and expects
// the text and caret after.
TEST(EclNumberTest, TypingRules)
{
    const struct {
        const char* start;
        int caret;
        int max;
        QString keys;
        const char* text;
        int caretAfter;
    } cases[] = {
        {"12", 1, 2, "3", "13", 1},  // overtypes the digit at the caret, stays on the last position
        {"12", 2, 2, "3", "12", 2},  // after the last digit: nothing
        {"12", 0, 2, "45", "45", 1},
        {"", 0, 4, "123", "123", 3}, // appends at the end
        {"1234", 0, 4, "56789", "5679", 3}, // the last position keeps taking digits
        {"12", 1, 2, "a- ", "12", 1},  // letters and the rest are dropped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + std::string(" ") + c.keys.toStdString());
        CEclNumber edit;
        edit.SetMaxDigits(c.max);
        edit.setText(QString::fromLatin1(c.start));
        edit.setCursorPosition(c.caret);
        QTest::keyClicks(&edit, c.keys);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter);
    }
}

TEST(EclNumberTest, BackspaceDeleteAndPasteKeepOnlyDigits)
{
    CEclNumber edit;
    edit.SetMaxDigits(4);
    edit.setText("12");
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.setCursorPosition(0);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "12");

    QGuiApplication::clipboard()->setText("9a8-7");
    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "1987");
    EXPECT_EQ(edit.cursorPosition(), 3);
}

} // namespace

// The grid used the way a person uses it: clicks, Shift and Ctrl clicks, keys, scrolling, column
// drags and in-place edits, each reaching the parent as the notifications the table acts on; and
// a screenshot of a filled grid.

#include "GridFixture.h"

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

namespace gridtest {
namespace {

using GridUser = GridFixture;

// Drives the grid with simulated mouse and key events and checks both the notifications gathered
// in notes and the state the grid reports through TBLM messages. Tests clear notes before a step
// whose exact sequence matters, as Codes lists everything gathered since. The fixture's parent
// takes part in the exchange: actLikeTable lets it start edits and answerQueries lets it approve
// what the grid asks, and tests switch either off to see the grid hold back. Where an editor
// closes or focus moves, the test waits up to kWaitMs milliseconds for the result.
constexpr int kWaitMs = 5000;

TEST_F(GridUser, ClicksHighlightAndNotify)
{
    Fill(6);
    // The column comes first and the row second, as in the TBLM_SETCURCELL calls, so this is
    // column 0 of row 2.
    Click(0, 2);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_CELL_MOUSE, TBLN_ROW_CHANGED}));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().id, kControlId);
    EXPECT_EQ(notes.front().from, static_cast<win::LPARAM>(grid));
    const Note* mouse = Last(TBLN_CELL_MOUSE);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->row, 2);
    EXPECT_EQ(mouse->column, 0);
    EXPECT_EQ(mouse->kind, 1);
    EXPECT_EQ(Send(TBLM_GETCURROW), 2);
    EXPECT_EQ(Highlighted(), std::vector<int>{2});

    notes.clear();
    Click(4, 2);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_CELL_MOUSE, TBLN_CURRENT_ROW_CLICKED}))
        << "a click on the current row";
    // The row stayed the same, so no row change was sent, yet the current column still moved to 4.
    EXPECT_EQ(Send(TBLM_GETCURCOLUMN), 4);

    notes.clear();
    // Shift extends the highlight from the current row 2 to the clicked row 4. The Ctrl clicks
    // that follow toggle single rows: 0 is added, then 3 is taken out.
    Click(0, 4, Qt::ShiftModifier);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_CELL_MOUSE, TBLN_ROW_CHANGED}));
    EXPECT_EQ(Highlighted(), (std::vector<int>{2, 3, 4}));
    Click(0, 0, Qt::ControlModifier);
    EXPECT_EQ(Highlighted(), (std::vector<int>{0, 2, 3, 4}));
    Click(0, 3, Qt::ControlModifier);
    EXPECT_EQ(Highlighted(), (std::vector<int>{0, 2, 4}));
    // The list was last cleared before the Shift click, so this covers all three modified clicks.
    EXPECT_FALSE(Saw(TBLN_CURRENT_ROW_CLICKED)) << "Shift and Ctrl clicks keep the highlight";

    notes.clear();
    Click(2, 5, Qt::NoModifier, Qt::RightButton);
    ASSERT_NE(Last(TBLN_CELL_MOUSE), nullptr);
    EXPECT_EQ(Last(TBLN_CELL_MOUSE)->kind, 2);
    EXPECT_EQ(Last(TBLN_CELL_MOUSE)->row, 5);

    // Clicking below the last row is no cell.
    notes.clear();
    // The point is 3 pixels above the bottom of the viewport, which works as long as six rows do
    // not fill its height.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() - 3));
    EXPECT_TRUE(Codes().empty());
}

TEST_F(GridUser, RowHeaderClickHighlightsTheRow)
{
    Fill(5);
    // Makes row 0 current first, so that the header click on row 3 is a real row change.
    Click(0, 0);
    notes.clear();
    QHeaderView* rows = view->verticalHeader();
    // Section positions are relative to the header's viewport, which is also where the click is
    // sent; half the section's height puts it in the middle of row 3.
    const QPoint at(rows->width() / 2, rows->sectionViewportPosition(3) + rows->sectionSize(3) / 2);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_ROW_HEADER, TBLN_ROW_CHANGED}));
    ASSERT_NE(Last(TBLN_ROW_HEADER), nullptr);
    EXPECT_EQ(Last(TBLN_ROW_HEADER)->row, 3);
    EXPECT_EQ(Send(TBLM_GETCURROW), 3);
    EXPECT_EQ(Highlighted(), std::vector<int>{3});
}

TEST_F(GridUser, KeysMoveHighlightAndReachTheParent)
{
    Fill(6);
    Click(0, 1);
    notes.clear();
    // The key notification comes ahead of the row change it causes, in the same order as with a
    // click.
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_KEY_MOVE, TBLN_ROW_CHANGED}));
    EXPECT_EQ(Send(TBLM_GETCURROW), 2);
    EXPECT_EQ(Highlighted(), std::vector<int>{2});

    notes.clear();
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(Codes(), std::vector<int>{TBLN_KEY_MOVE}) << "same row";
    EXPECT_EQ(Send(TBLM_GETCURCOLUMN), 1);

    notes.clear();
    // Unlike a plain Down, Shift with Down sends the row change without TBLN_KEY_MOVE. Two presses
    // extend the highlight from row 2 to row 4, which is the row the key cases below expect.
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_ROW_CHANGED, TBLN_ROW_CHANGED}));
    EXPECT_EQ(Highlighted(), (std::vector<int>{2, 3, 4}));

    // The expected kind is the key's code, with kNotifyKeyCtrl added as a flag when Ctrl is held.
    // Letters match their uppercase character, and Delete is passed on with Qt's own key value.
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int kind;
    } cases[] = {
        {Qt::Key_C, Qt::ControlModifier, 'C' | kNotifyKeyCtrl},
        {Qt::Key_V, Qt::ControlModifier, 'V' | kNotifyKeyCtrl},
        {Qt::Key_X, Qt::ControlModifier, 'X' | kNotifyKeyCtrl},
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Delete, Qt::NoModifier, Qt::Key_Delete},
    };
    for (const Case& c : cases) {
        notes.clear();
        QTest::keyClick(view, c.key, c.mods);
        EXPECT_EQ(Codes(), std::vector<int>{TBLN_KEY}) << c.kind;
        ASSERT_NE(Last(TBLN_KEY), nullptr);
        EXPECT_EQ(Last(TBLN_KEY)->kind, c.kind);
        EXPECT_EQ(Last(TBLN_KEY)->row, 4);
    }
    EXPECT_EQ(Highlighted(), (std::vector<int>{2, 3, 4})) << "keys the grid leaves alone";
}

TEST_F(GridUser, ScrollingAndFocusNotify)
{
    // Sixty rows are more than the view can show, so a page step has somewhere to go.
    Fill(60);
    Send(TBLM_SETCURCELL, 0, 10);
    notes.clear();
    // Acts on the scroll bar directly, so the current cell is not involved and the highlight must
    // stay on row 10.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Codes(), std::vector<int>{TBLN_SCROLL_MOVE});
    EXPECT_GT(Send(TBLM_GETTOPROW), 0);
    EXPECT_EQ(Highlighted(), std::vector<int>{10});

    notes.clear();
    // Highlights every row first, so that the return to row 10 alone can be seen as the effect of
    // the focus notification.
    Send(TBLM_SELECTALL);
    // Takes the focus away so that the view can gain it again. As a local child of parent it is
    // destroyed at the end of the test, and its destructor removes it from parent's children.
    QWidget other(&parent);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.setFocus();
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Saw(TBLN_FOCUS); }, kWaitMs));
    EXPECT_EQ(Highlighted(), std::vector<int>{10}) << "the table's answer to the focus";
}

TEST_F(GridUser, InPlaceEditOfATextCell)
{
    Fill(4);
    // The first press moves to row 1 and reports the row change. The double-click then reports the
    // cell again with kNotifyKindEdit, and the parent answers that by starting the edit, which
    // brings TBLN_EDIT_BEGIN.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCenter(0, 1));
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_CELL_MOUSE, TBLN_ROW_CHANGED, TBLN_CELL_MOUSE,
                                         TBLN_EDIT_BEGIN}));
    ASSERT_NE(Last(TBLN_CELL_MOUSE), nullptr);
    EXPECT_EQ(Last(TBLN_CELL_MOUSE)->kind, kNotifyKindEdit);
    EXPECT_EQ(savedText, "Clip2") << "the parent reads the cell at the start";
    EXPECT_FALSE(editingAtBegin) << "sent before the editor opens";
    // Mode 0 asks whether an editor is open and changes nothing; 1 opens one on the current cell
    // and 3 closes it, storing the text if the parent agrees.
    ASSERT_EQ(Send(TBLM_EDITMODE, 0), 1);
    auto* editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Clip2");

    notes.clear();
    // The typed text replaces "Clip2" and is not added to it, so this relies on the editor opening
    // with its content selected.
    QTest::keyClicks(editor, "Renamed clip");
    QTest::keyClick(editor, Qt::Key_Return);
    // Closing may finish only once events are processed, so the test polls before it compares the
    // notifications.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Send(TBLM_EDITMODE, 0) == 0; }, kWaitMs));
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_QUERY_A, TBLN_MODIFIED, TBLN_EDIT_ENDED}));
    ASSERT_NE(Last(TBLN_EDIT_ENDED), nullptr);
    EXPECT_EQ(Last(TBLN_EDIT_ENDED)->row, 1);
    EXPECT_EQ(Last(TBLN_EDIT_ENDED)->column, 0);
    EXPECT_EQ(CellText(0, 1), "Renamed clip");

    // The parent puts the old text back from its answer to 12, as the table's cell check does.
    notes.clear();
    Send(TBLM_SETCURCELL, 0, 2);
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_EQ(Send(TBLM_EDITMODE, 0), 1);
    editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Other");
    // Ending the edit by message takes effect before Send returns, so the next check needs no
    // wait.
    Send(TBLM_EDITMODE, 3);
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    EXPECT_EQ(CellText(0, 2), "Other");
    // TBLM_SETPOSCELL picks the cell that the following TBLM_SETCELLTEXT writes to. savedText
    // holds "Clip3", read when this second edit began.
    Send(TBLM_SETPOSCELL, 0, 2);
    Send(TBLM_SETCELLTEXT, 0, savedText.c_str());
    EXPECT_EQ(CellText(0, 2), "Clip3");
}

TEST_F(GridUser, InPlaceEditOfNumberCells)
{
    Fill(3);
    Click(5, 0);
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_EQ(Send(TBLM_EDITMODE, 0), 1);
    auto* editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    notes.clear();
    // The remaining characters join up to 7500, the value looked for in the packed row below.
    QTest::keyClicks(editor, "75x00");  // the letter is refused
    QTest::keyClick(editor, Qt::Key_Enter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Send(TBLM_EDITMODE, 0) == 0; }, kWaitMs));
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_QUERY_A, TBLN_MODIFIED, TBLN_EDIT_ENDED}));
    std::vector<char> row(2384);
    Send(TBLM_SETPOSCELL, 0, 0);
    ASSERT_EQ(Send(TBLM_GETROWDATA, 0, row.data()), kRowSize);
    std::int32_t rate = 0;
    // Reads the stored integer itself from byte 312 of the row, where this column's number lies,
    // and so checks the data and not its display.
    std::memcpy(&rate, row.data() + 312, 4);
    EXPECT_EQ(rate, 7500);

    // A 2-byte number takes only what fits in 2 bytes; beyond it the cell keeps its value.
    Send(TBLM_SETCURCELL, 2, 1);
    QTest::keyClick(view, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    notes.clear();
    // 40000 would fit the cell's four bytes but exceeds 32767, the largest value for a declared
    // size of 2.
    QTest::keyClicks(editor, "40000");
    QTest::keyClick(editor, Qt::Key_Return);
    // Gives a delayed close the chance to happen, so that an editor still open afterwards really
    // means Return was refused.
    QCoreApplication::processEvents();
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 1) << "Return takes no number beyond the range";
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    EXPECT_FALSE(Saw(TBLN_MODIFIED));
    // Leaving by Escape asks TBLN_QUERY_B, where storing asks TBLN_QUERY_A, and the end is
    // reported even though nothing was modified.
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_QUERY_B, TBLN_EDIT_ENDED}));
    EXPECT_EQ(CellText(2, 1), "-2");

    Send(TBLM_SETCURCELL, 2, 1);
    QTest::keyClick(view, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    // The lowest value two bytes can hold must still be accepted.
    QTest::keyClicks(editor, "-32768");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Send(TBLM_EDITMODE, 0) == 0; }, kWaitMs));
    EXPECT_EQ(CellText(2, 1), "-32768");
}

TEST_F(GridUser, ReadOnlyCellsNeverOpenAnEditor)
{
    Fill(2);
    // Column 1 is read-only. The double-click is still reported as an edit request, but no editor
    // opens and so no TBLN_EDIT_BEGIN follows.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCenter(1, 0));
    ASSERT_NE(Last(TBLN_CELL_MOUSE), nullptr);
    EXPECT_EQ(Last(TBLN_CELL_MOUSE)->kind, kNotifyKindEdit);
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    EXPECT_FALSE(Saw(TBLN_EDIT_BEGIN));

    // Without a parent that starts editing, a double-click on an editable cell opens nothing.
    actLikeTable = false;
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, CellCenter(0, 1));
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    // Typing on a cell must not open an editor either, so the letters leave the text as it was.
    QTest::keyClicks(view, "typed");
    EXPECT_EQ(CellText(0, 1), "Clip2");
}

TEST_F(GridUser, QueriesGateTheEdit)
{
    Fill(2);
    Send(TBLM_SETCURCELL, 0, 0);
    // Opens the editor by message, with no mouse or key event involved.
    ASSERT_EQ(Send(TBLM_EDITMODE, 1), 1);
    auto* editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Dropped");
    notes.clear();
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_QUERY_B, TBLN_EDIT_ENDED}));
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    EXPECT_EQ(CellText(0, 0), "Clip1");

    // A parent that does not answer keeps Escape from dropping the edit and the text from
    // being stored.
    answerQueries = false;
    ASSERT_EQ(Send(TBLM_EDITMODE, 1), 1);
    editor = qobject_cast<QLineEdit*>(Editor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Kept open");
    QTest::keyClick(editor, Qt::Key_Escape);
    // The unanswered query counts as a no, so the same editor stays open for the next step.
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 1);
    notes.clear();
    // Without an answer, mode 3 still ends the edit but drops the text: there is no TBLN_MODIFIED
    // between the two codes, and the cell keeps "Clip1".
    Send(TBLM_EDITMODE, 3);
    EXPECT_EQ(Codes(), (std::vector<int>{TBLN_QUERY_A, TBLN_EDIT_ENDED}));
    EXPECT_EQ(CellText(0, 0), "Clip1");
}

TEST_F(GridUser, DraggedColumnWidthsAreKept)
{
    Fill(2);
    QHeaderView* header = view->horizontalHeader();
    // Plays a press, a move and a release on the header, by pixels to the right of the column's
    // edge.
    auto drag = [&](int column, int by) {
        QWidget* vp = header->viewport();
        // The last pixel of the section lies within the grip where the header starts a resize and
        // not a click on the section.
        const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
        const QPoint from(edge, header->height() / 2);
        const QPoint to(edge + by, header->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        // A move has no button of its own, but must report the left one as held; otherwise the
        // header takes it for hovering and does not resize.
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    };
    drag(0, 40);
    EXPECT_EQ(Codes(), std::vector<int>{TBLN_QUERY_C});
    // The column was 120 wide, so dragging by 40 gives 160. The whole drag asks the parent once.
    EXPECT_EQ(Send(TBLM_GETCOLUMNWIDTH, 0), 160);
    answerQueries = false;
    drag(2, 25);
    // The drag went to 85 before the unanswered query put the width back to 60.
    EXPECT_EQ(Send(TBLM_GETCOLUMNWIDTH, 2), 60) << "refused: the width goes back";
    EXPECT_EQ(Send(TBLM_GETCOLUMNWIDTH, 0), 160);
}

TEST_F(GridUser, Screenshot)
{
    parent.resize(700, 360);
    view->resize(680, 340);
    const char* modes[] = {"Scheduler Only", "Scheduler & VTR", "VTR Only"};
    // Varies the rows for the picture: every fourth is named APPEND, the numbers run from -6 to 5
    // and the rates from 4000 to 6750.
    for (int i = 0; i < 12; ++i)
        Append(Row(i % 4 == 3 ? "APPEND" : "/media/clips/Clip" + std::to_string(i + 1) + ".mpg",
                   "00:0" + std::to_string(i % 6) + ":1" + std::to_string(i % 10) + ":05",
                   i - 6, i % 3, 4000 + 250 * i, "", modes[i % 3]));
    // A clip being encoded, two highlighted rows, the current cell on row 5.
    TBLCOLORS encoding{{0x0000FFFF, 0x00000000, kDefaultColor, kDefaultColor}};
    // Chooses row 2 as the target of the colours sent next. 0x0000FFFF is red plus green, so the
    // row is yellow with black text.
    Send(TBLM_SETPOSCELL, 0, 2);
    Send(TBLM_SETROWCOLORS, 0, &encoding);
    Send(TBLM_SELECTROW, 1, 5);
    Send(TBLM_SELECTROW, 1, 6);
    Send(TBLM_SETCURCELL, 5, 5);
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString path = QStringLiteral(KIV_GRID_SHOT_DIR "/grid.png");
    ASSERT_TRUE(shot.save(path));
    // Loads the saved file again, which proves it is a readable image. Equal sizes hold when one
    // widget unit is one pixel.
    EXPECT_EQ(QImage(path).size(), view->size());
    // The frame of the current cell is drawn in its colour (0x8080: olive).
    const QRect cell = view->visualRect(view->model()->index(5, 5))
                           .translated(view->viewport()->mapTo(view, QPoint(0, 0)));
    // The image covers the whole view with its headers, while visualRect counts from the viewport,
    // hence the shift above. The sample is taken one pixel inside the left edge at mid height, on
    // the frame and away from the text.
    EXPECT_EQ(shot.pixelColor(cell.left() + 1, cell.center().y()), QColor(0x80, 0x80, 0x00));
}

} // namespace
} // namespace gridtest

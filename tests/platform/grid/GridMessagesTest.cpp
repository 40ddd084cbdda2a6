// The grid window's messages as the clip table sends them: results, positions, packed rows,
// highlights, columns, colours, and the answer -2 from a handle that is not a grid.

#include "GridFixture.h"

#include "platform/win/Profile.h"

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>

namespace gridtest {
namespace {

using GridMessages = GridFixture;

// The cases run in order on one grid and each starts from the state the ones before it left, so a
// case that is added, moved or removed can change the results expected further down. An empty name
// continues the case above it.
TEST_F(GridMessages, ContractTable)
{
    Fill(3);
    // Filled by the "title" case in the middle of the table and compared after the loop. The extra
    // byte is for the terminating zero.
    char title[kMaxColumnString + 1] = {};
    struct Case {
        const char* what;
        win::UINT message;
        win::WPARAM w;
        win::LPARAM l;
        // Usually a value, or 0 for success and -1 for refusal. Insert and delete answer with the
        // row they acted on: with three rows, inserting at position 3 gives 3 and the count
        // becomes 4, inserting at 9 gives -1, and deleting row 3 gives 3 again.
        win::LRESULT result;
    } cases[] = {
        {"column count", TBLM_GETCOLUMNCOUNT, 0, 0, 7},
        {"row count", TBLM_GETROWCOUNT, 0, 0, 3},
        {"flags", TBLM_GETCOLUMNFLAGS, 1, 0, 0x149},
        {"hidden flags", TBLM_GETCOLUMNFLAGS, 3, 0, 0x161},
        {"flags of no column", TBLM_GETCOLUMNFLAGS, 7, 0, -1},
        {"column arg is 16-bit", TBLM_GETCOLUMNFLAGS, 0x10001, 0, 0x149},
        {"type text", TBLM_GETCOLUMNTYPE, 0, 0, kCellText},
        {"type number", TBLM_GETCOLUMNTYPE, 2, 0, kCellNumber},
        {"id", TBLM_GETCOLUMNID, 6, 0, 86},
        {"width", TBLM_GETCOLUMNWIDTH, 0, 0, 120},
        {"hidden width", TBLM_GETCOLUMNWIDTH, 3, 0, 90},
        {"title", TBLM_GETCOLUMNTITLE, 2, reinterpret_cast<win::LPARAM>(title), 0},
        {"title without buffer", TBLM_GETCOLUMNTITLE, 2, 0, -1},
        {"find", TBLM_FINDCOLUMN, 0, reinterpret_cast<win::LPARAM>("VTR #"), 4},
        {"find none", TBLM_FINDCOLUMN, 0, reinterpret_cast<win::LPARAM>("Nothing"), -1},
        {"no current row yet", TBLM_GETCURROW, 0, 0, -1},
        {"no current column yet", TBLM_GETCURCOLUMN, 0, 0, -1},
        {"set current", TBLM_SETCURCELL, 2, 1, 0},
        {"current row", TBLM_GETCURROW, 0, 0, 1},
        {"current column", TBLM_GETCURCOLUMN, 0, 0, 2},
        {"current past the rows", TBLM_SETCURCELL, 0, 3, -1},
        {"current kept", TBLM_GETCURROW, 0, 0, 1},
        {"position", TBLM_SETPOSCELL, 4, 2, 0},
        {"position row", TBLM_GETPOSROW, 0, 0, 2},
        {"position column", TBLM_GETPOSCOLUMN, 0, 0, 4},
        {"append position", TBLM_SETPOSCELL, 0, -2, 0},
        {"append position row", TBLM_GETPOSROW, 0, 0, -2},
        {"no row data at -2", TBLM_GETROWDATA, 0, 0, -1},
        {"no delete at -2", TBLM_DELETEROW, 0, 0, -1},
        {"no row colours at -2", TBLM_SETROWCOLORS, 0, 0, -1},
        {"position past the rows", TBLM_SETPOSCELL, 0, 3, 0},
        {"kept as given", TBLM_GETPOSROW, 0, 0, 3},
        {"insert at the count appends", TBLM_INSERTROW, 0, 0, 3},
        {"insert past the count", TBLM_SETPOSCELL, 0, 9, 0},
        {"", TBLM_INSERTROW, 0, 0, -1},
        {"", TBLM_GETROWCOUNT, 0, 0, 4},
        {"delete row 3", TBLM_SETPOSCELL, 0, 3, 0},
        {"", TBLM_DELETEROW, 0, 0, 3},
        {"", TBLM_GETROWCOUNT, 0, 0, 3},
        {"position stays after delete", TBLM_GETPOSROW, 0, 0, 3},
        {"no highlight", TBLM_GETSELCOUNT, 0, 0, 0},
        {"highlight", TBLM_SELECTROW, 1, 2, 0},
        {"", TBLM_SELECTROW, 1, 0, 0},
        {"highlight of no row", TBLM_SELECTROW, 1, 5, -1},
        {"two highlighted", TBLM_GETSELCOUNT, 0, 0, 2},
        {"highlight leaves current", TBLM_GETCURROW, 0, 0, 1},
        {"unhighlight", TBLM_SELECTROW, 0, 2, 0},
        {"", TBLM_GETSELCOUNT, 0, 0, 1},
        {"select all removes highlights", TBLM_SELECTALL, 0, 0, 0},
        {"", TBLM_GETSELCOUNT, 0, 0, 0},
        {"not editing", TBLM_EDITMODE, 0, 0, 0},
        {"no editing on read-only", TBLM_SETCURCELL, 1, 0, 0},
        {"", TBLM_EDITMODE, 1, 0, 0},
        {"", TBLM_EDITMODE, 0, 0, 0},
        {"prepare delete", TBLM_PREPAREDELETE, 0, 0, 0},
        {"style", TBLM_SETSTYLE, 0, 0x503040F0, 0},
        {"notify result", TBLM_SETNOTIFYRESULT, 0, 1, 0},
        {"top row", TBLM_GETTOPROW, 0, 0, 0},
        {"too many columns", TBLM_SETCOLUMNCOUNT, kMaxColumns + 1, 0, -1},
        {"", TBLM_GETCOLUMNCOUNT, 0, 0, 7},
    };
    // The column case with 0x10001 expects 0x149 because only the low 16 bits count, which leaves
    // column 1.
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.message, c.w, c.l), c.result)
            << c.what << " (message 0x" << std::hex << c.message << ")";
    EXPECT_STREQ(title, "Pedestal R");
    // Holds although the table changes the current cell, the highlights and the rows:
    // notifications are for what the user does.
    EXPECT_TRUE(notes.empty()) << "messages raise no notifications";
}

TEST_F(GridMessages, EveryMessageWithoutAWindowAnswersMinusTwo)
{
    // Kept aside because the grid member gets a new handle at the end, while the checks need the
    // dead one.
    const win::HWND gone = grid;
    Fill(1);
    ASSERT_TRUE(DestroyGridWindow(gone));
    EXPECT_FALSE(DestroyGridWindow(gone));
    EXPECT_EQ(GridWidget(gone), nullptr);
    // Real memory of more than a packed row, so that the messages which take a pointer are given a
    // valid one.
    char buffer[2384];
    for (win::UINT m : {TBLM_RESET, TBLM_GETCOLUMNCOUNT, TBLM_GETROWCOUNT, TBLM_GETCURROW,
                        TBLM_GETPOSROW, TBLM_INSERTROW, TBLM_DELETEROW, TBLM_GETROWDATA,
                        TBLM_EDITMODE, TBLM_GETSELCOUNT, TBLM_SETCELLFRAME}) {
        // Three kinds of wrong handle are tried: a grid already destroyed, 0, and a live window
        // that is not a grid.
        EXPECT_EQ(SendGridMessage(gone, m, 0, reinterpret_cast<win::LPARAM>(buffer)), kNoWindow) << m;
        EXPECT_EQ(SendGridMessage(0, m), kNoWindow) << m;
        EXPECT_EQ(SendGridMessage(notifyWindow.Handle(), m), kNoWindow) << "not a grid: " << m;
    }
    // A grid that went with its parent widget is gone as well.
    win::HWND child = 0;
    {
        // The inner scope destroys the host, and its child grid with it, without a call to
        // DestroyGridWindow.
        QWidget host;
        child = CreateGridWindow("DataTbl32", 0, 0, 0, 100, 100, &host, 0, 1);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(SendGridMessage(child, TBLM_GETROWCOUNT), 0);
    }
    EXPECT_EQ(SendGridMessage(child, TBLM_GETROWCOUNT), kNoWindow);
    EXPECT_EQ(GridWidget(child), nullptr);
    // Gives TearDown a grid to destroy again. The view member still points to the old grid's
    // widget and must not be used from here on.
    grid = CreateGridWindow("DataTbl32", 0, 0, 0, 100, 100, &parent, 0, 1);
}

TEST_F(GridMessages, ClassNameComesFromTheWindowsProfile)
{
    // A class name that was not registered gives the handle 0.
    EXPECT_EQ(CreateGridWindow("NoSuchGrid", 0, 0, 0, 10, 10, &parent, 0, 1), 0u);
    ASSERT_TRUE(win::WriteWindowsProfileString("DataTbl", "ClassName32", "MyGrid32"));
    const std::int16_t handle = DataTblLoadLib();
    // The section is removed before any of the results are checked, so a failing check cannot
    // leave the changed class name in the profile for later tests.
    ASSERT_TRUE(win::DeletePrivateProfileSection("DataTbl", win::WindowsProfilePath()));
    EXPECT_NE(handle, 0);
    EXPECT_EQ(DataTblLoadLib(), handle) << "the same library handle every time";
    // The name works although the section is gone by now: it was taken up by the load call made
    // while the section existed.
    const win::HWND other = CreateGridWindow("MyGrid32", 0x10000000, 0, 0, 50, 50, &parent, 0, 1);
    ASSERT_NE(other, 0u);
    EXPECT_TRUE(GridWidget(other)->isVisible()) << "WS_VISIBLE shows it";
    EXPECT_TRUE(DestroyGridWindow(other));
    EXPECT_NE(CreateGridWindow("DataTbl32", 0, 0, 0, 10, 10, &parent, 0, 1), 0u)
        << "a profile without the section gives DataTbl32";
}

// Sends packed rows in and compares what comes back byte for byte, then checks how inserting and
// overwriting depend on the position cell.
TEST_F(GridMessages, PackedRowsRoundTripWithTwoByteNumbersInFourBytes)
{
    const auto row = Row("Clip A", "00:01:00:00", -1234, 3, 6000, "kept though hidden");
    ASSERT_EQ(Append(row), 0);
    // Filled with a marker so that the byte just behind the row shows whether the grid wrote more
    // than kRowSize bytes.
    std::vector<char> back(2384, '\x5A');
    Send(TBLM_SETPOSCELL, 0, 0);
    ASSERT_EQ(Send(TBLM_GETROWDATA, 0, back.data()), kRowSize);
    EXPECT_EQ(0, std::memcmp(back.data(), row.data(), kRowSize));
    EXPECT_EQ(back[kRowSize], '\x5A');
    std::int32_t pedestal = 0;
    // 272 is where the pedestal starts, after the texts of 256 and 16 bytes. Its column is
    // declared with size 2, yet the sign of -1234 has to survive in all four bytes.
    std::memcpy(&pedestal, back.data() + 272, 4);
    EXPECT_EQ(pedestal, -1234);
    EXPECT_EQ(CellText(2, 0), "-1234");
    EXPECT_EQ(CellText(3, 0), "kept though hidden");

    // Insert before row 0, overwrite the old row (now 1), read both back.
    const auto first = Row("First", "", 7, 0, 1);
    // Set again because CellText moves the position; here it happens to be on row 0 already.
    Send(TBLM_SETPOSCELL, 0, 0);
    ASSERT_EQ(Send(TBLM_INSERTROW, 0, first.data()), 0);
    EXPECT_EQ(Send(TBLM_GETPOSROW), 0) << "the position is not moved by the insert";
    const auto changed = Row("Changed", "", 8, 1, 2);
    Send(TBLM_SETPOSCELL, 0, 1);
    ASSERT_EQ(Send(TBLM_SETROWDATA, 0, changed.data()), kRowSize);
    EXPECT_EQ(CellText(0, 0), "First");
    EXPECT_EQ(CellText(0, 1), "Changed");
    // Only rows 0 and 1 exist, so there is nothing at 5 to overwrite. Unlike an insert, setting
    // row data does not add a row.
    Send(TBLM_SETPOSCELL, 0, 5);
    EXPECT_LT(Send(TBLM_SETROWDATA, 0, changed.data()), 0);
    Send(TBLM_SETPOSCELL, 0, 0);
    EXPECT_LT(Send(TBLM_SETROWDATA, 0, 0), 0) << "no row without data";

    // A row without data takes the default texts.
    Send(TBLM_SETPOSCELL, 0, kAppendRow);
    ASSERT_EQ(Send(TBLM_INSERTROW, 0, 0), 2);
    EXPECT_EQ(CellText(4, 2), "0");
    EXPECT_EQ(CellText(0, 2), "");
}

// Writes texts to cells of row 1 and reads each back. A refused text has to leave the cell as the
// case before it did, so the order of the cases for one column matters.
TEST_F(GridMessages, CellTextsFollowTheColumnType)
{
    Fill(2);
    struct Case {
        int column;
        const char* text;
        win::LRESULT result;
        // What the cell holds afterwards. 40000 does not fit the two signed bytes of Pedestal R,
        // whose largest value is 32767, so the cell keeps -5. The Encode Mode text is cut to 15
        // characters, as its 16 bytes include the terminating zero.
        const char* after;
    } cases[] = {
        {0, "New name", 0, "New name"},
        {1, "00:00:10:00", 0, "00:00:10:00"}, // read-only is for the user, not the program
        {2, "-5", 0, "-5"},
        {2, "40000", -1, "-5"},
        {2, "abc", -1, "-5"},
        {4, "12", 0, "12"},
        {6, "Scheduler & VTR too long", 0, "Scheduler & VTR"},
    };
    for (const Case& c : cases) {
        Send(TBLM_SETPOSCELL, c.column, 1);
        EXPECT_EQ(Send(TBLM_SETCELLTEXT, 0, c.text), c.result) << c.text;
        EXPECT_EQ(CellText(c.column, 1), c.after) << c.text;
    }
    char buffer[256];
    Send(TBLM_SETPOSCELL, 0, 1);
    // The result is the length of the text without its terminator, 8 for "New name".
    EXPECT_EQ(Send(TBLM_GETCELLTEXT, 0, buffer), 8);
    Send(TBLM_SETPOSCELL, 9, 1);
    EXPECT_EQ(Send(TBLM_GETCELLTEXT, 0, buffer), -1);
    // The append position is no cell, so a write there fails and must not fall on some existing
    // row.
    Send(TBLM_SETPOSCELL, 0, kAppendRow);
    EXPECT_EQ(Send(TBLM_SETCELLTEXT, 0, "x"), -1);
    EXPECT_EQ(CellText(0, 0), "Clip1") << "row 0 untouched";
}

// Gives the grid rows, a current cell, a highlight and a position first, so that each of them is
// seen to go while the column definitions stay.
TEST_F(GridMessages, ResetKeepsColumnsAndEmptiesTheGrid)
{
    Fill(4);
    Send(TBLM_SETCURCELL, 0, 2);
    Send(TBLM_SELECTROW, 1, 1);
    Send(TBLM_SETPOSCELL, 3, 1);
    Send(TBLM_RESET);
    EXPECT_EQ(Send(TBLM_GETROWCOUNT), 0);
    EXPECT_LT(Send(TBLM_GETCURROW), 0);
    EXPECT_EQ(Send(TBLM_GETSELCOUNT), 0);
    EXPECT_EQ(Send(TBLM_GETPOSROW), kAppendRow);
    EXPECT_EQ(Send(TBLM_GETCOLUMNCOUNT), 7);
    EXPECT_EQ(Send(TBLM_GETCOLUMNID, 6), 86);
    EXPECT_EQ(Send(TBLM_GETTOPROW), 0);
}

TEST_F(GridMessages, HighlightsComeBackInAscendingOrderAndFollowInserts)
{
    Fill(6);
    // Highlighted out of order on purpose: the list has to come back sorted, because the deletion
    // below relies on it.
    for (int r : {4, 1, 3}) Send(TBLM_SELECTROW, 1, r);
    EXPECT_EQ(Highlighted(), (std::vector<int>{1, 3, 4}));
    Send(TBLM_SETPOSCELL, 0, 2);
    // The new row takes index 2, so highlighted row 1 stays while 3 and 4 become 4 and 5.
    Send(TBLM_INSERTROW, 0, Row("New", "", 0, 0, 0).data());
    EXPECT_EQ(Highlighted(), (std::vector<int>{1, 4, 5})) << "the highlighted rows move with the insert";
    // The table's delete of the highlighted rows: fetch, prepare, delete from the last.
    const std::vector<int> rows = Highlighted();
    EXPECT_EQ(Send(TBLM_PREPAREDELETE), 0);
    // Going from the last row to the first keeps the remaining indices valid. Rows 5, 4 and 1 hold
    // Clip5, Clip4 and Clip2; deleting upwards from 1 would shift the others and remove the wrong
    // rows.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        Send(TBLM_SETPOSCELL, 0, *it);
        EXPECT_EQ(Send(TBLM_DELETEROW), *it);
    }
    std::vector<std::string> names;
    for (int r = 0; r < Send(TBLM_GETROWCOUNT); ++r) names.push_back(CellText(0, r));
    EXPECT_EQ(names, (std::vector<std::string>{"Clip1", "New", "Clip3", "Clip6"}));
    EXPECT_EQ(Send(TBLM_GETSELCOUNT), 0);
}

TEST_F(GridMessages, HiddenAndReadOnlyColumns)
{
    Fill(2);
    auto* header = view->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(3));
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_EQ(header->sectionSize(0), 120);
    // Read-only and hidden columns refuse in-place editing; the others take it.
    for (int column : {1, 3, 6}) {
        Send(TBLM_SETCURCELL, column, 0);
        // Starting an edit answers 1 if it opened and 0 if the column refuses it.
        EXPECT_EQ(Send(TBLM_EDITMODE, 1), 0) << column;
        EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0) << column;
    }
    EXPECT_FALSE(Saw(TBLN_EDIT_BEGIN));
    Send(TBLM_SETCURCELL, 0, 0);
    EXPECT_EQ(Send(TBLM_EDITMODE, 1), 1);
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 1);
    // Compared while the edit is still open, so exactly one notification is due by now.
    EXPECT_EQ(Codes(), std::vector<int>{TBLN_EDIT_BEGIN});
    EXPECT_EQ(Send(TBLM_EDITMODE, 3), 0);
    EXPECT_EQ(Send(TBLM_EDITMODE, 0), 0);
    EXPECT_TRUE(Saw(TBLN_EDIT_ENDED));
    EXPECT_FALSE(Saw(TBLN_MODIFIED)) << "nothing was typed";

    // Redefining a column shows a hidden one and hides another, keeping the rows' cells.
    ECLCOLUMNINFO info;
    // The same flags as before without the hidden bit, which brings the column back into view.
    info.flags = 0x141;
    info.type = kCellText;
    info.dataSize = 32;
    info.width = 75;
    info.id = 3;
    info.strings[1] = info.strings[2] = "Comment";
    ASSERT_EQ(Send(TBLM_SETCOLUMNINFO, 3, &info), 0);
    EXPECT_FALSE(header->isSectionHidden(3));
    EXPECT_EQ(Send(TBLM_GETCOLUMNWIDTH, 3), 75);
    EXPECT_EQ(CellText(3, 1), "hidden");
    // The info is otherwise valid, so the refusal is due to the size of 0. The next two lines try
    // a missing info and a column beyond the last, which is 6.
    info.dataSize = 0;
    EXPECT_EQ(Send(TBLM_SETCOLUMNINFO, 3, &info), -1);
    EXPECT_EQ(Send(TBLM_SETCOLUMNINFO, 3, 0), -1);
    EXPECT_EQ(Send(TBLM_SETCOLUMNINFO, 7, &info), -1);
}

// Follows the three levels of colour, whole grid, column and row, through what the model reports
// for a cell. A cell without a colour of its own has to report none, so that the view's normal
// colours apply.
TEST_F(GridMessages, ColoursReachTheCells)
{
    Fill(3);
    auto colorOf = [&](int row, int column, int role) {
        return view->model()->index(row, column).data(role);
    };
    // Read-only columns carry the grey text the definition gave; the others the normal colours.
    EXPECT_EQ(colorOf(0, 1, Qt::ForegroundRole).value<QBrush>().color(), QColor(0x80, 0x80, 0x80));
    EXPECT_FALSE(colorOf(0, 0, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(colorOf(0, 0, Qt::BackgroundRole).isValid());

    // The first entry is the background and the second the text, each with red in the lowest byte.
    // 0x00FFFF00 is therefore green and blue, which is cyan, and 0x000000FF is pure red.
    TBLCOLORS encoding{{0x00FFFF00, 0x000000FF, kDefaultColor, kDefaultColor}};
    Send(TBLM_SETPOSCELL, 0, 1);
    ASSERT_EQ(Send(TBLM_SETROWCOLORS, 0, &encoding), 0);
    EXPECT_EQ(colorOf(1, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(colorOf(1, 1, Qt::ForegroundRole).value<QBrush>().color(), QColor(0xFF, 0x00, 0x00))
        << "the row's colours go over the column's";
    EXPECT_FALSE(colorOf(0, 0, Qt::BackgroundRole).isValid());

    // A default entry means no colour at this level, so sending it to the row uncovers the
    // column's grey text again.
    TBLCOLORS normal{{kDefaultColor, kDefaultColor, kDefaultColor, kDefaultColor}};
    ASSERT_EQ(Send(TBLM_SETROWCOLORS, 0, &normal), 0);
    EXPECT_FALSE(colorOf(1, 0, Qt::BackgroundRole).isValid());
    EXPECT_EQ(colorOf(1, 1, Qt::ForegroundRole).value<QBrush>().color(), QColor(0x80, 0x80, 0x80));

    TBLCOLORS whole{{0x00E0E0E0, kDefaultColor, kDefaultColor, kDefaultColor}};
    ASSERT_EQ(Send(TBLM_SETDEFAULTCOLORS, 0, &whole), 0);
    EXPECT_EQ(colorOf(2, 0, Qt::BackgroundRole).value<QBrush>().color(), QColor(0xE0, 0xE0, 0xE0));
    // The grid's default background also has to reach the palette, which paints the area outside
    // the cells.
    EXPECT_EQ(view->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    Send(TBLM_SETDEFAULTCOLORS, 0, &normal);
    EXPECT_EQ(view->palette().color(QPalette::Base), QApplication::palette(view).color(QPalette::Base));
    EXPECT_EQ(Send(TBLM_SETDEFAULTCOLORS, 0, 0), -1);
    // Column 8 does not exist. The position itself is accepted, and it is the colour message that
    // fails.
    Send(TBLM_SETPOSCELL, 8, 0);
    EXPECT_EQ(Send(TBLM_SETCOLUMNCOLORS, 0, &normal), -1);
}

// Scrolls by message in a view too low for its rows, first to a row that can be at the top and
// then to the last one, which cannot.
TEST_F(GridMessages, TopRowScrollsAsFarAsTheRowsAllow)
{
    view->resize(650, 140); // the clip table's size
    Fill(7);
    // Appending row 7 and scrolling it into view the table's way.
    const int r = Append(Row("Late", "", 0, 0, 0));
    ASSERT_EQ(r, 7);
    // Row 7 is the eighth, so this asks for row 2 at the top.
    EXPECT_EQ(Send(TBLM_SETTOPROW, 0, r - 5), 0);
    Send(TBLM_SETCURCELL, 0, r);
    EXPECT_EQ(Send(TBLM_GETTOPROW), r - 5) << "making a cell current does not scroll";
    EXPECT_EQ(view->rowAt(0), r - 5);

    // Adds to the eight rows already there, which makes 48 and the last index 47.
    Fill(40);
    const int last = static_cast<int>(Send(TBLM_GETROWCOUNT)) - 1;
    // Row 48 is one past the end; it is refused and the top row stays at 2.
    EXPECT_EQ(Send(TBLM_SETTOPROW, 0, last + 1), -1);
    EXPECT_EQ(Send(TBLM_GETTOPROW), r - 5);
    EXPECT_EQ(Send(TBLM_SETTOPROW, 0, last), 0);
    EXPECT_LE(Send(TBLM_GETTOPROW), last);
    // Asking for 47 succeeds, but scrolling stops once the last row is in sight, so the top row
    // may end up anywhere from 42 to 47. The test allows this range instead of fixing a number,
    // which would depend on the row height.
    EXPECT_GT(Send(TBLM_GETTOPROW), last - 6) << "the last page stays full";
    EXPECT_TRUE(notes.empty()) << "scrolling by message is not the user's";
}

} // namespace
} // namespace gridtest

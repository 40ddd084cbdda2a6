// The grid's row store: packed-row layout, cell conversions, layout changes and colour rules.

#include "platform/grid/GridModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using grid::ECLCOLUMNINFO;
using grid::GridModel;

// Checks the row store by itself, without a window. Each test gets a fresh fixture whose SetUp
// defines the same four columns, then feeds in packed rows or cell texts and reads back cells,
// offsets and colours. Info builds the column definitions and Row builds matching packed bytes at
// hand-written offsets, so a change to the columns in SetUp needs the same change in Row and in
// the expected sizes. A test that alters the layout must build its rows with Row beforehand, as
// those bytes fit the starting layout.
ECLCOLUMNINFO Info(std::int16_t type, std::int16_t size, const char* title, std::int32_t id,
                   std::uint16_t flags = 0, const char* defaultText = nullptr)
{
    ECLCOLUMNINFO info;
    info.flags = flags;
    info.type = type;
    info.dataSize = size;
    info.width = 60;
    info.id = id;
    // Entries 1 and 2 get the same text, so these tests cannot tell which of the two a title comes
    // from.
    info.strings[1] = title;
    info.strings[2] = title;
    info.strings[4] = defaultText;
    return info;
}

// Text 16, number declared 2, hidden text 32, number 4 with default "0".
class GridModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The count has to come first: a definition for an index at or beyond the count is
        // refused.
        ASSERT_TRUE(model.SetColumnCount(4));
        ASSERT_TRUE(model.SetColumnInfo(0, Info(grid::kCellText, 16, "Clip Name", 0)));
        ASSERT_TRUE(model.SetColumnInfo(1, Info(grid::kCellNumber, 2, "Pedestal R", 17)));
        ASSERT_TRUE(model.SetColumnInfo(2, Info(grid::kCellText, 32, "Comment", 3, grid::kColumnHidden)));
        ASSERT_TRUE(model.SetColumnInfo(3, Info(grid::kCellNumber, 4, "VTR #", 5, 0, "0")));
    }

    // Packs one row for the SetUp layout: text at 0, number at 16, text at 20, number at 52, 56
    // bytes in all. The buffer starts as zeros and the copies stop at 15 and 31 characters, so
    // both texts stay terminated even when cut.
    std::vector<char> Row(const char* name, std::int32_t pedestal, const char* comment, std::int32_t vtr)
    {
        std::vector<char> row(static_cast<size_t>(model.RowSize()), 0);
        std::strncpy(row.data(), name, 15);
        // Four bytes are copied although this column is declared with 2, because the declared size
        // limits typed values and not the space in the row.
        std::memcpy(row.data() + 16, &pedestal, 4);
        std::strncpy(row.data() + 20, comment, 31);
        std::memcpy(row.data() + 52, &vtr, 4);
        return row;
    }

    GridModel model;
};

TEST_F(GridModelTest, PackedRowPutsEveryNumberInFourBytes)
{
    EXPECT_EQ(model.RowSize(), 16 + 4 + 32 + 4);
    EXPECT_EQ(model.CellOffset(1), 16);
    EXPECT_EQ(model.CellOffset(2), 20);
    EXPECT_EQ(model.CellOffset(3), 52);

    auto row = Row("Clip1", -300, "hidden text", 7);
    ASSERT_TRUE(model.InsertRow(0, row.data()));
    // The buffer is larger than a row and filled with a marker, so a write beyond byte 55 would
    // show at index 56.
    std::vector<char> back(2384, 'x');
    ASSERT_TRUE(model.GetRow(0, back.data()));
    EXPECT_EQ(0, std::memcmp(back.data(), row.data(), row.size()));
    EXPECT_EQ(back[row.size()], 'x') << "nothing written past the packed row";
    EXPECT_EQ(model.CellText(0, 1), "-300");
    EXPECT_EQ(model.CellText(0, 2), "hidden text");
}

TEST_F(GridModelTest, RowsWithoutDataTakeTheDefaultTexts)
{
    ASSERT_TRUE(model.InsertRow(0, nullptr));
    EXPECT_EQ(model.CellText(0, 0), "");
    EXPECT_EQ(model.CellText(0, 3), "0");
    // One row exists here, so index 1 would append and index 2 would leave a gap.
    EXPECT_FALSE(model.InsertRow(2, nullptr)) << "past the append position";
    EXPECT_FALSE(model.InsertRow(-1, nullptr));
    EXPECT_EQ(model.RowCount(), 1);
}

TEST_F(GridModelTest, UnterminatedTextIsCutAtItsCell)
{
    // With every byte set there is no terminator in any cell. A 16-byte cell must then read as 15
    // characters and a 32-byte one as 31, without running on into the next cell.
    std::vector<char> row(static_cast<size_t>(model.RowSize()), 'A');
    ASSERT_TRUE(model.InsertRow(0, row.data()));
    EXPECT_EQ(model.CellText(0, 0), std::string(15, 'A'));
    EXPECT_EQ(model.CellText(0, 2), std::string(31, 'A'));
}

TEST_F(GridModelTest, CellTextConversions)
{
    ASSERT_TRUE(model.InsertRow(0, nullptr));
    // The cases share one row and depend on their order: a refused text must leave what the
    // previous accepted case in that column stored. Text is cut by bytes: "caf" plus six two-byte
    // characters is exactly 15 and fits, while 14 letters plus one such character is 16 and loses
    // the whole character.
    struct Case {
        int column;
        const char* text;
        bool ok;
        const char* stored;
    } cases[] = {
        {0, "short", true, "short"},
        {0, "a text longer than fifteen", true, "a text longer t"},
        {0, "caf\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true, "caf\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {0, "abcdefghijklmn\xC3\xA9", true, "abcdefghijklmn"}, // never half a character
        {1, "32767", true, "32767"},
        {1, " -32768 ", true, "-32768"},
        {1, "32768", false, "-32768"}, // beyond the declared 2 bytes: refused, value kept
        {1, "12x", false, "-32768"},
        {1, "", false, "-32768"},
        {3, "+2147483647", true, "2147483647"},
        {3, "2147483648", false, "2147483647"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model.SetCellText(0, c.column, c.text), c.ok) << c.text;
        EXPECT_EQ(model.CellText(0, c.column), c.stored) << c.text;
    }
    // Row 1 and column 4 are each one past the end.
    EXPECT_FALSE(model.SetCellText(1, 0, "no row"));
    EXPECT_FALSE(model.SetCellText(0, 4, "no column"));
}

TEST_F(GridModelTest, LayoutChangeKeepsTheCellsOfEveryRow)
{
    auto a = Row("First", 12, "c1", 3);
    auto b = Row("Second clip", -4, "c2", 9);
    ASSERT_TRUE(model.InsertRow(0, a.data()));
    ASSERT_TRUE(model.InsertRow(1, b.data()));
    // Column 0 shrinks to 8 bytes, a fifth column appears.
    ASSERT_TRUE(model.SetColumnInfo(0, Info(grid::kCellText, 8, "Clip Name", 0)));
    ASSERT_TRUE(model.SetColumnCount(5));
    ASSERT_TRUE(model.SetColumnInfo(4, Info(grid::kCellNumber, 4, "Extra", 40, 0, "5")));
    EXPECT_EQ(model.RowSize(), 8 + 4 + 32 + 4 + 4);
    // Eight bytes hold seven characters and the terminator, so "Second clip" becomes "Second "
    // with its trailing space.
    EXPECT_EQ(model.CellText(1, 0), "Second ");
    EXPECT_EQ(model.CellText(1, 1), "-4");
    EXPECT_EQ(model.CellText(0, 2), "c1");
    EXPECT_EQ(model.CellText(1, 3), "9");
    EXPECT_EQ(model.CellText(0, 4), "0") << "a new column starts from its state at SETCOLUMNCOUNT";
}

TEST_F(GridModelTest, ColumnInfoRefusesWhatWouldBreakTheRowBuffer)
{
    EXPECT_FALSE(model.SetColumnInfo(0, Info(grid::kCellText, 0, "Bad", 1)));
    EXPECT_FALSE(model.SetColumnInfo(0, Info(grid::kCellText, 257, "Bad", 1)));
    EXPECT_FALSE(model.SetColumnInfo(4, Info(grid::kCellText, 16, "Bad", 1)));
    EXPECT_EQ(model.Column(0).title, "Clip Name") << "a refused definition changes nothing";
    // Columns 4 to 12 take 256 bytes each and column 13 keeps the 4 bytes it starts with: 56 +
    // 2304 + 4 = 2364.
    ASSERT_TRUE(model.SetColumnCount(14));
    for (int i = 4; i < 13; ++i)
        ASSERT_TRUE(model.SetColumnInfo(i, Info(grid::kCellText, 256, "Big", i)));
    EXPECT_EQ(model.RowSize(), 56 + 9 * 256 + 4);
    // The size 256 is accepted for a single column, but here it would bring the row to 2616 bytes,
    // so the refusal comes from the row's total.
    EXPECT_FALSE(model.SetColumnInfo(13, Info(grid::kCellText, 256, "Big", 13)));
    EXPECT_EQ(model.RowSize(), 56 + 9 * 256 + 4);
    EXPECT_FALSE(model.SetColumnCount(grid::kMaxColumns + 1));
    EXPECT_FALSE(model.SetColumnCount(-1));
}

TEST_F(GridModelTest, TitlesAreBoundedAndFound)
{
    const std::string longTitle(80, 'T');
    ASSERT_TRUE(model.SetColumnInfo(2, Info(grid::kCellText, 32, longTitle.c_str(), 3)));
    EXPECT_EQ(model.Column(2).title, std::string(grid::kMaxColumnString, 'T'));
    // The result is the column's position, 3, and not its id, which is 5. Case counts in the
    // comparison.
    EXPECT_EQ(model.FindColumn("VTR #"), 3);
    EXPECT_EQ(model.FindColumn("vtr #"), -1);
    EXPECT_EQ(model.FindColumn("Nothing"), -1);
}

TEST_F(GridModelTest, RowColoursGoOverColumnColoursOverTheDefaults)
{
    ASSERT_TRUE(model.InsertRow(0, nullptr));
    ASSERT_TRUE(model.InsertRow(1, nullptr));
    // This value marks a colour slot as unset, which passes the choice on from row to column to
    // grid. With nothing set at any level, CellColor returns the marker itself.
    const grid::COLORREF d = grid::kDefaultColor;
    EXPECT_EQ(model.CellColor(0, 0, 0), d);
    model.SetDefaultColors({{0x00FFFFFF, 0x00000000, d, d}});
    model.SetColumnColors(1, {{d, 0x00808080, d, d}});
    // Row 1 sets the background alone. Cell (1,1) therefore mixes levels, red from the row and
    // grey text from the column, which shows that each slot is resolved separately.
    ASSERT_TRUE(model.SetRowColors(1, {{0x000000FF, d, d, d}}));
    EXPECT_FALSE(model.SetRowColors(2, {{0, 0, d, d}}));
    struct Case {
        int row, column, slot;
        grid::COLORREF color;
    } cases[] = {
        {0, 0, 0, 0x00FFFFFF}, {0, 0, 1, 0x00000000}, // grid defaults
        {0, 1, 1, 0x00808080},                        // column text colour
        {1, 1, 0, 0x000000FF}, {1, 1, 1, 0x00808080}, // row background, column text
        {1, 0, 0, 0x000000FF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.CellColor(c.row, c.column, c.slot), c.color) << c.row << "," << c.column << "," << c.slot;
    // Four times the default colour gives the normal colours back.
    ASSERT_TRUE(model.SetRowColors(1, {{d, d, d, d}}));
    EXPECT_EQ(model.CellColor(1, 0, 0), 0x00FFFFFFu);
    // A COLORREF keeps red in its lowest byte, so 0x00336699 has red 0x99, green 0x66 and blue
    // 0x33.
    EXPECT_EQ(grid::ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
}

TEST_F(GridModelTest, InsertAndDeleteKeepTheOtherRows)
{
    for (int i = 0; i < 5; ++i) {
        auto row = Row(("R" + std::to_string(i)).c_str(), i, "", i);
        ASSERT_TRUE(model.InsertRow(model.RowCount(), row.data()));
    }
    auto mid = Row("Mid", 99, "", 0);
    ASSERT_TRUE(model.InsertRow(2, mid.data()));
    ASSERT_TRUE(model.DeleteRow(0));
    // Six rows less one leaves five, so index 5 is just past the end.
    EXPECT_FALSE(model.DeleteRow(5));
    std::vector<std::string> names;
    for (int r = 0; r < model.RowCount(); ++r) names.push_back(model.CellText(r, 0));
    EXPECT_EQ(names, (std::vector<std::string>{"R1", "Mid", "R2", "R3", "R4"}));
    model.Clear();
    EXPECT_EQ(model.RowCount(), 0);
    EXPECT_EQ(model.ColumnCount(), 4) << "columns stay";
}

} // namespace

// LED displays: geometry, text rows, the typed-character spec, in-place editing, glyph drawing.

#include "src/controls/Lcd.h"

#include "platform/win/ScriptedBoxes.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks a display at three levels: its size and text rows, its filter for typed characters, and
// its editing and drawing. Led5x7 sets font and layout, which is enough for text, filter and hit
// tests, while tests of clicks also call Create under a parent and, to edit, show it. Click turns
// a column into a point through CellX. The LcdEditing fixture holds a ready time-code display, and
// Render draws a text into an image so that two drawings can be compared.
void Led5x7(CLcd& lcd, int columns, bool editable = false, const char* separators = nullptr,
            const char* spec = nullptr)
{
    lcd.SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
    lcd.SetLayout(1, columns, true, CLcd::BevelNormal, 2, editable, separators, spec);
}

// The x of the middle of a cell of a one-row LED5X7 display with bevel 2.
int CellX(int column)
{
    // Cell 0 covers x 6 to 21 and each cell is 16 wide, so column 3 covers 54 to 69 and this gives
    // 62.
    return 3 + 2 + 1 + column * 16 + 8;
}

void Click(QWidget& w, int column)
{
    QTest::mouseClick(&w, Qt::LeftButton, Qt::NoModifier, QPoint(CellX(column), 15));
}

TEST(Lcd, SizedFromFontGridAndBevel)
{
    // The size is the grid of cells plus a margin. Twelve columns of 16 with bevel 2 give 192 + 10
    // = 202, and one row of 20 gives 30. Without a bevel the margin shrinks to 4: 8 * 12 + 4 = 100
    // and 2 * 17 + 4 = 38.
    struct Case {
        int cw, ch, xo, yo, rows, columns, bevel, w, h;
    } cases[] = {
        {16, 20, 3, 3, 1, 12, 2, 202, 30},  // "LED5X7", 12 columns
        {16, 20, 3, 3, 1, 14, 2, 234, 30},
        {12, 17, 3, 3, 1, 11, 2, 142, 27},  // "LED7SEG" time code
        {12, 17, 3, 3, 2, 8, 0, 100, 38},
    };
    QWidget parent;
    for (const Case& c : cases) {
        CLcd lcd;
        lcd.SetFont(c.cw, c.ch, c.xo, c.yo, 32, 90, "LED7SEG");
        lcd.SetLayout(c.rows, c.columns, c.bevel > 0, CLcd::BevelNormal, c.bevel, false, nullptr,
                      nullptr);
        ASSERT_TRUE(lcd.Create(&parent, 20, 40, 107));
        EXPECT_EQ(lcd.size(), QSize(c.w, c.h)) << c.columns << " columns";
        EXPECT_EQ(lcd.pos(), QPoint(20, 40));
    }
}

TEST(Lcd, CreateRefusesWithoutFontOrLayout)
{
    QWidget parent;
    // Each display lacks just one of the two settings, so each refusal has a single cause.
    CLcd noFont, noLayout;
    noFont.SetLayout(1, 12, true, 1, 2, false, nullptr, nullptr);
    noLayout.SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
    EXPECT_FALSE(noFont.Create(&parent, 0, 0, 1));
    EXPECT_FALSE(noLayout.Create(&parent, 0, 0, 1));
}

TEST(Lcd, RowTextReplacesFromColumnZeroAndPatchesElsewhere)
{
    // Never created under a parent: the text rows work from the layout alone.
    CLcd lcd;
    Led5x7(lcd, 12);
    lcd.SetText("OFF LINE");
    EXPECT_EQ(lcd.GetText(), "OFF LINE    ");
    // Columns 4 and 5 change from "LI" to "AB" and the rest of the row stays.
    lcd.SetRowText(0, 4, "AB");
    EXPECT_EQ(lcd.GetText(), "OFF ABNE    ");
    lcd.SetRowText(0, 10, "XYZ");  // cut at the row's end
    EXPECT_EQ(lcd.GetText(), "OFF ABNE  XY");
    lcd.SetText("A TEXT LONGER THAN THE ROW");
    EXPECT_EQ(lcd.GetText(), "A TEXT LONGE");
    // An empty text clears the row to blanks and does not leave the old text standing.
    lcd.SetText("");
    EXPECT_EQ(lcd.GetText(), std::string(12, ' '));
}

TEST(Lcd, StateTextMessageShowsText)
{
    CLcd lcd;
    Led5x7(lcd, 14);
    // SendMessage returns after the message is handled, so the text can be read at once.
    // "RECORDING" has nine characters and is padded to the fourteen columns.
    EXPECT_EQ(win::SendMessage(lcd.GetSafeHwnd(), 0x40B, 0, 0, std::string("RECORDING")), 0);
    EXPECT_EQ(lcd.GetText(), "RECORDING     ");
    // File name and disk space are meant for the panel: accepted, nothing shown.
    win::SendMessage(lcd.GetSafeHwnd(), 0x40C, 0, 0, std::string("x.mpg"));
    win::SendMessage(lcd.GetSafeHwnd(), 0x40D, 100, 0);
    EXPECT_EQ(lcd.GetText(), "RECORDING     ");
}

TEST(Lcd, CharacterSpecRejects)
{
    // The spec names what is refused, not what is allowed: "0-9" turns away '7' and lets 'x'
    // through. An empty or null spec refuses nothing here. With ";" alone a minus passes only
    // while the text has none, which is why a case also carries existing text. Backspace and
    // carriage return pass where a tab is refused.
    struct Case {
        const char* spec;
        const char* existing;
        char c;
        bool rejected;
    } cases[] = {
        {nullptr, "", 'A', false},  {"", "", 'A', false},
        {"A-Z;&", "", 'A', true},   {"a-z;&", "", 'q', true}, // the character spec ignores case
        {"A-Z;&", "", '5', false},  {"A-Z;&", "", '-', true},
        {"A-Z;&", "", ';', true},   {"A-Z;&", "", ':', true},
        {"A-Z;&", "", '\b', false}, {"A-Z;&", "", '\r', false},
        {"A-Z;&", "", '\t', true},  // a control character
        {"A-Z&", "", '-', true},    {"A-Z&", "", ':', false}, // no ";": punctuation passes
        {"A-Z&", "", '&', true},    // one of the character spec's own characters
        {";", "", '-', false},      {";", "12-", '-', true}, // one minus at most
        {"0-9", "", '7', true},     {"0-9", "", 'x', false},
        {"*", "", ' ', true},       {"*", "", 'x', false},
    };
    for (const Case& c : cases) {
        // A new display for each case, so no text or spec carries over.
        CLcd lcd;
        Led5x7(lcd, 12, true, ":", c.spec);
        lcd.SetText(c.existing);
        // The character is printed as its code, since several cases are control characters.
        EXPECT_EQ(lcd.IsRejectedChar(c.c), c.rejected)
            << "spec " << (c.spec ? c.spec : "(none)") << " char " << int(c.c);
    }
}

TEST(Lcd, KeepsItsOwnCopyOfTheSpec)
{
    char spec[8];
    std::strcpy(spec, "A-Z;&");
    CLcd lcd;
    Led5x7(lcd, 12, true, ":", spec);
    // Empties the caller's buffer. A display that had kept only the pointer would now see an empty
    // spec and accept 'A'.
    std::strcpy(spec, "");
    EXPECT_TRUE(lcd.IsRejectedChar('A'));
}

// Holds "01:00:00:00" in eleven columns, so columns 2, 5 and 8 are separators and the others
// digits.
class LcdEditing : public ::testing::Test {
protected:
    void SetUp() override
    {
        Led5x7(lcd, 11, true, ":.,", "A-Z;&");
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // display that was not created.
        ASSERT_TRUE(lcd.Create(&parent, 0, 0, 1));
        parent.show();
        lcd.SetText("01:00:00:00");
    }
    QWidget parent;
    CLcd lcd;
    win::ScriptedBoxes boxes;
};

TEST_F(LcdEditing, ClickBeginsTypingOverwritesAndSkipsSeparators)
{
    Click(lcd, 3);
    ASSERT_TRUE(lcd.IsEditing());
    EXPECT_EQ(lcd.CaretColumn(), 3);
    EXPECT_EQ(lcd.BevelStyleNow(), CLcd::BevelEditing);
    // '1' and '2' land in columns 3 and 4, the caret skips the separator at 5, '3' lands in 6 and
    // the caret ends at 7.
    QTest::keyClicks(&lcd, "123");
    EXPECT_EQ(lcd.GetText(), "01:12:30:00");
    EXPECT_EQ(lcd.CaretColumn(), 7);
    QTest::keyClick(&lcd, Qt::Key_Left);
    EXPECT_EQ(lcd.CaretColumn(), 6);
    QTest::keyClick(&lcd, Qt::Key_Backspace);  // back over the separator, nothing erased
    EXPECT_EQ(lcd.CaretColumn(), 4);
    // Moving right skips the separator as well, from 4 to 6.
    QTest::keyClick(&lcd, Qt::Key_Right);
    EXPECT_EQ(lcd.CaretColumn(), 6);
    EXPECT_EQ(lcd.GetText(), "01:12:30:00");
}

TEST_F(LcdEditing, TypingAtTheLastColumnStaysThere)
{
    Click(lcd, 10);
    // The caret has nowhere to go after '7', so '8' overwrites it in column 10.
    QTest::keyClicks(&lcd, "78");
    EXPECT_EQ(lcd.GetText(), "01:00:00:08");
    EXPECT_EQ(lcd.CaretColumn(), 10);
    QTest::keyClick(&lcd, Qt::Key_Right);
    EXPECT_EQ(lcd.CaretColumn(), 10);
}

TEST_F(LcdEditing, SeparatorClickEndsAnEditAndOnlyThen)
{
    // Column 2 is a separator, and with no edit open the click does nothing.
    Click(lcd, 2);
    EXPECT_FALSE(lcd.IsEditing());
    Click(lcd, 1);
    ASSERT_TRUE(lcd.IsEditing());
    // A click on another digit moves the caret within the same edit.
    Click(lcd, 4);
    EXPECT_TRUE(lcd.IsEditing());
    EXPECT_EQ(lcd.CaretColumn(), 4);
    Click(lcd, 5);
    EXPECT_FALSE(lcd.IsEditing());
    EXPECT_EQ(lcd.BevelStyleNow(), CLcd::BevelNormal);
}

TEST_F(LcdEditing, EnterAndExplicitEndFinishTheEdit)
{
    Click(lcd, 0);
    QTest::keyClick(&lcd, Qt::Key_Return);
    EXPECT_FALSE(lcd.IsEditing());
    QTest::keyClick(&lcd, '5');  // no edit in progress: nothing typed
    EXPECT_EQ(lcd.GetText(), "01:00:00:00");
    Click(lcd, 0);
    // The same end as Return, reached by a call from the program.
    lcd.EndEditing();
    EXPECT_FALSE(lcd.IsEditing());
}

TEST_F(LcdEditing, RejectedCharacterBeepsAndIsDropped)
{
    Click(lcd, 0);
    QTest::keyClicks(&lcd, "A-");
    EXPECT_EQ(lcd.GetText(), "01:00:00:00");
    EXPECT_EQ(lcd.CaretColumn(), 0);
    const auto asked = boxes.Boxes();
    // Stops the test before the list is indexed. Both 'A' and '-' must have beeped, one box
    // request each.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, win::BoxRequest::Kind::Beep);
}

TEST(Lcd, NotEditableIgnoresClicks)
{
    QWidget parent;
    CLcd lcd;
    // Separators are given as for an editable display, so only the false flag keeps the click from
    // starting an edit.
    Led5x7(lcd, 12, false, ":", nullptr);
    ASSERT_TRUE(lcd.Create(&parent, 0, 0, 1));
    lcd.SetText("OFF LINE");
    Click(lcd, 1);
    EXPECT_FALSE(lcd.IsEditing());
}

TEST(Lcd, HitTestFollowsTheCells)
{
    CLcd lcd;
    Led5x7(lcd, 12);
    // Column 1 runs from x 22 to 37. Points in the margins count for the nearest column: 0 belongs
    // to the first and 201, the last pixel, to column 11.
    struct Case {
        int x, column;
    } cases[] = {{0, 0}, {21, 0}, {22, 1}, {37, 1}, {38, 2}, {6 + 11 * 16, 11}, {201, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(lcd.HitTest(QPoint(c.x, 10)).x(), c.column) << "x " << c.x;
}

// The widgets die on return and the image is returned by value, so two calls give independent
// pictures. Texts shorter than the four columns are padded with blanks.
QImage Render(const char* font, int first, int last, const std::string& text)
{
    QWidget parent;
    CLcd lcd;
    lcd.SetFont(12, 17, 3, 3, first, last, font);
    lcd.SetLayout(1, 4, true, CLcd::BevelNormal, 2, false, nullptr, nullptr);
    lcd.Create(&parent, 0, 0, 1);
    lcd.SetText(text);
    return lcd.grab().toImage();
}

TEST(Lcd, CodeWithoutGlyphDrawsBlank)
{
    win::ScriptedBoxes boxes;
    // "LED7SEG" runs to 90 but its strip ends at ":" (58): letters have no glyph.
    EXPECT_EQ(Render("LED7SEG", 32, 90, "A Z"), Render("LED7SEG", 32, 90, "    "));
    // Guards the comparisons around it: if the font failed to load and everything were drawn
    // blank, they would still hold, but this one would fail.
    EXPECT_NE(Render("LED7SEG", 32, 90, "8"), Render("LED7SEG", 32, 90, " "));
    // A code outside first..last shows the glyph of the blank.
    EXPECT_EQ(Render("LED7SEG", 32, 90, "\x7f"), Render("LED7SEG", 32, 90, " "));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(Lcd, MissingFontNeverShowsABox)
{
    win::ScriptedBoxes boxes;
    // Drawing must still yield an image when the font cannot be found.
    const QImage image = Render("NO_SUCH_FONT", 32, 90, "12");
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace

// Time-code LED displays: digits held to their place, and the encoder's time-code message.

#include "src/controls/LcdSmpte.h"

#include "platform/win/ScriptedBoxes.h"
#include "src/params/DefaultTimeCodeMode.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// Drives a time-code display with simulated clicks, keys and window messages, and compares the
// text it then holds. The fixture puts an editable eleven-column display under a shown parent, and
// the scripted boxes record its beeps. The default time-code mode is shared by the whole process,
// so the table tests set it before each case and TearDown puts it back to 1 for whatever runs
// next.
class LcdSmpteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultTimeCodeMode(1);
        lcd.SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
        lcd.SetLayout(1, 11, true, CLcd::BevelNormal, 2, true, ":.,", "A-Z;&");
        ASSERT_TRUE(lcd.Create(&parent, 0, 0, 1));
        parent.show();
    }
    void TearDown() override { SetDefaultTimeCodeMode(1); }

    // Types one key at a column of a display showing text.
    std::string TypeAt(const std::string& text, int column, char key)
    {
        // Closes an edit left open by the previous case, so the click below starts a new one.
        lcd.EndEditing();
        lcd.SetText(text);
        // Aims at the middle of the cell: column 3 gives 6 + 48 + 8 = 62.
        QTest::mouseClick(&lcd, Qt::LeftButton, Qt::NoModifier, QPoint(6 + column * 16 + 8, 15));
        EXPECT_TRUE(lcd.IsEditing());
        QTest::keyClick(&lcd, key);
        return lcd.GetText();
    }

    QWidget parent;
    CLcdSmpte lcd;
    win::ScriptedBoxes boxes;
};

TEST_F(LcdSmpteTest, DigitsHeldToTheirPlace)
{
    // A digit is taken if its place can hold it, and the next digit is lowered when the pair would
    // be too large: "09" with '2' gives 23, and frames "19" with '2' give 24 in mode 3 but 29 in
    // mode 1. A digit that cannot fit is refused with a beep: '5' after the 2 of frames "20" would
    // make 25 in mode 3.
    struct Case {
        int mode;
        const char* text;
        int column;
        char key;
        const char* expected;
        bool beeps;
    } cases[] = {
        {1, "09:00:00:00", 0, '2', "23:00:00:00", false},
        {1, "01:00:00:00", 0, '2', "21:00:00:00", false},
        {1, "01:00:00:00", 0, '3', "01:00:00:00", true},
        {1, "20:00:00:00", 1, '4', "20:00:00:00", true},
        {1, "10:00:00:00", 1, '9', "19:00:00:00", false},
        {1, "00:00:00:00", 3, '7', "00:00:00:00", true},
        {1, "00:00:00:00", 6, '5', "00:00:50:00", false},
        {1, "00:00:00:00", 4, '9', "00:09:00:00", false},
        {3, "00:00:00:19", 9, '2', "00:00:00:24", false},
        {1, "00:00:00:19", 9, '2', "00:00:00:29", false},
        {3, "00:00:00:20", 10, '5', "00:00:00:20", true},
        {1, "00:00:00:20", 10, '9', "00:00:00:29", false},
        {1, "00:00:00:00", 9, '3', "00:00:00:00", true},
        // Letters, the minus and any other non-digit are refused.
        {1, "00:00:00:00", 0, 'A', "00:00:00:00", true},
        {1, "00:00:00:00", 0, '-', "00:00:00:00", true},
        {1, "00:00:00:00", 0, '/', "00:00:00:00", true},
        {1, "00:00:00:00", 0, ' ', "00:00:00:00", true},
    };
    for (const Case& c : cases) {
        SetDefaultTimeCodeMode(c.mode);
        // Drops beeps of earlier cases, so the check below sees this key only.
        boxes.Clear();
        EXPECT_EQ(TypeAt(c.text, c.column, c.key), c.expected)
            << c.text << " column " << c.column << " key " << c.key << " mode " << c.mode;
        EXPECT_EQ(!boxes.Boxes().empty(), c.beeps) << c.text << " key " << c.key;
    }
}

TEST_F(LcdSmpteTest, TimeCodeMessageShowsFrameCount)
{
    // 109835 frames are 108000 + 1800 + 30 + 5, one hour, minute, second and five frames. Mode 2
    // skips frame numbers 00 and 01 at the first minute, so 1800 reads 00:01:00:02.
    struct Case {
        int mode;
        int frames;
        const char* expected;
    } cases[] = {
        {1, 0, "00:00:00:00"},
        {1, 108000 + 1800 + 30 + 5, "01:01:01:05"},
        {2, 1800, "00:01:00:02"},   // drop-frame: ":" before the frames all the same
        {3, 90000 + 24, "01:00:00:24"},
        {1, -30, "-00:00:01:00"},  // a sign does not move the frames separator
        {2, -1800, "-00:01:00:02"},
    };
    // The twelfth column makes room for the minus sign.
    lcd.SetLayout(1, 12, true, CLcd::BevelNormal, 2, false, nullptr, nullptr);
    for (const Case& c : cases) {
        SetDefaultTimeCodeMode(c.mode);
        // The cast turns a negative count into a large unsigned value, which the display has to
        // read back as signed.
        EXPECT_EQ(win::SendMessage(lcd.GetSafeHwnd(), 0x40A, static_cast<win::WPARAM>(c.frames)), 0);
        std::string expected = c.expected;
        // Text without a sign is eleven characters long, and the display pads it with a blank.
        expected.resize(12, ' ');
        EXPECT_EQ(lcd.GetText(), expected) << c.frames << " frames, mode " << c.mode;
    }
}

} // namespace

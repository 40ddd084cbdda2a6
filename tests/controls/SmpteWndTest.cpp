// Time-code edits: overwrite typing, place limits, caret moves, and the in/out/duration range.

#include "src/controls/DateTimeWnd.h"
#include "src/controls/SmpteRange.h"
#include "src/controls/SmpteWnd.h"

#include "src/params/DefaultTimeCodeMode.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Tests the text edits for time codes and clock times, and the range object that ties three of
// them together. Characters go straight to OnChar where only the typing rules matter, and through
// a shown window where keys, clipboard or mouse do. Typing updates both text and value, and an
// edit that belongs to a CSmpteRange also has the other two adjusted. ModeGuard sets the
// process-wide default mode for one scope and returns it to 1, so cases do not affect each other.
struct ModeGuard {
    explicit ModeGuard(int mode) { SetDefaultTimeCodeMode(mode); }
    ~ModeGuard() { SetDefaultTimeCodeMode(1); }
};

TEST(SmpteWnd, TypingOverwritesAndHoldsEachPlace)
{
    // Here a digit too large for its place is lowered, where the LED display refuses it. '9' in
    // the tens of hours becomes 2, and "05" then turns into 23 because 25 is no hour. For
    // "01234567" the '6' becomes 2 in the tens of frames and the '7' completes 27.
    struct Case {
        int mode;
        const char* text;
        int caret;
        const char* keys;
        const char* expected;
        int caretAfter;
    } cases[] = {
        {1, "00:00:00:00", 0, "9", "20:00:00:00", 1},
        {1, "05:00:00:00", 0, "2", "23:00:00:00", 1},
        {1, "05:00:00:00", 0, "9", "23:00:00:00", 1},
        {1, "20:00:00:00", 1, "7", "23:00:00:00", 3},  // the caret jumps the separator
        {1, "10:00:00:00", 1, "7", "17:00:00:00", 3},
        {1, "00:00:00:00", 3, "8", "00:50:00:00", 4},
        {1, "00:00:00:00", 6, "9", "00:00:50:00", 7},
        {3, "00:00:00:07", 9, "3", "00:00:00:24", 10},
        {1, "00:00:00:07", 9, "3", "00:00:00:27", 10},
        {3, "00:00:00:20", 10, "9", "00:00:00:24", 10},
        {1, "00:00:00:00", 10, "56", "00:00:00:06", 10},  // the last digit keeps overwriting
        {1, "00:00:00:00", 0, "01234567", "01:23:45:27", 10},
        {1, "00:00:00:00", 2, "1", "00:00:00:00", 2},  // before a separator: ignored
        {1, "00:00:00:00", 0, "a-:", "00:00:00:00", 0},
    };
    for (const Case& c : cases) {
        ModeGuard mode(c.mode);
        CSmpteWnd edit;
        edit.setText(QString::fromLatin1(c.text));
        // Must follow setText, which moves the caret to the end.
        edit.setCursorPosition(c.caret);
        // OnChar is called directly, so the edit needs neither a window nor the focus.
        for (const char* k = c.keys; *k; ++k)
            edit.OnChar(*k);
        EXPECT_EQ(edit.text().toStdString(), c.expected) << c.text << " + " << c.keys;
        EXPECT_EQ(edit.cursorPosition(), c.caretAfter) << c.text << " + " << c.keys;
    }
}

TEST(SmpteWnd, ValueFollowsTheTypedText)
{
    CSmpteWnd edit;
    edit.SetTimeCode(CTimeCode(0, 1));
    EXPECT_EQ(edit.text(), QStringLiteral("00:00:00:00"));
    edit.setCursorPosition(3);
    edit.OnChar('1');
    // The '1' went into the tens of minutes: 10 * 60 * 30 = 18000 frames.
    EXPECT_EQ(edit.GetTimeCode().GetFrames(), 18000);
    // Changes the value alone, so value and shown text differ on purpose from here on.
    edit.SetFromText(QStringLiteral("00:00:01:00"));
    EXPECT_EQ(edit.GetTimeCode().GetFrames(), 30);
    EXPECT_EQ(edit.text(), QStringLiteral("00:10:00:00"));  // the shown text stays
}

TEST(SmpteWnd, KeysBackspaceDeleteEndAndPaste)
{
    QWidget parent;
    CSmpteWnd edit(nullptr, &parent);
    parent.show();
    edit.setFocus();
    edit.setText(QStringLiteral("01:23:45:12"));
    edit.setCursorPosition(3);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.cursorPosition(), 1);  // back over the separator, nothing erased
    QTest::keyClick(&edit, Qt::Key_Delete);
    // Gives the clipboard a text, so that a paste which got through would show in the comparison.
    QApplication::clipboard()->setText(QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("01:23:45:12"));
    // End stops on the last digit, column 10, and not behind it, so the '9' typed next replaces
    // the 2.
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(edit.cursorPosition(), 10);
    QTest::keyClicks(&edit, "9");
    EXPECT_EQ(edit.text(), QStringLiteral("01:23:45:19"));
}

TEST(SmpteWnd, MouseSelectsFieldsAndKeepsTheCaretOffSeparators)
{
    QWidget parent;
    CSmpteWnd edit(nullptr, &parent);
    edit.resize(200, 24);
    parent.show();
    edit.setText(QStringLiteral("01:23:45:12"));
    // A point whose nearest caret position is the given one.
    const auto at = [&edit](int position) {
        const int y = edit.height() / 2;
        for (int x = 0; x < edit.width(); ++x)
            if (edit.cursorPositionAt(QPoint(x, y)) == position)
                return QPoint(x + 1, y);
        return QPoint(-1, -1);
    };
    // A double click selects the two digits of one field. At a separator, as with index 2, it
    // takes the field before it.
    struct Case {
        int index;
        const char* selected;
    } cases[] = {{0, "01"}, {2, "01"}, {3, "23"}, {4, "23"}, {6, "45"}, {10, "12"}};
    for (const Case& c : cases) {
        QTest::mouseDClick(&edit, Qt::LeftButton, Qt::NoModifier, at(c.index));
        EXPECT_EQ(edit.selectedText().toStdString(), c.selected) << "character " << c.index;
    }
    // Four pixels from the right edge of a 200-pixel edit, to the right of the text.
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit.width() - 4, 12));
    EXPECT_EQ(edit.cursorPosition(), 10);  // at the end: back before the last digit
}

TEST(DateTimeWnd, EightCharactersHoursMinutesSeconds)
{
    CDateTimeWnd edit;
    edit.setText(QStringLiteral("00:00:00"));
    edit.setCursorPosition(0);
    // The first '3' becomes 2 and the '9' makes 29, lowered to 23. Each '7' in a tens place
    // becomes 5. The last '7' overwrites the 9 in column 7, where the caret stays.
    for (char k : std::string("3979797"))
        edit.OnChar(k);
    EXPECT_EQ(edit.text(), QStringLiteral("23:59:57"));
    EXPECT_EQ(edit.cursorPosition(), 7);
    EXPECT_EQ(edit.TextLength(), 8);
}

// The members are public because the table below takes pointers to them by way of this class,
// which C++ does not allow a derived test for protected ones.
class SmpteRangeTest : public ::testing::Test {
public:
    void SetUp() override
    {
        range.SetInEdit(&in);
        range.SetOutEdit(&out);
        range.SetDurationEdit(&duration);
        in.SetTimeCode(CTimeCode(1000, 1));
        out.SetTimeCode(CTimeCode(4000, 1));
        duration.SetTimeCode(CTimeCode(3000, 1));
    }
    // Types one digit at a caret position of an edit.
    static void Type(CSmpteWnd& edit, int caret, char digit)
    {
        edit.setCursorPosition(caret);
        edit.OnChar(digit);
    }

    // Declared before the edits, which hold its address, and so destroyed after them.
    CSmpteRange range;
    CSmpteWnd in{&range}, out{&range}, duration{&range};
};

TEST_F(SmpteRangeTest, EditsStayConsistent)
{
    // in 00:00:33:10 (1000), out 00:02:13:10 (4000), duration 00:01:40:00 (3000).
    struct Case {
        // A pointer to member lets a table row name the edit to type into.
        CSmpteWnd SmpteRangeTest::*edit;
        int caret;
        char digit;
        // Typing '1' at caret 1 of in gives 01:00:33:10, 109000 frames, so out moves along and the
        // duration is 0. '5' in out gives 00:05:13:10, 9400 frames, less 1000 is 8400. A new
        // duration moves out and keeps in: 1000 + 6600 = 7600.
        int in, out, duration;
    } cases[] = {
        {&SmpteRangeTest::in, 1, '1', 109000, 109000, 0},   // in past out: out follows
        {&SmpteRangeTest::in, 6, '0', 100, 4000, 3900},     // in before out: duration only
        {&SmpteRangeTest::out, 4, '0', 400, 400, 0},        // out before in: in follows
        {&SmpteRangeTest::out, 4, '5', 1000, 9400, 8400},
        {&SmpteRangeTest::duration, 4, '3', 1000, 7600, 6600},
    };
    for (const Case& c : cases) {
        // Called by hand to put back 1000, 4000 and 3000, as googletest runs it only once per
        // test.
        SetUp();
        Type(this->*c.edit, c.caret, c.digit);
        EXPECT_EQ(in.GetTimeCode().GetFrames(), c.in);
        EXPECT_EQ(out.GetTimeCode().GetFrames(), c.out);
        EXPECT_EQ(duration.GetTimeCode().GetFrames(), c.duration);
        char buffer[kTimeCodeTextSize];
        // The formatted text has one more character in front than the edit shows, so it is cut
        // off.
        EXPECT_EQ(out.text().toStdString(),
                  std::string(CTimeCode(c.out, 1).Format(buffer, 0, kTimeCodeTextSize)).substr(1));
    }
}

TEST(SmpteRange, NothingHappensUntilAllThreeAreSet)
{
    CSmpteRange range;
    // There is no duration edit. The '1' makes in 10:00:00:00, far past out, and out would have to
    // follow if the range were already at work.
    CSmpteWnd in(&range), out(&range);
    range.SetInEdit(&in);
    range.SetOutEdit(&out);
    in.SetTimeCode(CTimeCode(0, 1));
    out.SetTimeCode(CTimeCode(0, 1));
    in.setCursorPosition(0);
    in.OnChar('1');
    EXPECT_EQ(out.GetTimeCode().GetFrames(), 0);
}

} // namespace

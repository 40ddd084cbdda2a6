/*
 * Adds time-code rules to the character display. A typed character passes the base class's spec
 * first, then has to be a digit that suits the caret's column, and the base class stores it. The
 * encoder's frame counts take another path: they are formatted as text and replace the whole first
 * row.
 */
#include "src/controls/LcdSmpte.h"

#include "src/controls/LcdMessages.h"
#include "src/params/DefaultTimeCodeMode.h"
#include "src/params/TimeCode.h"

#include <cctype>

namespace {
bool TwentyFiveFrames()
{
    return GetDefaultTimeCodeMode() == TIMECODE_MODE_25;
}
} // namespace

bool CLcdSmpte::IsRejectedChar(char c)
{
    if (CLcd::IsRejectedChar(c))
        return true;
    // Backspace and Return are let through before the digit test, because the key handler deals
    // with them after this check.
    if (c == '\b' || c == '\r')
        return false;
    // A time code holds digits only, whatever the display's spec lets through.
    if (!std::isdigit(static_cast<unsigned char>(c)))
        return true;
    return !ValidateDigit(CaretColumn(), c - '0');
}

bool CLcdSmpte::ValidateDigit(int column, int digit)
{
    const int row = CaretRow();
    switch (column) {
    case 0:
        if (digit >= 3)
            return false;
        // Typing 2 over the first digit of 17 would give 27 hours, so the 7 is lowered to 3 and
        // the result is 23. The neighbour is changed here, before the typed digit is stored.
        if (digit == 2 && CharAt(row, 1) > '3')
            PutChar(row, 1, '3');
        return true;
    case 1:
        return !(digit > 3 && CharAt(row, 0) == '2');
    case 3:
    case 6:
        return digit < 6;
    case 4:
    case 7:
        return true;
    case 9:
        if (digit >= 3)
            return false;
        // At 25 frames the last frame is 24: a 2 typed over 19 turns the 9 into a 4. In other
        // modes the units digit is left alone, so 29 can be entered.
        if (digit == 2 && TwentyFiveFrames() && CharAt(row, 10) > '4')
            PutChar(row, 10, '4');
        return true;
    case 10:
        return !(TwentyFiveFrames() && digit > 4 && CharAt(row, 9) == '2');
    default:
        return false;
    }
}

std::string CLcdSmpte::TimeCodeText(int frames)
{
    char buffer[kTimeCodeTextSize] = {};
    CTimeCode(frames, TIMECODE_MODE_DEFAULT).Format(buffer, 0, kTimeCodeTextSize);
    std::string text(buffer);
    text.erase(0, text.find_first_not_of(' '));
    // Only the separator before the frames changes, wherever a sign puts it.
    if (text.size() >= 3)
        text[text.size() - 3] = ':';
    // In a text of 11 characters the changed separator is at index 8; with a leading minus it is
    // at index 9.
    return text;
}

win::LRESULT CLcdSmpte::OnMessage(const win::Message& msg)
{
    if (msg.message == WM_ENCODER_TIMECODE) {
        // The value is read as signed before it is narrowed, so a negative frame count keeps its
        // sign.
        SetText(TimeCodeText(static_cast<int>(static_cast<win::LPARAM>(msg.wParam))));
        return 0;
    }
    return CLcd::OnMessage(msg);
}

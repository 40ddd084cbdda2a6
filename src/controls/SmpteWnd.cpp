/*
 * Keeps a time code text at a fixed layout while digits are overwritten in place. Keys and
 * input-method text are funnelled into OnChar, which checks the place, limits the digit through
 * ValidateChar and writes it with StoreChar. StoreChar then refreshes the held value and tells the
 * range, which may set the other edits through SetTimeCode. Positions count from 1, while Qt's
 * caret counts from 0.
 */
#include "src/controls/SmpteWnd.h"

#include "src/controls/SmpteRange.h"
#include "src/params/DefaultTimeCodeMode.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CSmpteWnd::CSmpteWnd(CSmpteRange* range, QWidget* parent) : CSmpteWnd(range, 11, parent) {}

CSmpteWnd::CSmpteWnd(CSmpteRange* range, int textLength, QWidget* parent)
    : QLineEdit(parent), m_value(0, TIMECODE_MODE_DEFAULT), m_range(range),
      m_textLength(textLength)
{
    // Every change goes through OnChar: no drops, no context-menu paste.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CSmpteWnd::SetTimeCode(const CTimeCode& timeCode)
{
    char buffer[kTimeCodeTextSize] = {};
    timeCode.Format(buffer, 0, kTimeCodeTextSize);
    QString text = QString::fromLatin1(buffer);
    // A leading blank would shift the digits away from the fixed positions that OnChar and
    // ValidateChar rely on.
    while (text.startsWith(QLatin1Char(' ')))
        text.remove(0, 1);
    setText(text);
    m_value = timeCode;
}

void CSmpteWnd::SetFromText(const QString& text)
{
    // Typed text is read in the default mode, whatever mode SetTimeCode had stored.
    m_value = CTimeCode(0, TIMECODE_MODE_DEFAULT);
    m_value.Parse(text.toLatin1().constData(), TIMECODE_MODE_DEFAULT);
}

void CSmpteWnd::StoreChar(int position, char ch)
{
    QString t = text();
    if (position < 1 || position > t.size())
        return;
    t[position - 1] = QLatin1Char(ch);
    setText(t);
    // The value must be fresh before the range is told, because the range reads it through
    // GetTimeCode.
    SetFromText(t);
    if (m_range)
        m_range->OnEditChanged(this);
}

char CSmpteWnd::ValidateChar(int position, char ch, const QString& text)
{
    const auto at = [&text](int p) {
        return p >= 1 && p <= text.size() ? text[p - 1].toLatin1() : '\0';
    };
    const bool fps25 = GetDefaultFrameRate() == 25;
    switch (position) {
    case 1:
        return std::min(ch, '2');
    case 2:
        return at(1) == '2' ? std::min(ch, '3') : ch;
    case 4:
    case 7:
        return std::min(ch, '5');
    case 10:
        // At 25 frames the last frame is 24: typing 2 over "19" first lowers the 9 to 4, then the
        // caller stores the 2. The range is told after each of the two stores.
        ch = std::min(ch, '2');
        if (fps25 && ch == '2' && at(11) > '4')
            StoreChar(11, '4');
        return ch;
    case 11:
        return fps25 && at(10) == '2' ? std::min(ch, '4') : ch;
    default:
        return ch;
    }
}

void CSmpteWnd::OnChar(char ch)
{
    // With a selection, typing replaces just its first character.
    int p = (hasSelectedText() ? selectionStart() : cursorPosition()) + 1;
    if (ch == '\b') {
        // Backspace moves the caret and deletes nothing. From caret 3, the first minute digit, it
        // steps to 2, which is in front of a separator, and so on to 1.
        int caret = std::max(p - 2, 0);
        // Never leave the caret in front of a separator.
        if (caret > 0 && IsSeparatorPosition(caret + 1))
            --caret;
        setCursorPosition(caret);
        return;
    }
    if (IsSeparatorPosition(p) || p > m_textLength || p > text().size() || ch < '0' ||
        ch > '9')
        return;
    ch = ValidateChar(p, ch, text());
    StoreChar(p, ch);
    // Typing 2 over the first digit of "19" would give hour 29, so the second digit drops to 3.
    if (p == 1 && ch == '2' && text().size() >= 2 && text()[1].toLatin1() > '3')
        StoreChar(2, '3');
    ++p;
    if (IsSeparatorPosition(p))
        ++p;
    // setText in StoreChar moved the caret to the end, so it is placed anew; after the last digit
    // it stays at 10, in front of that digit.
    p = std::min(p, m_textLength);
    setCursorPosition(p - 1);
}

void CSmpteWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_End) {
        // Before the last character, where typing still overwrites.
        setCursorPosition(std::min(10, std::max(0, static_cast<int>(text().size()) - 1)));
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        OnChar('\b');
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        OnChar(typed[0].toLatin1());
        event->accept();
        return;
    }
    // Only moving, selecting and copying keep the edit control's own handling: the text
    // changes through OnChar alone.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        QLineEdit::keyPressEvent(event);
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Accepting the rest without acting keeps cut, paste and undo from changing the text, and
    // stops the key from going on to the parent.
    event->accept();
}

void CSmpteWnd::inputMethodEvent(QInputMethodEvent* event)
{
    for (const QChar c : event->commitString())
        OnChar(c.toLatin1());
    event->accept();
}

void CSmpteWnd::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A click in front of a separator lands behind it (2 becomes 3), and one past the end lands
    // before the last character (11 becomes 10), so typing finds a digit to replace.
    const int caret = cursorPosition();
    if (IsSeparatorPosition(caret + 1))
        setCursorPosition(caret + 1);
    else if (caret >= text().size() && caret > 0)
        setCursorPosition(caret - 1);
}

void CSmpteWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int column = cursorPositionAt(event->position().toPoint());
    if (column > 11)
        return;
    // Each field: its two digits.
    const int start = column / 3 * 3;
    setSelection(start, 2);
}

/*
 * Turns keys, pasted text and input method text into single digits that pass through TypeDigit,
 * where the value is changed. Caret movement, copying and selecting are left to QLineEdit. The
 * caret marks the digit to overwrite, so typing and mouse clicks keep it on a digit position.
 */
#include "src/ecl_views/EclNumber.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CEclNumber::CEclNumber(QWidget* parent) : QLineEdit(parent)
{
    // Paste and drop would bypass the typing rules; the keyboard's paste is typed instead.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

void CEclNumber::SetMaxDigits(int digits)
{
    // At least one digit, so the last caret position, m_nMaxDigits - 1, cannot fall below zero.
    m_nMaxDigits = std::max(1, digits);
}

// With a limit of 4, typing 9 at caret 1 of 1234 gives 1934 and caret 2. At caret 3 the caret
// stays where it is, so the next digit replaces the last one again.
void CEclNumber::TypeDigit(QChar digit)
{
    const int caret = cursorPosition(); // position k - 1
    if (caret + 1 > m_nMaxDigits)
        return;
    QString value = text();
    if (caret < value.size())
        value[caret] = digit;
    else
        value.append(digit);
    setText(value);
    setCursorPosition(std::min(caret + 2, m_nMaxDigits) - 1);
}

void CEclNumber::TypeText(const QString& text)
{
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            TypeDigit(c);
    }
}

void CEclNumber::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        TypeText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        if (typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9')
            TypeDigit(typed.at(0));
        event->accept();
        return;
    }
    // Control keys (Ctrl+X, Ctrl+Z and the like) carry control characters and are dropped;
    // caret movement and the rest keep their default handling.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (event->key() != Qt::Key_Left && event->key() != Qt::Key_Right && event->key() != Qt::Key_Home &&
            event->key() != Qt::Key_End) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void CEclNumber::mousePressEvent(QMouseEvent* event)
{
    // QLineEdit places the caret first. A click past the end of a full edit is then moved back
    // onto the last digit, because TypeDigit refuses to write beyond it.
    QLineEdit::mousePressEvent(event);
    if (cursorPosition() >= m_nMaxDigits)
        setCursorPosition(m_nMaxDigits - 1);
}

void CEclNumber::inputMethodEvent(QInputMethodEvent* event)
{
    TypeText(event->commitString());
    event->accept();
}

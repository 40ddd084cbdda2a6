#pragma once
// An edit for a SMPTE time code HH:MM:SS:FF in overwrite mode: only digits are typed, each
// replaces the digit under the caret, the caret jumps over the separators, and each place is held
// to its limit.

#include "src/params/TimeCode.h"

#include <QLineEdit>

class CSmpteRange;

class CSmpteWnd : public QLineEdit {
    Q_OBJECT
public:
    explicit CSmpteWnd(CSmpteRange* range = nullptr, QWidget* parent = nullptr);

    // Shows the time code (its own mode, no leading blank) and holds it; the range is not told.
    void SetTimeCode(const CTimeCode& timeCode);
    CTimeCode GetTimeCode() const { return m_value; }
    // Holds the text's value in mode 0; the text shown does not change.
    void SetFromText(const QString& text);
    void SetRange(CSmpteRange* range) { m_range = range; }
    int TextLength() const { return m_textLength; }

    // One typed character, as the keyboard delivers it.
    void OnChar(char ch);
    // The digit to store at a position (from 1): a digit above the place's limit is lowered.
    virtual char ValidateChar(int position, char ch, const QString& text);

    static bool IsSeparatorPosition(int position)
    {
        return position == 3 || position == 6 || position == 9;
    }

protected:
    CSmpteWnd(CSmpteRange* range, int textLength, QWidget* parent);
    // Replaces the character at a position (from 1), takes the new value and tells the range.
    void StoreChar(int position, char ch);

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CTimeCode m_value;
    CSmpteRange* m_range = nullptr;
    int m_textLength = 11;
};

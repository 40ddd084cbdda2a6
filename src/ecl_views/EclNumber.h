#pragma once
// A digits-only edit in overwrite mode: a typed digit replaces the one at the caret (or is
// appended at the end) and the caret stays within the maximum number of digits; every other
// character, Backspace and Delete are dropped.

#include <QLineEdit>

class CEclNumber : public QLineEdit {
public:
    explicit CEclNumber(QWidget* parent = nullptr);

    void SetMaxDigits(int digits);
    int MaxDigits() const { return m_nMaxDigits; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void TypeDigit(QChar digit);
    // Pasted text is typed digit by digit; everything else in it is dropped.
    void TypeText(const QString& text);

    int m_nMaxDigits = 4;
};

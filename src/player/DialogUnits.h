#pragma once
// Dialog units to pixels, from the dialog font's average character width and height, so a dialog
// laid out in dialog units keeps its proportions with any font.

#include <QRect>

class QFont;

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // A rectangle given as x, y, width, height in dialog units.
    QRect Map(int x, int y, int width, int height) const;
    QSize Map(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

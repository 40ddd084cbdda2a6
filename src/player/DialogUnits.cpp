/*
 * Measures a font once, then scales dialog units by it with integer arithmetic.
 */
#include "src/player/DialogUnits.h"

#include <QFontMetrics>

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average width of the 52 letters, rounded, and the font's height.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters / 26 is twice the average, so adding 1 before halving rounds it: 338 gives 13, then
    // 7.
    m_baseX = (letters / 26 + 1) / 2;
    m_baseY = metrics.height();
}

QRect DialogUnits::Map(int x, int y, int width, int height) const
{
    return QRect(x * m_baseX / 4, y * m_baseY / 8, width * m_baseX / 4, height * m_baseY / 8);
}

QSize DialogUnits::Map(int width, int height) const
{
    return QSize(width * m_baseX / 4, height * m_baseY / 8);
}

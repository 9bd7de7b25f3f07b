/*
 * Converts dialog units to pixels from two base sizes measured on a font, the average letter width
 * and the height.
 */
#include "DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace {
// Rounds du * base / divisor to nearest, halves away from zero, as MulDiv does.
int MulDivRound(int du, int base, int divisor)
{
    // Widened first so that the product cannot overflow an int.
    const long long num = static_cast<long long>(du) * base;
    const long long half = divisor / 2;
    // 7 units at base 6 over 4 are 10.5: (42 + 2) / 4 gives 11, and -7 gives -11.
    return static_cast<int>(num >= 0 ? (num + half) / divisor : -((-num + half) / divisor));
}
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // 52 letters over 26 give twice the average, then halved rounding up: 340 gives 13, then 7.
    m_cx = (letters / 26 + 1) / 2;
    m_cy = metrics.height();
}

int DialogUnits::ToPixelsX(int du) const { return MulDivRound(du, m_cx, 4); }
int DialogUnits::ToPixelsY(int du) const { return MulDivRound(du, m_cy, 8); }

QRect DialogUnits::ToPixels(int x, int y, int w, int h) const
{
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(w), ToPixelsY(h));
}

QFont DialogUnits::DialogFont(int pointSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

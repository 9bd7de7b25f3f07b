#pragma once

#include <QFont>
#include <QRect>

// Dialog-unit geometry: one horizontal unit is a quarter of the font's average
// character width, one vertical unit an eighth of its height.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_cx(baseX), m_cy(baseY) {}

    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    QRect ToPixels(int x, int y, int w, int h) const;

    // The font dialogs are designed for ("MS Shell Dlg" 8 pt): the system sans at 8 pt.
    static QFont DialogFont(int pointSize = 8);

private:
    int m_cx;
    int m_cy;
};

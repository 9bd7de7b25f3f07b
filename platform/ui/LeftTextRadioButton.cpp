/*
 * Paints the radio button mirrored: the style still sizes and draws the indicator, but the paint
 * handler puts it at the right edge and draws the text from the left itself.
 */
#include "LeftTextRadioButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

LeftTextRadioButton::LeftTextRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {}

void LeftTextRadioButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton indicator = option;
    QRect box = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // Moves the style's rectangle without resizing it, so the indicator keeps its size and height
    // on the line.
    box.moveRight(rect().right());
    indicator.rect = box;
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);

    const QRect textRect = rect().adjusted(0, 0, -box.width() - 2, 0);
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(),
                         text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame hugs the measured text, one pixel wider on each side, instead of the
        // whole control.
        focus.rect = fontMetrics().boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, text()).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// The whole control takes the click, text included, as on Windows.
bool LeftTextRadioButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

/*
 * Draws the preview toolbar's button pictures in code, so no image files are needed. Each function
 * starts from EmptyImage's filled pixmap and paints on it with fixed coordinates. The two rotate
 * buttons share ArrowImage, which differs between them only in its angles.
 */
#include "ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>

namespace {
const QColor kButtonFace(192, 192, 192);

QPixmap EmptyImage(const QColor& fill)
{
    QPixmap image(kButtonImageWidth, kButtonImageHeight);
    image.fill(fill);
    return image;
}

// A three-quarter circle with an arrow head at its end, turning clockwise or anticlockwise.
QPixmap ArrowImage(bool clockwise)
{
    QPixmap image = EmptyImage(kButtonFace);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(9, 5, 14, 14);
    const QPointF centre = circle.center();
    const qreal radius = circle.width() / 2;
    // Qt's angles run anticlockwise from three o'clock; the gap sits at the top.
    const qreal startAngle = clockwise ? 60.0 : 120.0;
    // Clockwise runs from 60 to -240 degrees, which is 120; anticlockwise runs from 120 to 420,
    // which is 60. Both leave the same gap.
    const qreal sweep = clockwise ? -300.0 : 300.0;
    painter.setPen(QPen(QColor(0, 0, 128), 2.2, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, so 300 degrees become 4800.
    painter.drawArc(circle, int(startAngle * 16), int(sweep * 16));

    const qreal endAngle = qDegreesToRadians(startAngle + sweep);
    // The sine is subtracted because y grows downwards in the image. Clockwise, the arc ends near
    // (12.5, 5.9).
    const QPointF tip(centre.x() + radius * std::cos(endAngle), centre.y() - radius * std::sin(endAngle));
    // The head points along the direction of travel at the arc's end.
    const qreal travel = endAngle + (clockwise ? -M_PI / 2 : M_PI / 2);
    const QPointF along(std::cos(travel), -std::sin(travel));
    const QPointF across(-along.y(), along.x());
    QPainterPath head;
    // The point lies 4.5 pixels beyond the arc's end and the base 1.5 behind it, 8 pixels wide.
    head.moveTo(tip + along * 4.5);
    head.lineTo(tip - along * 1.5 + across * 4.0);
    head.lineTo(tip - along * 1.5 - across * 4.0);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 128));
    painter.drawPath(head);
    return image;
}
}

QPixmap RotateLeftImage()
{
    return ArrowImage(false);
}

QPixmap RotateRightImage()
{
    return ArrowImage(true);
}

QPixmap SmoothingImage()
{
    QPixmap image = EmptyImage(kButtonFace);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(8.5, 4.5, 15, 15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::black);
    // Starts at twelve o'clock and turns anticlockwise by 180 degrees, which covers the left half.
    painter.drawPie(circle, 90 * 16, 180 * 16);
    // The outline comes last so that it lies over the edges of both fills.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    return image;
}

QPixmap BlankImage()
{
    return EmptyImage(Qt::white);
}

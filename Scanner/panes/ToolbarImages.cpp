#include "panes/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kArrowColour(0, 0, 128);

QPixmap EmptyImage(const QColor& fill)
{
    QPixmap image(kButtonImageWidth, kButtonImageHeight);
    image.fill(fill);
    return image;
}

// Three quarters of a circle ending at twelve o'clock, where a level arrow head points the
// way of the turn; the open quarter lies ahead of the head, so the turn reads at a glance.
QPixmap ArrowImage(bool clockwise)
{
    QPixmap image = EmptyImage(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(16.0, 13.5);
    const qreal radius = 7.0;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles run anticlockwise from three o'clock: anticlockwise from nine to twelve, or
    // clockwise from three to twelve.
    const int startAngle = clockwise ? 0 : 180;
    const int sweep = clockwise ? -270 : 270;
    painter.setPen(QPen(kArrowColour, 2.4, Qt::SolidLine, Qt::FlatCap));
    painter.drawArc(circle, startAngle * 16, sweep * 16);

    const QPointF end(centre.x(), centre.y() - radius);
    const qreal ahead = clockwise ? 6.0 : -6.0;
    QPainterPath head;
    head.moveTo(end.x() + ahead, end.y());
    head.lineTo(end.x(), end.y() - 4.5);
    head.lineTo(end.x(), end.y() + 4.5);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kArrowColour);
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
    QPixmap image = EmptyImage(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(8.5, 5.0, 15, 15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    painter.setBrush(Qt::black);
    painter.drawPie(circle, 90 * 16, 180 * 16);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    return image;
}

QPixmap BlankImage()
{
    return EmptyImage(Qt::white);
}

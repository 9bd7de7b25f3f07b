/*
 * Paints the visible part of a page with a black band at its left and top, keeping the last
 * rendering. Draw works out the visible area in the scaled image's own pixels and renders again
 * only when that area or the scale differs from the cached one. A change of the image itself is
 * not detected, so Invalidate must be called first.
 */
#include "panes/PagePicture.h"

#include "CxImage.h"
#include "panes/ZoomModel.h"

#include <QPainter>

#include <algorithm>

namespace {
// The scaled image's size, as the image renders it.
QSize ScaledImageSize(const CxImage& image, float scale)
{
    auto scaled = [scale](uint32_t size) {
        const double value = double(size) * double(scale);
        // At least one pixel: 3 x 0.25 = 0.75 gives 1. The upper cap keeps the conversion within
        // int.
        return value >= 1.0 ? int(std::min(value, double(1 << 30))) : 1;
    };
    return QSize(scaled(image.GetWidth()), scaled(image.GetHeight()));
}
}

void PagePicture::Invalidate()
{
    m_rendering = QImage();
    m_area = QRect();
    m_scale = 0.0f;
}

void PagePicture::Draw(QPainter& painter, const CxImage& image, const ZoomModel& zoom, QSize client)
{
    const QPoint origin = zoom.ViewportOrigin();
    const QRect picture(origin, zoom.ZoomedSize());
    const QRect visible = picture.intersected(QRect(QPoint(0, 0), client));
    if (visible.isEmpty() || !image.IsValid())
        return;

    // LogicalToDevice includes the origin; subtracting it leaves the band's thickness, 10 pixels
    // at scale 2.
    const QPoint band = zoom.LogicalToDevice(QPoint(kPictureOffset, kPictureOffset)) - origin;
    const QPoint imageAt = origin + band;
    const float scale = zoom.Scale();
    const QRect wanted = visible.translated(-imageAt).intersected(QRect(QPoint(0, 0), ScaledImageSize(image, scale)));
    if (scale != m_scale || wanted != m_area) {
        m_rendering = wanted.isEmpty() ? QImage() : image.RenderScaled(scale, wanted);
        m_area = wanted;
        m_scale = scale;
    }

    painter.save();
    painter.setClipRect(visible);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.fillRect(QRect(origin, QSize(band.x(), picture.height())), Qt::black);
    painter.fillRect(QRect(origin, QSize(picture.width(), band.y())), Qt::black);
    if (!m_rendering.isNull())
        painter.drawImage(imageAt + m_area.topLeft(), m_rendering);
    painter.restore();
}

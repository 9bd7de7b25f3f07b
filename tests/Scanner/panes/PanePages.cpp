/*
 * Draws test pages as ordinary colour images and turns them into 1-bit CxImage pages by way of a
 * packed DIB. Both the listed-pixel pages and any other QImage go through MonoPage.
 */
#include "PanePages.h"

#include "PageFixtures.h"

#include <QFont>
#include <QPainter>

QImage LetterPageImage()
{
    QImage canvas(kA4Width300, kA4Height300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.fillRect(kLogoLeft, kLogoTop, kLogoSize, kLogoSize, Qt::black);
    painter.setPen(Qt::black);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(150);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(520, 150, 1800, 300), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("INVOICE 4711"));

    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPixelSize(44);
    painter.setFont(body);
    const QString words = QStringLiteral(
        "Green Valley Feeds Ltd. delivered 24 bags of dairy nuts, 3 pallets of mineral licks and "
        "12 drums of teat dip to the farm; payment is due within thirty days. ");
    for (int y = 600, line = 0; y < 3000; y += 64, ++line)
        painter.drawText(QRect(150, y, 2180, 64), Qt::AlignLeft | Qt::AlignVCenter, words.mid(line % 29) + words);

    QFont footer(QStringLiteral("DejaVu Sans"));
    footer.setPixelSize(90);
    painter.setFont(footer);
    painter.drawText(QRect(150, 3150, 2180, 200), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page 1 of 1"));
    painter.end();
    // A plain threshold turns the grey edges of the smoothed letters into black or white, where
    // dithering would scatter dots.
    return canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

CxImage MonoPage(const QImage& image)
{
    const std::vector<uint8_t> dib = PackedDibFromMono(image, true, true, 11811);
    CxImage page(CXIMAGE_FORMAT_TIF);
    page.CreateFromHANDLE(dib.data(), dib.size());
    return page;
}

CxImage DottedPage(int width, int height, std::initializer_list<QPoint> black)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Points count from the top here, while CxImage counts rows from the bottom: (0, 0) on a page
    // 200 high is read back at y 199.
    for (const QPoint& point : black)
        image.setPixel(point, qRgb(0, 0, 0));
    return MonoPage(image);
}

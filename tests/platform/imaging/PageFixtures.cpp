/*
 * Builds the pictures that the imaging tests work on. Pages are drawn or filled as a QImage,
 * packed into a device-independent bitmap in memory and loaded through CreateFromHANDLE, so they
 * enter the way a scan would. DibHeader allocates the whole zeroed buffer at its final size; the
 * palette and rows are then written into it at fixed offsets, 40 for the palette and the rows
 * straight after. Random images skip the bitmap and are set pixel by pixel.
 */
#include "PageFixtures.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>

#include <cstdlib>
#include <cstring>

namespace {

// Writes the lowest byte first whatever the host's byte order: 40 becomes 28 00 00 00. The four
// bytes must already exist in out.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

// A negative height marks rows stored from the top down, so sizes use its absolute value while the
// field keeps the sign. Fields not written stay 0, which for the compression field means
// uncompressed.
std::vector<uint8_t> DibHeader(int width, int height, int bitCount, int colors, size_t stride, int32_t pelsPerMeter)
{
    std::vector<uint8_t> dib(40 + size_t(colors) * 4 + stride * size_t(std::abs(height)), 0);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, uint32_t(width));
    PutU32(dib, 8, uint32_t(height));
    PutU16(dib, 12, 1);
    PutU16(dib, 14, uint16_t(bitCount));
    PutU32(dib, 20, uint32_t(stride * size_t(std::abs(height))));
    PutU32(dib, 24, uint32_t(pelsPerMeter));
    PutU32(dib, 28, uint32_t(pelsPerMeter));
    PutU32(dib, 32, uint32_t(colors));
    return dib;
}

// Blue, green, red is the order of both palette entries and 24-bit pixels. Just three bytes are
// written, so a palette entry's fourth stays 0 and a pixel does not touch its neighbour.
void PutColor(std::vector<uint8_t>& dib, size_t at, QRgb color)
{
    dib[at] = uint8_t(qBlue(color));
    dib[at + 1] = uint8_t(qGreen(color));
    dib[at + 2] = uint8_t(qRed(color));
}

}  // namespace

QImage TextPageImage()
{
    QImage canvas(kA4Width300, kA4Height300, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is converted.
        QPainter painter(&canvas);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);  // about 10 pt at 300 dpi
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QString words = QStringLiteral(
            "Invoice 4711 Green Valley Ltd. delivered 24 bags of dairy nuts, 3 pallets of mineral licks "
            "and 12 drums of teat dip; payment due within thirty days of the date shown above. ");
        const int lineHeight = 52;
        for (int y = 200, line = 0; y < kA4Height300 - 200; y += lineHeight, ++line) {
            // Starts each line at another letter, so neighbouring lines differ; the pattern
            // repeats after 37 lines.
            const QString text = words.mid(line % 37) + words;
            painter.drawText(QRect(150, y, kA4Width300 - 300, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
    // Thresholding turns the grey rims of smoothed letters into plain black or white, without
    // dither dots.
    return canvas.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

std::vector<uint8_t> PackedDibFromMono(const QImage& source, bool blackFirst, bool bottomUp, int32_t pelsPerMeter)
{
    const QImage mono = source.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
    // Rows are padded to four bytes: 2480 pixels fill 77.5 words, so 78 words or 312 bytes.
    const size_t stride = size_t((mono.width() + 31) / 32) * 4;
    std::vector<uint8_t> dib = DibHeader(mono.width(), bottomUp ? mono.height() : -mono.height(), 1, 2, stride,
                                         pelsPerMeter);
    PutColor(dib, 40, blackFirst ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    PutColor(dib, 44, blackFirst ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    // Qt's index for black in this image, which decides whether the bits must be flipped.
    const bool qtBlackIsZero = qGray(mono.color(0)) < qGray(mono.color(1));
    // If Qt stores black as 1 and the palette wants it first, as 0, the bits must be inverted to
    // keep the picture; if both agree they are copied as they are.
    const bool flip = qtBlackIsZero != blackFirst;
    for (int y = 0; y < mono.height(); ++y) {
        // Bottom-up storage puts the picture's top row last.
        const int row = bottomUp ? mono.height() - 1 - y : y;
        uint8_t* out = dib.data() + 48 + size_t(row) * stride;
        const uint8_t* in = mono.constScanLine(y);
        // Qt's row length and the bitmap's are both respected, so neither buffer is overrun.
        for (size_t i = 0; i < size_t(mono.bytesPerLine()) && i < stride; ++i)
            out[i] = flip ? uint8_t(~in[i]) : in[i];
    }
    return dib;
}

std::vector<uint8_t> PackedDibFromImage(const QImage& image, int bitCount, bool bottomUp)
{
    // Anything but 8 bits gets no palette and three bytes per pixel, so the function serves 8 and
    // 24 bits alone.
    const int colors = bitCount == 8 ? 256 : 0;
    const size_t stride = (size_t(image.width()) * size_t(bitCount) + 31) / 32 * 4;
    std::vector<uint8_t> dib = DibHeader(image.width(), bottomUp ? image.height() : -image.height(), bitCount, colors,
                                         stride, 0);
    const size_t bitsAt = 40 + size_t(colors) * 4;
    if (bitCount == 8) {
        for (int i = 0; i < 256; ++i)
            PutColor(dib, 40 + size_t(i) * 4, i < image.colorCount() ? image.color(i) : qRgb(0, 0, 0));
    }
    // 8-bit rows are copied below as palette indices, so that image must already be Indexed8;
    // other formats become 32-bit pixels that can be read as QRgb.
    const QImage rgb = bitCount == 8 ? image : image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const int row = bottomUp ? image.height() - 1 - y : y;
        uint8_t* out = dib.data() + bitsAt + size_t(row) * stride;
        if (bitCount == 8) {
            std::memcpy(out, image.constScanLine(y), size_t(image.width()));
            continue;
        }
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            PutColor(dib, bitsAt + size_t(row) * stride + size_t(x) * 3, in[x]);
    }
    return dib;
}

CxImage TextPage()
{
    const std::vector<uint8_t> dib = PackedDibFromMono(TextPageImage(), true, true, 11811);
    CxImage page(CXIMAGE_FORMAT_TIF);
    page.CreateFromHANDLE(dib.data(), dib.size());
    return page;
}

// Takes the same route as TextPage, so the two differ in their ink and not in size or resolution.
CxImage BlankPage()
{
    QImage blank(kA4Width300, kA4Height300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const std::vector<uint8_t> dib = PackedDibFromMono(blank, true, true, 11811);
    CxImage page(CXIMAGE_FORMAT_TIF);
    page.CreateFromHANDLE(dib.data(), dib.size());
    return page;
}

CxImage RandomImage(uint32_t width, uint32_t height, uint32_t bpp, uint32_t seed)
{
    CxImage image(CXIMAGE_FORMAT_TIF);
    image.Create(width, height, bpp);
    // A fixed seed makes the picture repeatable, so a failing case can be run again.
    QRandomGenerator random(seed);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const QRgb color = qRgb(random.bounded(256), random.bounded(256), random.bounded(256));
            // Full opacity puts the colour itself (or its nearest palette entry) into the pixel.
            image.BlendPixelColor(int32_t(x), int32_t(y), color, 1.0f);
        }
    }
    return image;
}

/*
 * Moves pixels between Raster and QImage and turns raster rows into opaque 32-bit colours. On the
 * way in, ReadBmpFile checks the declared size, decodes, and hands the image to RasterFromQImage,
 * which picks an indexed or a true-colour copy by the image's format. On the way out, WrapRaster
 * lends the raster's memory to a QImage, except at 4 bits. RowExpander copies the palette in its
 * constructor but reads pixels through a reference, so the raster must outlive it and later
 * palette changes do not reach it.
 */
#include "QImageBridge.h"

#include "FileOps.h"

#include <QFile>
#include <QImageReader>
#include <QString>

#include <unistd.h>

#include <cstring>

namespace {

// Has no case for 4 bits, which would land in the 32-bit default; WrapRaster branches off before
// calling it.
QImage::Format WrapFormat(uint32_t bpp)
{
    switch (bpp) {
    case 1:
        return QImage::Format_Mono;
    case 8:
        return QImage::Format_Indexed8;
    case 24:
        return QImage::Format_BGR888;
    default:
        return QImage::Format_RGB32;
    }
}

QList<QRgb> OpaqueColorTable(const std::vector<QRgb>& palette)
{
    QList<QRgb> table;
    table.reserve(qsizetype(palette.size()));
    for (QRgb color : palette)
        table.push_back(color | 0xFF000000u);
    return table;
}

// The left pixel of each pair sits in the high half of the byte, so 0x3A becomes the indices 3 and
// 10.
QImage ExpandFourBit(const Raster& raster)
{
    QImage image(int(raster.width), int(raster.height), QImage::Format_Indexed8);
    if (image.isNull())
        return image;
    image.setColorTable(OpaqueColorTable(raster.palette));
    for (uint32_t y = 0; y < raster.height; ++y) {
        const uint8_t* source = raster.Row(y);
        uint8_t* out = image.scanLine(int(y));
        for (uint32_t x = 0; x < raster.width; ++x)
            out[x] = (x & 1) ? (source[x >> 1] & 0x0F) : (source[x >> 1] >> 4);
    }
    return image;
}

bool CopyIndexed(const QImage& image, uint32_t bpp, Raster& raster)
{
    if (!raster.Allocate(uint32_t(image.width()), uint32_t(image.height()), bpp, false))
        return false;
    // The two strides come from different allocators; taking the smaller keeps the copy inside
    // both rows.
    const size_t rowBytes = std::min(raster.stride, size_t(image.bytesPerLine()));
    for (uint32_t y = 0; y < raster.height; ++y)
        std::memcpy(raster.Row(y), image.constScanLine(int(y)), rowBytes);
    const QList<QRgb> table = image.colorTable();
    // Replaces the grey ramp set by Allocate. Padding with black gives every index a pixel can
    // hold an entry: an 8-bit image with 16 colours gets 240 black ones.
    raster.palette.assign(size_t(1) << bpp, qRgb(0, 0, 0));
    for (qsizetype i = 0; i < table.size() && size_t(i) < raster.palette.size(); ++i)
        raster.palette[size_t(i)] = table[i] | 0xFF000000u;
    return true;
}

bool CopyTrueColor(const QImage& image, Raster& raster)
{
    // After this conversion each pixel is one QRgb, whatever the source format, so the loop below
    // needs no cases.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull() || !raster.Allocate(uint32_t(rgb.width()), uint32_t(rgb.height()), 24, false))
        return false;
    for (uint32_t y = 0; y < raster.height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(rgb.constScanLine(int(y)));
        uint8_t* pixel = raster.Row(y);
        for (uint32_t x = 0; x < raster.width; ++x, pixel += 3) {
            pixel[0] = uint8_t(qBlue(source[x]));
            pixel[1] = uint8_t(qGreen(source[x]));
            pixel[2] = uint8_t(qRed(source[x]));
        }
    }
    return true;
}

}  // namespace

QImage WrapRaster(const Raster& raster)
{
    if (raster.IsEmpty())
        return {};
    if (raster.bpp == 4)
        return ExpandFourBit(raster);
    // The const pointer selects QImage's read-only constructor, so a later write through the image
    // detaches into a copy instead of changing the raster.
    QImage image(static_cast<const uchar*>(raster.bits.get()), int(raster.width), int(raster.height),
                 qsizetype(raster.stride), WrapFormat(raster.bpp));
    if (raster.bpp <= 8)
        image.setColorTable(OpaqueColorTable(raster.palette));
    return image;
}

bool RasterFromQImage(const QImage& image, Raster& raster, Resolution& resolution)
{
    raster.Clear();
    if (image.isNull())
        return false;
    // MonoLSB is converted first because the raster keeps the leftmost pixel in the top bit.
    // Formats other than these three, 8-bit greyscale included, end up at 24 bits.
    bool copied = false;
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB)
        copied = CopyIndexed(image.convertToFormat(QImage::Format_Mono), 1, raster);
    else if (image.format() == QImage::Format_Indexed8)
        copied = CopyIndexed(image, 8, raster);
    else
        copied = CopyTrueColor(image, raster);
    if (!copied) {
        raster.Clear();
        return false;
    }
    // Reached only after a successful copy, so a failure leaves the caller's resolution alone.
    resolution.SetFromDotsPerMeter(image.dotsPerMeterX(), image.dotsPerMeterY());
    return true;
}

bool ReadBmpFile(const std::string& fsPath, Raster& raster, Resolution& resolution)
{
    QFile file;
    const int fd = OpenRegularFile(fsPath);
    // Once open succeeds, AutoCloseHandle makes the QFile close the descriptor; until then it
    // belongs to this function, hence the explicit close on failure.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    QImageReader reader(&file, "bmp");
    // Without this the reader could choose another decoder from the file's content.
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    // Predicts the depth RasterFromQImage will choose, so that the limit is tested against the
    // raster to come.
    const uint32_t bpp = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB
                             ? 1
                         : reader.imageFormat() == QImage::Format_Indexed8 ? 8
                                                                           : 24;
    // Must come before read(), which allocates and decodes the whole image. A failed read yields a
    // null image, which RasterFromQImage turns down.
    if (!size.isValid() || !FitsLargestScan(uint32_t(size.width()), uint32_t(size.height()), bpp))
        return false;
    return RasterFromQImage(reader.read(), raster, resolution);
}

RowExpander::RowExpander(const Raster& raster) : m_raster(raster)
{
    if (raster.bpp <= 8) {
        m_colors.assign(size_t(1) << raster.bpp, qRgb(0, 0, 0));
        for (size_t i = 0; i < raster.palette.size() && i < m_colors.size(); ++i)
            m_colors[i] = raster.palette[i] | 0xFF000000u;
    }
    // Row v of this table holds the eight colours of byte v, left to right: for 0xA0 they start at
    // entry 1280 with colours 1, 0, 1, 0.
    if (raster.bpp == 1) {
        m_byteColors.resize(256 * 8);
        for (uint32_t value = 0; value < 256; ++value)
            for (uint32_t bit = 0; bit < 8; ++bit)
                m_byteColors[value * 8 + bit] = m_colors[(value >> (7 - bit)) & 1u];
    }
}

// For columns 5 to 20 (end excluded), the first loop writes 5 to 7, the second copies 8 to 15 in
// one go, and the last writes 16 to 19. A run that ends inside its first byte never reaches the
// block copy.
void RowExpander::ExpandBilevel(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t* out) const
{
    const QRgb* table = m_byteColors.data();
    uint32_t x = x0;
    // Up to the next whole byte, then eight pixels per source byte.
    for (; x < x1 && (x & 7) != 0; ++x)
        *out++ = table[row[x >> 3] * 8 + (x & 7)];
    for (; x + 8 <= x1; x += 8, out += 8)
        std::memcpy(out, table + row[x >> 3] * 8, 8 * sizeof(QRgb));
    for (; x < x1; ++x)
        *out++ = table[row[x >> 3] * 8 + (x & 7)];
}

// Nothing is range-checked: y must be below the height, x1 at most the width, and out must have
// room for x1 - x0 colours.
void RowExpander::Expand(uint32_t y, uint32_t x0, uint32_t x1, uint32_t* out) const
{
    const uint8_t* row = m_raster.Row(y);
    switch (m_raster.bpp) {
    case 1:
        ExpandBilevel(row, x0, x1, out);
        break;
    case 4:
        for (uint32_t x = x0; x < x1; ++x)
            *out++ = m_colors[(x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4)];
        break;
    case 8:
        for (uint32_t x = x0; x < x1; ++x)
            *out++ = m_colors[row[x]];
        break;
    default: {
        // Three or four bytes per pixel; the fourth is skipped, since qRgb supplies the opaque
        // alpha.
        const uint32_t step = m_raster.bpp / 8;
        for (uint32_t x = x0; x < x1; ++x) {
            const uint8_t* pixel = row + size_t(x) * step;
            *out++ = qRgb(pixel[2], pixel[1], pixel[0]);
        }
        break;
    }
    }
}

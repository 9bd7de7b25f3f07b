/*
 * Checks that CxImage loads Windows bitmap files with the right size, depth and colours. Each test
 * draws a mark in a QImage, turns it into a packed bitmap, puts a file header in front with
 * WriteBmp, loads the file and compares pixel by pixel. Loading must also cope with a file whose
 * type differs from the one asked for, and end with an empty image when the content is unreadable.
 */
#include "CxImage.h"
#include "PageFixtures.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A Windows bitmap file as Paint writes one: a 14-byte file header before the bitmap.
void WriteBmp(const std::string& path, const std::vector<uint8_t>& dib)
{
    const uint32_t size = uint32_t(14 + dib.size());
    const uint32_t colors = uint32_t(dib[32] | dib[33] << 8);
    // Pixels follow the 14-byte file header, the 40-byte info header and four bytes per palette
    // colour. With no colours counted they start at 54, with 256 at 1078.
    const uint32_t bitsAt = 14 + 40 + colors * 4;
    const uint8_t header[14] = {'B', 'M', uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24),
                                0, 0, 0, 0, uint8_t(bitsAt), uint8_t(bitsAt >> 8), uint8_t(bitsAt >> 16), 0};
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(header), sizeof header);
    file.write(reinterpret_cast<const char*>(dib.data()), qint64(dib.size()));
}

// Green and blue of a coloured pixel grow with its row and column, so a shifted or flipped copy
// does not match.
QImage Mark(int width, int height)
{
    QImage mark(width, height, QImage::Format_RGB32);
    mark.fill(Qt::white);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + 2 * y) % 7 == 0)
                mark.setPixel(x, y, qRgb(200, 30 + y, 60 + x));
    mark.setPixel(0, height - 1, qRgb(254, 255, 255));  // bottom-left, near white
    return mark;
}

class BmpTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)).toStdString(); }
    QTemporaryDir m_dir;
};

// CxImage counts rows from the bottom: with a height of 9, picture row 0 is image row 8. A failed
// ASSERT leaves this helper only, and the calling test goes on.
void ExpectMark(const CxImage& image, const QImage& mark)
{
    ASSERT_EQ(image.GetWidth(), uint32_t(mark.width()));
    ASSERT_EQ(image.GetHeight(), uint32_t(mark.height()));
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            ASSERT_EQ(image.GetPixelColor(x, mark.height() - 1 - y), mark.pixel(x, y)) << x << ", " << y;
}

TEST_F(BmpTest, TwentyFourBitWatermarkLoadsWithRowsFromTheBottom)
{
    // 21 pixels of 3 bytes make 63, so each row carries one padding byte that the loader must
    // skip.
    const QImage mark = Mark(21, 9);
    WriteBmp(Path("WATERMARK.BMP"), PackedDibFromImage(mark, 24, true));
    CxImage image(CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(image.Load(Path("WATERMARK.BMP"), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(image.GetBpp(), 24u);
    EXPECT_EQ(image.GetFileName(), Path("WATERMARK.BMP"));
    ExpectMark(image, mark);
    EXPECT_EQ(image.GetPixelColor(0, 0), qRgb(254, 255, 255));
}

TEST_F(BmpTest, EightBitWatermarkKeepsItsPalette)
{
    const QImage mark = Mark(10, 6).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    WriteBmp(Path("mark8.bmp"), PackedDibFromImage(mark, 8, true));
    CxImage image(CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(image.Load(Path("mark8.bmp"), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(image.GetBpp(), 8u);
    // Compared with the converted mark, so a colour changed by Qt's palette conversion is the same
    // on both sides.
    ExpectMark(image, mark.convertToFormat(QImage::Format_RGB32));
}

TEST_F(BmpTest, TheFormatIsFoundWhenTheGivenTypeFails)
{
    const QImage mark = Mark(8, 8);
    WriteBmp(Path("mark.tif"), PackedDibFromImage(mark, 24, true));
    CxImage bmpAsTiff(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(bmpAsTiff.Load(Path("mark.tif"), CXIMAGE_FORMAT_TIF));
    ExpectMark(bmpAsTiff, mark);

    // The opposite mismatch: a one-bit page under a .bmp name, which must come back with its own
    // depth and pixels.
    CxImage page = RandomImage(16, 8, 1, 4);
    ASSERT_TRUE(page.Save(Path("page.bmp")));
    CxImage tiffAsBmp(CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(tiffAsBmp.Load(Path("page.bmp"), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(tiffAsBmp.GetBpp(), 1u);
    EXPECT_EQ(tiffAsBmp.ToQImage(), page.ToQImage());
}

TEST_F(BmpTest, UnreadableWatermarkGivesAnEmptyMark)
{
    QFile file(QString::fromStdString(Path("WATERMARK.BMP")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Begins with the right two letters, but its 22 bytes end inside the info header, so the
    // signature alone must not be enough.
    file.write("BM not really a bitmap");
    file.close();
    CxImage image(CXIMAGE_FORMAT_BMP);
    EXPECT_FALSE(image.Load(Path("WATERMARK.BMP"), CXIMAGE_FORMAT_BMP));
    EXPECT_EQ(image.GetWidth(), 0u);
    EXPECT_EQ(image.GetHeight(), 0u);
    // The name is kept even though the load failed.
    EXPECT_EQ(image.GetFileName(), Path("WATERMARK.BMP"));
}

}  // namespace

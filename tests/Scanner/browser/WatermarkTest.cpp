/*
 * Checks how a watermark is blended into a page, pixel by pixel, and that the e-mail route gives
 * the same result as the general one. The first tests stamp small drawn images in memory; the last
 * one saves a mark to the watermark file, because the functions it calls take no mark as an
 * argument.
 */
#include "CxImage.h"
#include "TempProgramFolder.h"
#include "browser/Watermark.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {
// A 24-bit image of one colour.
CxImage Filled(int width, int height, QRgb color)
{
    CxImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    // Line ends are inclusive, so each row runs from 0 to width - 1.
    for (int y = 0; y < height; ++y)
        image.DrawLine(0, y, width - 1, y, color);
    return image;
}

void SetPixel(CxImage& image, int x, int y, QRgb color)
{
    image.DrawLine(x, y, x, y, color);
}
}

TEST(WatermarkTest, TheMarkIsCentredAndOnlyPureWhiteIsSkipped)
{
    CxImage page = Filled(2480, 3508, qRgb(0, 0, 0));
    CxImage mark = Filled(400, 200, qRgb(255, 255, 255));
    SetPixel(mark, 0, 0, qRgb(200, 0, 0));
    SetPixel(mark, 1, 0, qRgb(254, 255, 255));
    SetPixel(mark, 399, 199, qRgb(0, 0, 200));
    StampWatermark(page, mark);

    // The mark starts at (2480 - 400) / 2 = 1040 and (3508 - 200) / 2 = 1654. Each channel is
    // averaged with the page, halves rounded up: 200 over 0 gives 100, 254 gives 127 and 255 gives
    // 128. The second pixel is blended because its red is 254, not 255.
    EXPECT_EQ(page.GetPixelColor(1040, 1654), qRgb(100, 0, 0));
    EXPECT_EQ(page.GetPixelColor(1041, 1654), qRgb(127, 128, 128));
    EXPECT_EQ(page.GetPixelColor(1042, 1654), qRgb(0, 0, 0));  // under white
    EXPECT_EQ(page.GetPixelColor(1039, 1654), qRgb(0, 0, 0));
    EXPECT_EQ(page.GetPixelColor(1040 + 399, 1654 + 199), qRgb(0, 0, 100));
}

TEST(WatermarkTest, AMarkLargerThanThePageIsCutOff)
{
    // The mark overhangs the page on all sides, so its starting offset is negative. Black over
    // white gives 128 everywhere, and the page keeps its size.
    CxImage page = Filled(10, 6, qRgb(255, 255, 255));
    const CxImage mark = Filled(31, 31, qRgb(0, 0, 0));
    StampWatermark(page, mark);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(page.GetPixelColor(x, y), qRgb(128, 128, 128)) << x << "," << y;
    EXPECT_EQ(page.GetWidth(), 10u);
}

TEST(WatermarkTest, AnEmptyMarkChangesNothing)
{
    CxImage page = Filled(4, 4, qRgb(10, 20, 30));
    StampWatermark(page, CxImage());
    EXPECT_EQ(page.GetPixelColor(2, 2), qRgb(10, 20, 30));
}

// The e-mail copy of a black-and-white scan is stamped in the standard palette straight away: the
// same pixels as stamping in true colour and reducing afterwards.
TEST(WatermarkTest, EmailCopiesMatchStampingInTrueColourThenReducing)
{
    TempProgramFolder folder;
    QImage mark(120, 80, QImage::Format_RGB32);
    // Every seventh diagonal is pure white and so skipped. The other colours stay in range: red
    // reaches 238 and green falls no lower than 18.
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            mark.setPixel(x, y, (x + y) % 7 == 0 ? qRgb(255, 255, 255) : qRgb(x * 2, 255 - y * 3, (x * y) % 256));
    // This pixel was pure white from the loop; now it is just off white and must be blended.
    mark.setPixel(0, 0, qRgb(254, 255, 255));
    ASSERT_TRUE(mark.save(QString::fromStdString(WatermarkFilePath()), "BMP"));

    CxImage scan;
    // 301 pixels fill 37 bytes and 5 bits of a row.
    ASSERT_TRUE(scan.Create(301, 203, 1));  // widths off the byte boundary too
    for (int x = 0; x < 301; x += 3)
        scan.DrawLine(x, 0, x + 40, 202, qRgb(255, 255, 255));
    CxImage grey;
    ASSERT_TRUE(grey.Create(150, 100, 8));  // greys of its own: no shortcut
    for (int y = 0; y < 100; ++y)
        grey.DrawLine(0, y, 149, y, qRgb(y + 20, y + 20, y + 20));

    for (CxImage* page : {&scan, &grey}) {
        // The reference takes the long way: stamp first, then reduce to 8 bits.
        CxImage expected(*page);
        WatermarkPage(expected);
        ASSERT_TRUE(expected.DecreaseBpp(8));
        CxImage copy(*page);
        WatermarkEmailCopy(copy);
        ASSERT_EQ(copy.GetBpp(), 8u);
        ASSERT_EQ(copy.GetWidth(), expected.GetWidth());
        ASSERT_EQ(copy.GetHeight(), expected.GetHeight());
        // Counted rather than checked singly, so a mismatch gives one failure instead of
        // thousands.
        int differences = 0;
        for (int y = 0; y < int(copy.GetHeight()); ++y)
            for (int x = 0; x < int(copy.GetWidth()); ++x)
                differences += copy.GetPixelColor(x, y) != expected.GetPixelColor(x, y);
        EXPECT_EQ(differences, 0) << page->GetWidth() << " x " << page->GetHeight();
    }
}

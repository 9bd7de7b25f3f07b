#include "CxImage.h"
#include "browser/Watermark.h"

#include <gtest/gtest.h>

namespace {
// A 24-bit image of one colour.
CxImage Filled(int width, int height, QRgb color)
{
    CxImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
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

    EXPECT_EQ(page.GetPixelColor(1040, 1654), qRgb(100, 0, 0));
    EXPECT_EQ(page.GetPixelColor(1041, 1654), qRgb(127, 128, 128));
    EXPECT_EQ(page.GetPixelColor(1042, 1654), qRgb(0, 0, 0));  // under white
    EXPECT_EQ(page.GetPixelColor(1039, 1654), qRgb(0, 0, 0));
    EXPECT_EQ(page.GetPixelColor(1040 + 399, 1654 + 199), qRgb(0, 0, 100));
}

TEST(WatermarkTest, AMarkLargerThanThePageIsCutOff)
{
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

/*
 * Checks that CxImage turns pictures by multiples of 90 degrees without losing a pixel, taking
 * Qt's own image transform as the reference. The parameterised tests cover five bit depths, and
 * the others cover refused angles, empty images and saving after a turn. Both sides are compared
 * through ToQImage, so row order and padding inside CxImage do not enter into the comparison.
 */
#include "CxImage.h"
#include "PageFixtures.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Positive degrees turn clockwise. QImage::transformed moves the result back to the origin, so
// quarter turns just swap width and height.
QImage Turned(const QImage& picture, int degrees)
{
    return picture.transformed(QTransform().rotate(degrees));
}

class RotateTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RotateTest, QuarterAndHalfTurnsMoveEveryPixel)
{
    const uint32_t bpp = GetParam();
    // Odd sizes: the 1-bit rows end in partly used bytes before and after the turn.
    const CxImage original = RandomImage(13, 7, bpp, bpp);
    const QImage picture = original.ToQImage();
    const struct {
        float angle;
        int qtDegrees;  // Qt turns clockwise on screen for positive angles, like the kit
    } cases[] = {{90, 90}, {-90, 270}, {180, 180}, {-180, 180}, {270, 270}, {-270, 90}, {360, 0}, {0, 0}, {450, 90}};
    for (const auto& c : cases) {
        // A fresh copy for each angle, so that turns do not add up.
        CxImage image(original);
        // The two resolutions differ so that a forgotten swap shows: a quarter turn exchanges the
        // axes and must turn 300 by 150 into 150 by 300.
        image.SetXDPI(300);
        image.SetYDPI(150);
        ASSERT_TRUE(image.Rotate(c.angle)) << c.angle;
        EXPECT_EQ(image.GetBpp(), bpp);
        EXPECT_EQ(image.ToQImage(), Turned(picture, c.qtDegrees)) << c.angle << " degrees at " << bpp << " bits";
        const bool quarter = c.qtDegrees == 90 || c.qtDegrees == 270;
        EXPECT_EQ(image.GetXDPI(), quarter ? 150u : 300u);
        EXPECT_EQ(image.GetYDPI(), quarter ? 300u : 150u);
    }
}

TEST_P(RotateTest, RotateLeftIsAQuarterTurnAnticlockwise)
{
    const CxImage original = RandomImage(9, 4, GetParam(), 7);
    CxImage image(original);
    ASSERT_TRUE(image.RotateLeft());
    EXPECT_EQ(image.GetWidth(), 4u);
    EXPECT_EQ(image.GetHeight(), 9u);
    EXPECT_EQ(image.ToQImage(), Turned(original.ToQImage(), -90));
    // Three more left turns complete the circle, so the first picture must return exactly.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(image.RotateLeft());
    EXPECT_EQ(image.ToQImage(), original.ToQImage());
}

INSTANTIATE_TEST_SUITE_P(Depths, RotateTest, ::testing::Values(1u, 4u, 8u, 24u, 32u));

TEST(RotateOddTest, OtherAnglesAndEmptyImagesAreRefused)
{
    CxImage image = RandomImage(5, 3, 1, 2);
    const QImage before = image.ToQImage();
    // An angle is refused, not rounded to the nearest quarter turn, and the pixels must stay as
    // they were.
    for (float angle : {45.0f, 90.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(image.Rotate(angle)) << angle;
    EXPECT_EQ(image.ToQImage(), before);
    CxImage empty(CXIMAGE_FORMAT_TIF);
    EXPECT_FALSE(empty.Rotate(90));
    EXPECT_FALSE(empty.RotateLeft());
}

TEST(RotateOddTest, ATurnedPageKeepsItsPathAndSavesTurned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("page.tif")).toStdString();
    CxImage page = RandomImage(40, 20, 1, 3);
    ASSERT_TRUE(page.Save(path));
    ASSERT_TRUE(page.Rotate(90));
    EXPECT_EQ(page.GetFileName(), path);
    // Overwrites the unturned file through the recorded path, so the reload can show 20 by 40 only
    // if the turned pixels were written.
    ASSERT_TRUE(page.Save(page.GetFileName()));
    CxImage reloaded(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(reloaded.Load(path));
    EXPECT_EQ(reloaded.GetWidth(), 20u);
    EXPECT_EQ(reloaded.GetHeight(), 40u);
    EXPECT_EQ(reloaded.ToQImage(), page.ToQImage());
}

}  // namespace

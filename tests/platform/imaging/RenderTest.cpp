/*
 * Checks CxImage::RenderScaled against a slow reference that reads source pixels one at a time.
 * The parameterised tests run at five bit depths and cover whole renders, then sub-rectangles
 * compared with crops of the whole. The remaining tests fix particular results: a lone black pixel
 * survives reduction, palette order does not matter, sizes and refused scales are exact, and a
 * text page comes out upright. Each test builds its own image, so no order between them matters.
 */
#include "CxImage.h"
#include "PageFixtures.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The documented mapping, pixel by pixel through the public pixel API.
QImage ReferenceRender(const CxImage& image, float scale)
{
    const uint32_t w = image.GetWidth(), h = image.GetHeight();
    // Sizes round down but never reach zero: width 10 at 1.25 gives 12, and at 0.01 gives 1.
    const uint32_t W = std::max<uint32_t>(1, uint32_t(double(w) * double(scale)));
    const uint32_t H = std::max<uint32_t>(1, uint32_t(double(h) * double(scale)));
    // The product is taken in 64 bits so that large widths cannot wrap before the division.
    auto first = [](uint32_t d, uint32_t source, uint32_t device) { return uint32_t(uint64_t(d) * source / device); };
    // Exclusive end of the source run for device pixel d, at least one pixel long so enlarging
    // still samples something. Going from 10 to 5, pixel 1 covers 2 and 3; going from 10 to 12,
    // pixels 0 and 1 both cover source pixel 0.
    auto last = [&](uint32_t d, uint32_t source, uint32_t device) {
        return std::max(first(d, source, device) + 1, first(d + 1, source, device));
    };
    QImage out(int(W), int(H), QImage::Format_RGB32);
    for (uint32_t Y = 0; Y < H; ++Y) {
        for (uint32_t X = 0; X < W; ++X) {
            int r = 255, g = 255, b = 255;
            for (uint32_t y = first(Y, h, H); y < last(Y, h, H); ++y) {
                for (uint32_t x = first(X, w, W); x < last(X, w, W); ++x) {
                    // The pixel API counts rows from the bottom while y counts from the top, hence
                    // the flip.
                    const QRgb pixel = image.GetPixelColor(int32_t(x), int32_t(h - 1 - y));
                    // The darkest value wins in each channel separately, so a block of pure red
                    // and pure blue becomes black.
                    r = std::min(r, qRed(pixel));
                    g = std::min(g, qGreen(pixel));
                    b = std::min(b, qBlue(pixel));
                }
            }
            out.setPixel(int(X), int(Y), qRgb(r, g, b));
        }
    }
    return out;
}

class RenderTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RenderTest, MatchesTheDocumentedMappingAtEveryScale)
{
    const uint32_t bpp = GetParam();
    // 43 by 29 rarely divides evenly: at 0.5 the width is 21, so twenty columns cover two source
    // pixels and the last covers three.
    const CxImage image = RandomImage(43, 29, bpp, bpp + 11);
    for (float scale : {0.05f, 0.125f, 0.25f, 0.3f, 0.5f, 0.77f, 1.0f, 1.25f, 2.0f, 3.3f}) {
        const QImage rendered = image.RenderScaled(scale);
        ASSERT_EQ(rendered.format(), QImage::Format_RGB32);
        ASSERT_EQ(rendered, ReferenceRender(image, scale)) << scale << " at " << bpp << " bits";
    }
}

TEST_P(RenderTest, APartIsTheSameAsThatPartOfTheWhole)
{
    const CxImage image = RandomImage(50, 40, GetParam(), 3);
    for (float scale : {0.4f, 1.0f, 2.5f}) {
        const QImage whole = image.RenderScaled(scale);
        // The area is in pixels of the scaled picture. It fits even the smallest one here, 20 by
        // 16 at 0.4.
        const QRect area(3, 5, 11, 7);
        EXPECT_EQ(image.RenderScaled(scale, area), whole.copy(area)) << scale;
        // Clipped to the picture.
        const QRect overhanging(whole.width() - 4, whole.height() - 2, 10, 10);
        // Only 4 by 2 pixels remain after clipping. The intersection is needed because
        // QImage::copy would pad the rest and return a full 10 by 10 image.
        EXPECT_EQ(image.RenderScaled(scale, overhanging), whole.copy(overhanging.intersected(whole.rect())));
        EXPECT_TRUE(image.RenderScaled(scale, QRect(whole.width() + 5, 0, 4, 4)).isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, RenderTest, ::testing::Values(1u, 4u, 8u, 24u, 32u));

TEST(RenderBlackWinsTest, OneBlackPixelSurvivesAnEighthScale)
{
    for (uint32_t bpp : {1u, 24u}) {
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.Create(64, 64, bpp));
        for (int y = 0; y < 64; ++y)
            image.DrawLine(0, y, 63, y, qRgb(255, 255, 255));
        // Equal end points draw a single pixel. With blocks of eight, 37 / 8 is column 4 and 21 /
        // 8 is row 2 from the bottom, which is row 5 from the top.
        image.DrawLine(37, 21, 37, 21, qRgb(0, 0, 0));
        const QImage small = image.RenderScaled(0.125f);
        ASSERT_EQ(small.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(small.pixel(x, y), (x == 4 && y == 7 - 2) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
}

TEST(RenderBlackWinsTest, WhiteFirstPalettePagesRenderTheSame)
{
    // Palette [0] white, [1] black, as a loaded Group 4 page has it; and the reverse.
    const QImage picture = TextPageImage().copy(100, 150, 300, 200);
    for (bool blackFirst : {true, false}) {
        const std::vector<uint8_t> dib = PackedDibFromMono(picture, blackFirst, true, 0);
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size()));
        // At full size the result is compared with the source picture itself, so this check does
        // not rely on the pixel API that the reference uses.
        EXPECT_EQ(image.RenderScaled(1.0f), picture.convertToFormat(QImage::Format_RGB32)) << blackFirst;
        EXPECT_EQ(image.RenderScaled(0.3f), ReferenceRender(image, 0.3f)) << blackFirst;
    }
}

TEST(RenderBlackWinsTest, SizesAndDegenerateScales)
{
    const CxImage image = RandomImage(10, 4, 1, 1);
    EXPECT_EQ(image.RenderScaled(0.01f).size(), QSize(1, 1));
    EXPECT_EQ(image.RenderScaled(0.5f).size(), QSize(5, 2));
    EXPECT_EQ(image.RenderScaled(1.25f).size(), QSize(12, 5));
    // The one-pixel minimum applies to positive scales; zero and negative ones give a null image.
    EXPECT_TRUE(image.RenderScaled(0.0f).isNull());
    EXPECT_TRUE(image.RenderScaled(-1.0f).isNull());
    EXPECT_TRUE(CxImage(CXIMAGE_FORMAT_TIF).RenderScaled(1.0f).isNull());
    EXPECT_TRUE(CxImage(CXIMAGE_FORMAT_TIF).ToQImage().isNull());
}

// The full rendering of a page, saved for a reviewer's eye: upright, black on white.
TEST(RenderBlackWinsTest, FittedTextPageIsUprightAndReadable)
{
    const CxImage page = TextPage();
    const QImage fitted = page.RenderScaled(0.25f);
    ASSERT_EQ(fitted.size(), QSize(620, 877));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS_DIR)));
    // Saved before the pixel checks, so the picture is there to look at even when they fail.
    EXPECT_TRUE(fitted.save(QStringLiteral(TEST_ARTIFACTS_DIR "/imaging_fitted_text_page.png")));
    // Margins white, text rows dark: the first line of text sits near the top.
    EXPECT_EQ(fitted.pixel(5, 5), qRgb(255, 255, 255));
    // Counts pure black pixels in rows 50 to 69 and in the last 17 rows. A page rendered upside
    // down would swap the two counts.
    int darkTop = 0, darkBottom = 0;
    for (int x = 0; x < fitted.width(); ++x) {
        for (int y = 50; y < 70; ++y)
            darkTop += fitted.pixel(x, y) == qRgb(0, 0, 0);
        for (int y = 860; y < 877; ++y)
            darkBottom += fitted.pixel(x, y) == qRgb(0, 0, 0);
    }
    EXPECT_GT(darkTop, 100);
    EXPECT_EQ(darkBottom, 0);
}

}  // namespace

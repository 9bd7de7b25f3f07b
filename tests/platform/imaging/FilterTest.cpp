/*
 * Checks CxImage::Filter with 3 x 3 kernels against a slow reference computed on QImage pixels,
 * and against values worked out by hand. Filter changes its image in place, so a test takes the
 * expected picture from ToQImage before it filters. The parameterised tests run each kernel over
 * seeded random images; the FilterEdgesTest cases cover borders, refused arguments, palette images
 * and a text page. CxImage counts y from the bottom and QImage from the top, which matters
 * wherever a test names a pixel.
 */
#include "CxImage.h"
#include "PageFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

using Kernel = std::array<int32_t, 9>;

constexpr Kernel kSmoothing = {1, 1, 1, 1, 8, 1, 1, 1, 1};

// The rule written out plainly, one pixel and one channel at a time, in floating point:
// the weighted sum of the neighbours inside the image, rescaled to the whole kernel's weight,
// divided, rounded half up, offset and clamped.
int ReferenceValue(const QImage& source, int x, int y, int channel, const Kernel& kernel, int divisor, int offset)
{
    double sum = 0;
    double inside = 0;
    double total = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // Row by row from the top of the picture: dy = -1, dx = -1 reads weight 0 and dy = 1,
            // dx = 1 weight 8. total is added up before the bounds check, so it includes the
            // weights that fall outside.
            const int k = kernel[size_t((dy + 1) * 3 + dx + 1)];
            total += k;
            const int sx = x + dx, sy = y + dy;
            if (sx < 0 || sy < 0 || sx >= source.width() || sy >= source.height())
                continue;
            const QRgb pixel = source.pixel(sx, sy);
            const int value = channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel);
            sum += double(k) * value;
            inside += k;
        }
    }
    // Keeps borders as bright as the middle. A zero inside would divide by zero, as
    // lopsided_corner does along the top and left. A zero total would wipe out the sum, so
    // edges_zero_sum stays unscaled: at a corner its inside is 8 - 3 = 5 and its total 0.
    if (inside != total && inside != 0 && total != 0)
        sum = sum * total / inside;
    // A zero divisor counts as 1. floor(v + 0.5) takes 6.875 to 7 and -2.5 to -2, halves going up
    // on both sides of zero.
    const double result = std::floor(sum / (divisor == 0 ? 1 : divisor) + 0.5) + offset;
    return int(std::clamp(result, 0.0, 255.0));
}

// Reads source and writes a separate image, so no pixel sees a neighbour that is already filtered.
// QImage equality compares the format too, hence RGB32 as the common ground.
QImage ReferenceFilter(const QImage& source, const Kernel& kernel, int divisor, int offset)
{
    QImage out(source.size(), QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            out.setPixel(x, y,
                         qRgb(ReferenceValue(source, x, y, 0, kernel, divisor, offset),
                              ReferenceValue(source, x, y, 1, kernel, divisor, offset),
                              ReferenceValue(source, x, y, 2, kernel, divisor, offset)));
    return out;
}

struct FilterCase {
    // Becomes part of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* name;
    Kernel kernel;
    int divisor;
    int offset;
};

// Found by GoogleTest through the argument's type; without it a failure would print the struct as
// raw bytes.
void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

const FilterCase kKernels[] = {
    {"smoothing", kSmoothing, 16, 0},
    {"box_over_8", {1, 1, 1, 1, 1, 1, 1, 1, 1}, 8, 0},
    {"sharpen", {0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
    {"edges_zero_sum", {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 128},
    {"odd_divisor_and_offset", {1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, -40},
    {"negative_divisor", {1, 2, 3, 4, 5, 6, 7, 8, 9}, -45, 255},
    {"zero_divisor", {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0},
    {"lopsided_corner", {9, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 0},
};

// Widths and heights of 1 and 2 have no inside at all: every pixel is an edge pixel.
const QSize kSizes[] = {{1, 1}, {1, 2}, {2, 1}, {1, 7}, {7, 1}, {1, 50}, {50, 1}, {2, 2}, {2, 50}, {50, 2},
                        {3, 3}, {2, 5}, {17, 13}, {64, 5}};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, MatchesTheReferenceOnRandomImagesOfEveryShape)
{
    const FilterCase c = GetParam();
    uint32_t seed = 1;
    for (const QSize size : kSizes) {
        // At 8 bits the random pixels are greys of the ramp and their filtered values are greys
        // too, so no palette rounding separates them from the reference.
        for (uint32_t bpp : {8u, 24u, 32u}) {
            CxImage image = RandomImage(uint32_t(size.width()), uint32_t(size.height()), bpp, seed++);
            const QImage expected = ReferenceFilter(image.ToQImage(), c.kernel, c.divisor, c.offset);
            ASSERT_TRUE(image.Filter(c.kernel.data(), 3, c.divisor, c.offset));
            EXPECT_EQ(image.GetBpp(), bpp);
            ASSERT_EQ(image.ToQImage(), expected)
                << size.width() << " x " << size.height() << " at " << bpp << " bits";
        }
    }
}

TEST_P(FilterTest, FiltersGreyImagesByTheirLevels)
{
    const FilterCase c = GetParam();
    CxImage image = RandomImage(23, 9, 8, 42);
    const QImage expected = ReferenceFilter(image.ToQImage(), c.kernel, c.divisor, c.offset);
    ASSERT_TRUE(image.Filter(c.kernel.data(), 3, c.divisor, c.offset));
    EXPECT_EQ(image.GetBpp(), 8u);
    EXPECT_EQ(image.ToQImage(), expected);
}

INSTANTIATE_TEST_SUITE_P(Kernels, FilterTest, ::testing::ValuesIn(kKernels),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

TEST(FilterEdgesTest, FlatImagesStayFlatUpToTheCorners)
{
    // At a corner 11 of the 16 weights are inside. Level 255 gives 255 * 11 = 2805, rescaled by 16
    // / 11 to 4080, and 4080 / 16 = 255; unscaled it would darken to 175.
    for (int level : {0, 1, 128, 254, 255}) {
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.Create(5, 4, 24));
        for (int y = 0; y < 4; ++y)
            image.DrawLine(0, y, 4, y, qRgb(level, level, level));
        ASSERT_TRUE(image.Filter(kSmoothing.data(), 3, 16, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(image.GetPixelColor(x, y), qRgb(level, level, level)) << level;
    }
}

TEST(FilterEdgesTest, ACornerPixelTakesTheWeightsInside)
{
    // Corner of a 24-bit image: weights 8 (itself) + 1 + 1 + 1 inside, rescaled from 11 to 16.
    CxImage image(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(image.Create(3, 3, 24));
    image.DrawLine(0, 2, 0, 2, qRgb(110, 110, 110));  // top-left pixel; its neighbours stay 0
    ASSERT_TRUE(image.Filter(kSmoothing.data(), 3, 16, 0));
    EXPECT_EQ(image.GetPixelColor(0, 2), qRgb(80, 80, 80));  // 110 * 8 / 11
    EXPECT_EQ(image.GetPixelColor(1, 1), qRgb(7, 7, 7));     // 110 / 16 = 6.875
    // The top edge loses the three weights above it: 16 - 3 = 13.
    EXPECT_EQ(image.GetPixelColor(1, 2), qRgb(8, 8, 8));     // 110 * 16 / 13 / 16 = 8.46
}

TEST(FilterEdgesTest, BadArgumentsAreRefused)
{
    CxImage image = RandomImage(4, 4, 24, 3);
    const QImage before = image.ToQImage();
    EXPECT_FALSE(image.Filter(kSmoothing.data(), 5, 16, 0));
    EXPECT_FALSE(image.Filter(nullptr, 3, 16, 0));
    // A refusal must leave the pixels as they were.
    EXPECT_EQ(image.ToQImage(), before);
    CxImage empty(CXIMAGE_FORMAT_TIF);
    EXPECT_FALSE(empty.Filter(kSmoothing.data(), 3, 16, 0));
}

TEST(FilterEdgesTest, PaletteImagesKeepTheirDepthAndPalette)
{
    // A lone black pixel on white is smoothed away at 1 bit; a black block keeps its core.
    CxImage page(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(page.Create(12, 12, 1));
    for (int y = 0; y < 12; ++y)
        page.DrawLine(0, y, 11, y, qRgb(255, 255, 255));
    // Its eight white neighbours hold 8 of the 16 weights: 255 * 8 / 16 = 127.5 rounds up to 128,
    // just nearer to white than to black.
    page.DrawLine(1, 10, 1, 10, qRgb(0, 0, 0));
    for (int y = 2; y <= 6; ++y)
        page.DrawLine(4, y, 8, y, qRgb(0, 0, 0));
    ASSERT_TRUE(page.Filter(kSmoothing.data(), 3, 16, 0));
    EXPECT_EQ(page.GetBpp(), 1u);
    EXPECT_EQ(page.GetPixelColor(1, 10), qRgb(255, 255, 255));
    // The middle of the 5 x 5 block has black neighbours all round, so its sum is 0.
    EXPECT_EQ(page.GetPixelColor(6, 4), qRgb(0, 0, 0));

    CxImage colours = RandomImage(9, 9, 24, 8);
    ASSERT_TRUE(colours.DecreaseBpp(4));
    ASSERT_TRUE(colours.Filter(kSmoothing.data(), 3, 16, 0));
    EXPECT_EQ(colours.GetBpp(), 4u);
}

// Showing a page smoothed: a copy, 24 bits, the smoothing kernel.
TEST(FilterEdgesTest, SmoothedTextPageHasGreyEdgesAndWhitePaper)
{
    const CxImage page = TextPage();
    CxImage display(page);
    ASSERT_TRUE(display.IncreaseBpp(24));
    ASSERT_TRUE(display.Filter(kSmoothing.data(), 3, 16, 0));
    EXPECT_EQ(display.GetBpp(), 24u);
    EXPECT_EQ(display.GetPixelColor(5, 5), qRgb(255, 255, 255));
    int greys = 0;
    for (int x = 0; x < int(display.GetWidth()); ++x) {
        // This is row 219 from the top, inside the first text line, which spans rows 200 to 251.
        // The page had just black and white before, so any grey comes from the kernel.
        const QRgb pixel = display.GetPixelColor(x, int(display.GetHeight()) - 220);
        greys += qRed(pixel) > 0 && qRed(pixel) < 255;
    }
    EXPECT_GT(greys, 10);
}

}  // namespace

// Raising a one-bit page to true colour and filtering it in one pass, against the two steps
// one after the other, byte for byte (the fourth byte of 32-bit pixels included).
#include "CxImage.h"
#include "PageFixtures.h"
#include "PixelConvert.h"
#include "PixelFilter.h"
#include "Raster.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Kernel = std::array<int32_t, 9>;

// Both routes get the same weights, divisor and offset, so a case needs no expected result of its
// own.
struct KernelCase {
    Kernel kernel;
    int32_t divisor;
    int32_t offset;
};

// The weights' sum against the divisor decides what a flat area becomes. 9 over 8 lifts white to
// 255 * 9 / 8 = 286.9, which has to be clamped; a sum of 0 leaves just the offset 128; 45 over -45
// with offset 255 inverts. The last kernel reads a single corner neighbour, so a shifted or
// mirrored kernel shows.
const KernelCase kKernels[] = {
    {{1, 1, 1, 1, 8, 1, 1, 1, 1}, 16, 0},  // the panes' smoothing
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 8, 0},
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1, 0},
    {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1, 128},
    {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 3, -40},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9}, -45, 255},
    {{9, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 0},
};

// The third pair differs in all three channels, so red and blue swapped on one route would show;
// black and white cannot reveal that.
const std::vector<QRgb> kPalettes[] = {
    {qRgb(0, 0, 0), qRgb(255, 255, 255)},
    {qRgb(255, 255, 255), qRgb(0, 0, 0)},
    {qRgb(200, 30, 7), qRgb(12, 99, 250)},
};

// Sizes without an inside, odd sizes, and one large enough to be split into bands.
const std::pair<uint32_t, uint32_t> kSizes[] = {{1, 1}, {1, 50}, {50, 1}, {2, 2},  {2, 50},  {50, 2},
                                                {3, 3}, {3, 7},  {7, 3},  {17, 33}, {64, 5}, {701, 433}};

// Random bits with long white and black runs, as on a page.
Raster RandomBilevel(uint32_t width, uint32_t height, const std::vector<QRgb>& palette, uint32_t seed)
{
    Raster raster;
    EXPECT_TRUE(raster.Allocate(width, height, 1, false));
    std::mt19937 random(seed);
    // Covers whole rows with the bits behind the last pixel, so source padding holds noise that
    // must not reach the result.
    for (size_t i = 0; i < raster.ByteSize(); ++i) {
        const uint32_t kind = random() % 4;
        raster.bits[i] = kind == 0 ? 0x00 : kind == 1 ? 0xFF : uint8_t(random());
    }
    raster.palette = palette;
    return raster;
}

// Both routes change their raster in place, so each needs its own copy, with the palette assigned
// so that both raise the bits to the same colours.
Raster Copy(const Raster& raster)
{
    Raster copy = raster.Clone();
    copy.palette = raster.palette;
    return copy;
}

// Empty when the pictures agree, otherwise the first difference found, so that a failed comparison
// with "" prints the row.
std::string PixelBytesDiffer(const Raster& expected, const Raster& actual)
{
    // Has to come first: the row loops take their bounds from expected and could run past a
    // smaller actual.
    if (expected.width != actual.width || expected.height != actual.height || expected.bpp != actual.bpp)
        return "different shape";
    // Exact at 24 and 32 bits, where a pixel is whole bytes: 17 pixels at 24 bits give 51.
    const size_t bytes = size_t(expected.width) * expected.bpp / 8;
    for (uint32_t y = 0; y < expected.height; ++y) {
        if (std::memcmp(expected.Row(y), actual.Row(y), bytes) != 0)
            return "row " + std::to_string(y) + " differs";
        // Only the padding of actual is held to zero; that of expected is not looked at.
        for (size_t i = bytes; i < actual.stride; ++i)
            if (actual.Row(y)[i] != 0)
                return "padding of row " + std::to_string(y) + " not zero";
    }
    return {};
}

TEST(ExpandFilterTest, OnePassGivesTheBytesOfRaisingThenFiltering)
{
    uint32_t seed = 1;
    for (const auto& [width, height] : kSizes) {
        for (const std::vector<QRgb>& palette : kPalettes) {
            // A new seed for each size and palette, 12 * 3 = 36 pictures, each tried with 7
            // kernels at 2 depths.
            const Raster source = RandomBilevel(width, height, palette, seed++);
            for (const KernelCase& k : kKernels) {
                for (uint32_t bpp : {24u, 32u}) {
                    Raster expected = Copy(source);
                    ASSERT_TRUE(IncreaseDepth(expected, bpp));
                    ASSERT_TRUE(Filter3x3(expected, k.kernel.data(), k.divisor, k.offset));
                    Raster actual = Copy(source);
                    ASSERT_TRUE(IncreaseDepthFiltered3x3(actual, bpp, k.kernel.data(), k.divisor, k.offset));
                    ASSERT_EQ(PixelBytesDiffer(expected, actual), "")
                        << width << " x " << height << " at " << bpp << " bits, kernel divisor " << k.divisor;
                }
            }
        }
    }
}

TEST(ExpandFilterTest, OtherDepthsTakeTheTwoSteps)
{
    for (uint32_t bpp : {4u, 8u, 24u}) {
        CxImage image = RandomImage(13, 11, bpp, bpp);
        // Taken before image is changed, since the calls below work in place.
        CxImage expected(image);
        ASSERT_TRUE(expected.IncreaseBpp(32));
        ASSERT_TRUE(expected.Filter(kKernels[0].kernel.data(), 3, 16, 0));
        ASSERT_TRUE(image.IncreaseBppFiltered(32, kKernels[0].kernel.data(), 3, 16, 0));
        EXPECT_EQ(image.GetBpp(), 32u);
        EXPECT_EQ(image.ToQImage(), expected.ToQImage()) << bpp;
    }
    CxImage page = RandomImage(9, 9, 1, 5);
    EXPECT_FALSE(page.IncreaseBppFiltered(24, nullptr, 3, 16, 0));
    EXPECT_EQ(page.GetBpp(), 24u);  // raised, as IncreaseBpp leaves it before Filter refuses
    CxImage empty(CXIMAGE_FORMAT_TIF);
    EXPECT_FALSE(empty.IncreaseBppFiltered(24, kKernels[0].kernel.data(), 3, 16, 0));
}

// The page as the panes show it smoothed, from both palette orders of a scanner's transfer.
TEST(ExpandFilterTest, SmoothedA4TextPageMatchesTheTwoSteps)
{
    const QImage text = TextPageImage();
    for (bool blackFirst : {true, false}) {
        // 11811 pixels per metre is 300 dpi: 300 / 0.0254.
        const std::vector<uint8_t> dib = PackedDibFromMono(text, blackFirst, true, 11811);
        CxImage page(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(page.CreateFromHANDLE(dib.data(), dib.size()));
        CxImage expected(page);
        ASSERT_TRUE(expected.IncreaseBpp(24));
        ASSERT_TRUE(expected.Filter(kKernels[0].kernel.data(), 3, 16, 0));
        ASSERT_TRUE(page.IncreaseBppFiltered(24, kKernels[0].kernel.data(), 3, 16, 0));
        // Keeps two equally empty or cropped results from passing as a match.
        ASSERT_EQ(page.GetWidth(), uint32_t(kA4Width300));
        ASSERT_EQ(page.GetHeight(), uint32_t(kA4Height300));
        EXPECT_TRUE(page.ToQImage() == expected.ToQImage()) << blackFirst;
    }
}

}  // namespace

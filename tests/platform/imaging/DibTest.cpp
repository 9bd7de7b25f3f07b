/*
 * Checks that CxImage::CreateFromHANDLE reads bitmaps held in memory: a header, an optional
 * palette or colour masks, then the rows. Most bitmaps come from the page fixtures, in several
 * depths and in both row orders, and are compared with the picture they were made from. Others are
 * built byte by byte with PutU32, to reach layouts such as bit fields and a short palette. The
 * last test damages one valid bitmap in a different way each time and expects a refusal that
 * leaves the image empty.
 */
#include "CxImage.h"
#include "PageFixtures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// A small picture whose rows all differ, so a flipped or shifted copy shows.
QImage Pattern(int width, int height)
{
    // The remainder alone would repeat every five rows; the diagonal x == y breaks that repeat.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, ((x * 7 + y * 3) % 5 == 0 || x == y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return image;
}

// Red follows the column and green the row, so no two pixels share a colour. At 13 x 9 the values
// stay within a byte (at most 240), and the 117 colours fit a palette of 256.
QImage ColourPattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 20, y * 30, (x * y) % 256));
    return image;
}

// The kit counts y from the bottom row: kit row y is picture row height - 1 - y.
void ExpectSamePicture(const CxImage& image, const QImage& picture)
{
    ASSERT_EQ(image.GetWidth(), uint32_t(picture.width()));
    ASSERT_EQ(image.GetHeight(), uint32_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ASSERT_EQ(image.GetPixelColor(x, picture.height() - 1 - y), picture.pixel(x, y) | 0xFF000000u)
                << "at x " << x << ", picture row " << y;
}

// The palette order decides which bit value means black, and the row order whether the first
// stored row is the bottom or the top one. Neither may change the picture that comes out.
struct BilevelCase {
    bool blackFirst;
    bool bottomUp;
};

void PrintTo(const BilevelCase& c, std::ostream* out)
{
    *out << (c.blackFirst ? "black first" : "white first") << ", " << (c.bottomUp ? "bottom-up" : "top-down");
}

class BilevelDibTest : public ::testing::TestWithParam<BilevelCase> {};

TEST_P(BilevelDibTest, GivesThePictureUprightWithItsColours)
{
    const BilevelCase c = GetParam();
    // 37 pixels: rows of 5 bytes padded to 8, and a partly used last byte.
    const QImage picture = Pattern(37, 11);
    // 11811 pixels per metre times 0.0254 is 299.9994, which must be reported as 300 dpi.
    const std::vector<uint8_t> dib = PackedDibFromMono(picture, c.blackFirst, c.bottomUp, 11811);
    CxImage image(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size()));
    EXPECT_EQ(image.GetBpp(), 1u);
    EXPECT_EQ(image.GetXDPI(), 300u);
    EXPECT_EQ(image.GetYDPI(), 300u);
    ExpectSamePicture(image, picture);
}

INSTANTIATE_TEST_SUITE_P(PaletteAndRowOrders, BilevelDibTest,
                         ::testing::Values(BilevelCase{true, true}, BilevelCase{true, false},
                                           BilevelCase{false, true}, BilevelCase{false, false}));

struct DepthCase {
    int bitCount;
    bool bottomUp;
};

void PrintTo(const DepthCase& c, std::ostream* out)
{
    *out << c.bitCount << " bits, " << (c.bottomUp ? "bottom-up" : "top-down");
}

class ColourDibTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(ColourDibTest, GivesThePictureUprightWithItsColours)
{
    const DepthCase c = GetParam();
    // Neither depth fills its rows evenly: 13 pixels take 13 bytes padded to 16 at 8 bits, and 39
    // padded to 40 at 24 bits.
    QImage picture = ColourPattern(13, 9);
    if (c.bitCount == 8)
        picture = picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const std::vector<uint8_t> dib = PackedDibFromImage(picture, c.bitCount, c.bottomUp);
    CxImage image(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size()));
    EXPECT_EQ(image.GetBpp(), uint32_t(c.bitCount));
    // Turned back to RGB, so palette indexes are compared by the colours they stand for.
    ExpectSamePicture(image, picture.convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(DepthsAndRowOrders, ColourDibTest,
                         ::testing::Values(DepthCase{8, true}, DepthCase{8, false}, DepthCase{24, true},
                                           DepthCase{24, false}));

TEST(DibTest, ResolutionComesFromPixelsPerMetre)
{
    const QImage picture = Pattern(8, 8);
    const struct {
        int32_t pelsPerMeter;
        uint32_t dpi;
    } cases[] = {{11811, 300}, {5906, 150}, {3937, 100}, {0, 96}, {-5, 96}};
    // 3937 gives 99.9998, so the result has to be rounded and not cut off to 99. Zero and negative
    // values hold no usable resolution and fall back to 96.
    for (const auto& c : cases) {
        const std::vector<uint8_t> dib = PackedDibFromMono(picture, true, true, c.pelsPerMeter);
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size()));
        EXPECT_EQ(image.GetXDPI(), c.dpi) << c.pelsPerMeter;
        EXPECT_EQ(image.GetYDPI(), c.dpi) << c.pelsPerMeter;
    }
}

// Stores the lowest byte first, as bitmap headers do: 0x00FF0000 becomes 00 00 FF 00. The vector
// must already reach four bytes past the offset.
void PutU32(std::vector<uint8_t>& dib, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        dib[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(DibTest, ThirtyTwoBitsWithAndWithoutBitFields)
{
    // 2 x 2, bottom-up: bottom row blue, red; top row green, white. The unused byte is 0.
    const uint8_t pixels[] = {255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 0};
    for (bool bitFields : {false, true}) {
        // Header, three 4-byte masks if used, and 16 pixel bytes: 56 or 68 in all. Rows of two
        // 4-byte pixels need no padding.
        std::vector<uint8_t> dib(40 + (bitFields ? 12 : 0) + sizeof pixels, 0);
        PutU32(dib, 0, 40);
        PutU32(dib, 4, 2);
        PutU32(dib, 8, 2);
        dib[12] = 1;
        dib[14] = 32;
        // Compression 3 says that colour masks follow the header, 0 that the usual byte order
        // applies.
        PutU32(dib, 16, bitFields ? 3 : 0);
        if (bitFields) {
            // Red, green and blue masks that describe the usual order, so both passes must give
            // the same colours.
            PutU32(dib, 40, 0x00FF0000u);
            PutU32(dib, 44, 0x0000FF00u);
            PutU32(dib, 48, 0x000000FFu);
        }
        // Filled from the end, which puts the pixels behind the masks where there are any. A
        // loader that overlooked the masks would read them as pixels.
        std::copy(std::begin(pixels), std::end(pixels), dib.end() - sizeof pixels);
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size())) << bitFields;
        EXPECT_EQ(image.GetBpp(), 32u);
        // The first stored pixel, 255 0 0 0, is blue because blue comes first, and it is the
        // bottom left because the height is positive.
        EXPECT_EQ(image.GetPixelColor(0, 0), qRgb(0, 0, 255));
        EXPECT_EQ(image.GetPixelColor(1, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.GetPixelColor(0, 1), qRgb(0, 255, 0));
        EXPECT_EQ(image.GetPixelColor(1, 1), qRgb(255, 255, 255));
        // Drawn as an opaque picture, not as transparent pixels.
        EXPECT_EQ(image.ToQImage().pixel(0, 1), qRgb(0, 0, 255));
    }
}

TEST(DibTest, ShortPaletteReadsMissingEntriesAsBlack)
{
    // 4 bits with two colours given: index 2 is outside the given table.
    std::vector<uint8_t> dib(40 + 2 * 4 + 4, 0);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, 3);
    PutU32(dib, 8, 1);
    dib[12] = 1;
    dib[14] = 4;
    // Only two colours are present, so the pixels begin at 40 + 2 * 4 = 48. Assuming all 16
    // entries of a 4-bit palette would put them at 104, past the end of these 52 bytes.
    PutU32(dib, 32, 2);
    dib[40] = 255;  // entry 0 blue
    dib[45] = 255;  // entry 1 green
    // The high half of a byte is the left pixel: 0x01 gives indexes 0 and 1, and 0x20 gives 2
    // followed by padding.
    dib[48] = 0x01;
    dib[49] = 0x20;
    CxImage image(CXIMAGE_FORMAT_TIF);
    ASSERT_TRUE(image.CreateFromHANDLE(dib.data(), dib.size()));
    EXPECT_EQ(image.GetBpp(), 4u);
    EXPECT_EQ(image.GetPixelColor(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.GetPixelColor(1, 0), qRgb(0, 255, 0));
    EXPECT_EQ(image.GetPixelColor(2, 0), qRgb(0, 0, 0));
}

TEST(DibTest, MalformedBitmapsAreRefusedAndLeaveAnEmptyImage)
{
    // The valid start: 40 header bytes, 8 of palette and 4 rows of 2 bytes padded to 4, so 64
    // bytes in all.
    const std::vector<uint8_t> good = PackedDibFromMono(Pattern(16, 4), true, true, 0);
    struct Case {
        const char* what;
        size_t at;  // byte to change, or SIZE_MAX to cut the bitmap short
        uint32_t value;
        size_t cutTo;
    };
    // "Short pixels" leaves 63 of the 64 bytes. The huge height would need 0x7FFFFFFF rows of 4
    // bytes, more than 32 bits can count, so the size check must not wrap round.
    const Case cases[] = {
        {"short header", SIZE_MAX, 0, 39},
        {"short pixels", SIZE_MAX, 0, 48 + 4 * 4 - 1},
        {"header larger than the bitmap", 0, 5000, 0},
        {"header smaller than 40 bytes", 0, 12, 0},
        {"zero width", 4, 0, 0},
        {"negative width", 4, uint32_t(-16), 0},
        {"zero height", 8, 0, 0},
        {"16 bits", 14, 16, 0},
        {"2 bits", 14, 2, 0},
        {"run-length compressed", 16, 2, 0},
        {"more colours than the depth allows", 32, 3, 0},
        {"huge height", 8, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> dib = good;
        if (c.at == SIZE_MAX) {
            dib.resize(c.cutTo);
        } else if (c.at == 14) {
            // The bit count is only two bytes wide; PutU32 here would also write into the
            // compression field at 16.
            dib[14] = uint8_t(c.value);
            dib[15] = 0;
        } else {
            PutU32(dib, c.at, c.value);
        }
        // Starts as a valid picture, so the IsValid check shows that a refused bitmap clears what
        // was there before.
        CxImage image = RandomImage(3, 3, 24, 1);
        EXPECT_FALSE(image.CreateFromHANDLE(dib.data(), dib.size())) << c.what;
        EXPECT_FALSE(image.IsValid()) << c.what;
    }
    CxImage image(CXIMAGE_FORMAT_TIF);
    // A null pointer is refused even with a length that claims there is data.
    EXPECT_FALSE(image.CreateFromHANDLE(nullptr, 100));
}

}  // namespace

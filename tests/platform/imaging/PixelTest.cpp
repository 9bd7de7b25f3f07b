/*
 * Exercises CxImage one pixel at a time: creating, drawing, blending, copying, changing depth and
 * painting. Most tests start from a white page or a seeded random image, apply one operation and
 * read the result back through GetPixelColor or ToQImage. Operations work in place, so a test that
 * needs the earlier state copies the image first. CxImage puts y = 0 at the bottom while QImage
 * and QPainter put it at the top, so y in one is height - 1 - y in the other.
 */
#include "CxImage.h"
#include "PageFixtures.h"
#include "QImageBridge.h"
#include "Raster.h"
#include "StandardPalette.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <set>

namespace {

// Opaque, like the values qRgb makes; colours are compared as whole 32-bit numbers, so the alpha
// byte has to match too.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Create leaves the pixels black, so each row is painted over. DrawLine includes both ends, hence
// width - 1.
CxImage WhitePage(uint32_t width, uint32_t height, uint32_t bpp)
{
    CxImage image(CXIMAGE_FORMAT_TIF);
    image.Create(width, height, bpp);
    for (uint32_t y = 0; y < height; ++y)
        image.DrawLine(0, int32_t(y), int32_t(width) - 1, int32_t(y), kWhite);
    return image;
}

int CountColour(const CxImage& image, QRgb color)
{
    int count = 0;
    for (uint32_t y = 0; y < image.GetHeight(); ++y)
        for (uint32_t x = 0; x < image.GetWidth(); ++x)
            count += image.GetPixelColor(int32_t(x), int32_t(y)) == color;
    return count;
}

TEST(PixelTest, CreateGivesABlackImageWithAGreyRamp)
{
    for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
        CxImage image(CXIMAGE_FORMAT_TIF);
        ASSERT_TRUE(image.Create(5, 3, bpp)) << bpp;
        EXPECT_EQ(image.GetBpp(), bpp);
        // 5 * 3 pixels, all of them black before anything is drawn.
        EXPECT_EQ(CountColour(image, kBlack), 15) << bpp;
        image.DrawLine(0, 0, 4, 0, kWhite);
        EXPECT_EQ(CountColour(image, kWhite), 5) << "the ramp's last entry is white, " << bpp;
    }
    CxImage image(CXIMAGE_FORMAT_TIF);
    // An empty side and an unsupported depth are refused, and the image stays without pixels.
    EXPECT_FALSE(image.Create(0, 3, 1));
    EXPECT_FALSE(image.Create(3, 3, 16));
    EXPECT_FALSE(image.IsValid());
}

TEST(PixelTest, YCountsFromTheBottomRow)
{
    for (uint32_t bpp : {1u, 8u, 24u}) {
        CxImage image = WhitePage(4, 3, bpp);
        image.BlendPixelColor(1, 0, kBlack, 1.0f);  // bottom row
        image.DrawLine(3, 2, 3, 2, kBlack);         // top row
        const QImage picture = image.ToQImage();
        // With three rows, y = 0 is picture row 3 - 1 - 0 = 2, and y = 2 is row 0.
        EXPECT_EQ(picture.pixel(1, 2), kBlack) << bpp;
        EXPECT_EQ(picture.pixel(3, 0), kBlack) << bpp;
        EXPECT_EQ(image.GetPixelColor(1, 0), kBlack);
        EXPECT_EQ(image.GetPixelColor(3, 2), kBlack);
        EXPECT_EQ(CountColour(image, kBlack), 2);
    }
}

TEST(PixelTest, OutsidePixelsReadBlackAndAreNeverChanged)
{
    CxImage image = WhitePage(4, 3, 24);
    const QImage before = image.ToQImage();
    // One step beyond each side, then the ends of the integer range, where an offset worked out
    // before the bounds check would overflow.
    const int32_t outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 1}};
    for (const auto& p : outside) {
        EXPECT_EQ(image.GetPixelColor(p[0], p[1]), kBlack);
        // Half-opaque red would visibly change white, so a write that landed anywhere inside would
        // fail the comparison below.
        image.BlendPixelColor(p[0], p[1], qRgb(255, 0, 0), 0.5f);
    }
    EXPECT_EQ(image.ToQImage(), before);
    CxImage empty(CXIMAGE_FORMAT_TIF);
    EXPECT_EQ(empty.GetPixelColor(0, 0), kBlack);
    // Drawing on an image without pixels does nothing, and does not create any.
    empty.BlendPixelColor(0, 0, kWhite, 0.5f);
    empty.DrawLine(0, 0, 10, 10, kWhite);
    EXPECT_FALSE(empty.IsValid());
}

TEST(PixelTest, BlendLiesHalfwayBetweenTheColours)
{
    CxImage image = WhitePage(3, 1, 24);
    image.BlendPixelColor(0, 0, qRgb(0, 0, 0), 0.5f);
    image.BlendPixelColor(1, 0, qRgb(254, 255, 255), 0.5f);
    image.BlendPixelColor(2, 0, qRgb(100, 0, 200), 0.5f);
    EXPECT_EQ(image.GetPixelColor(0, 0), qRgb(128, 128, 128));  // 127.5 rounds up
    EXPECT_EQ(image.GetPixelColor(1, 0), qRgb(255, 255, 255));  // 254.5 rounds up
    // Halfway to white: (100 + 255) / 2 = 177.5, 127.5 and 227.5, each rounded up.
    EXPECT_EQ(image.GetPixelColor(2, 0), qRgb(178, 128, 228));
    // Zero opacity leaves the pixel as it is.
    image.BlendPixelColor(2, 0, qRgb(0, 0, 0), 0.0f);
    EXPECT_EQ(image.GetPixelColor(2, 0), qRgb(178, 128, 228));
}

TEST(PixelTest, BlendIntoAPaletteImageTakesTheNearestEntry)
{
    CxImage image = WhitePage(2, 1, 8);
    image.BlendPixelColor(0, 0, qRgb(0, 0, 0), 0.5f);
    // The 8-bit ramp has an entry for 128 itself, so nothing is lost to the palette here.
    EXPECT_EQ(image.GetPixelColor(0, 0), qRgb(128, 128, 128));
    CxImage bilevel = WhitePage(2, 1, 1);
    // 40 % black leaves 255 * 0.6 = 153, nearer to white; 60 % leaves 102, nearer to black. Blends
    // cannot add up in a 1-bit image, since each result is rounded to an entry at once.
    bilevel.BlendPixelColor(0, 0, qRgb(0, 0, 0), 0.4f);
    bilevel.BlendPixelColor(1, 0, qRgb(0, 0, 0), 0.6f);
    EXPECT_EQ(bilevel.GetPixelColor(0, 0), kWhite);
    EXPECT_EQ(bilevel.GetPixelColor(1, 0), kBlack);
}

// The linker's black frame: lines along x = i, x = W - i, y = i, y = H - i for i = 0 ... 9.
TEST(PixelTest, TheLinkersFrameIsTenPixelsAtTheOriginAndNineOpposite)
{
    const int32_t w = 40, h = 30;
    CxImage page = WhitePage(w, h, 1);
    for (int32_t i = 0; i <= 9; ++i) {
        page.DrawLine(i, 0, i, h, kBlack);
        // For i = 0 this is x = 40, just outside the page, so only x = 31 to 39 are drawn. The
        // lines along y = h - i lose one in the same way.
        page.DrawLine(w - i, 0, w - i, h, kBlack);
        page.DrawLine(0, i, w, i, kBlack);
        page.DrawLine(0, h - i, w, h - i, kBlack);
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool frame = x <= 9 || x >= w - 9 || y <= 9 || y >= h - 9;
            ASSERT_EQ(page.GetPixelColor(x, y), frame ? kBlack : kWhite) << x << ", " << y;
        }
    }
    // Row 0 of the kit is the picture's bottom row: ten rows there, nine at the top.
    const QImage picture = page.ToQImage();
    // Picture row 20 is y = 30 - 1 - 20 = 9, the last framed row at the bottom; row 19 is y = 10
    // and white. At the top, row 8 is y = 21 and row 9 is y = 20.
    EXPECT_EQ(picture.pixel(20, h - 10), kBlack);
    EXPECT_EQ(picture.pixel(20, h - 11), kWhite);
    EXPECT_EQ(picture.pixel(20, 8), kBlack);
    EXPECT_EQ(picture.pixel(20, 9), kWhite);
}

TEST(PixelTest, LinesIncludeBothEndsAndStepEvenly)
{
    CxImage image = WhitePage(8, 5, 24);
    // y follows 3 * x / 7 rounded to the nearest row: x = 2 gives 0.86 and so 1, x = 4 gives 1.71
    // and so 2.
    image.DrawLine(0, 0, 7, 3, kBlack);
    const std::set<std::pair<int, int>> expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}};
    // Collects every black pixel, so stray ones fail the comparison as surely as missing ones.
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            if (image.GetPixelColor(x, y) == kBlack)
                drawn.insert({x, y});
    EXPECT_EQ(drawn, expected);

    // Drawn backwards, steep, and as a single point.
    CxImage steep = WhitePage(5, 8, 24);
    steep.DrawLine(3, 7, 0, 0, kBlack);
    // A steep line has one pixel per row: rows 0 to 7 make 8.
    EXPECT_EQ(CountColour(steep, kBlack), 8);
    EXPECT_EQ(steep.GetPixelColor(3, 7), kBlack);
    EXPECT_EQ(steep.GetPixelColor(0, 0), kBlack);
    CxImage dot = WhitePage(3, 3, 24);
    dot.DrawLine(1, 1, 1, 1, kBlack);
    EXPECT_EQ(CountColour(dot, kBlack), 1);
}

TEST(PixelTest, LinesFarOutsideAreClippedWithoutWalkingThem)
{
    CxImage image = WhitePage(10, 10, 1);
    // The distance between these ends does not fit into 32 bits, and walking some four thousand
    // million steps would stall the test, so the line has to be cut to the image first.
    image.DrawLine(INT32_MIN, 5, INT32_MAX, 5, kBlack);       // through the image
    image.DrawLine(INT32_MIN, INT32_MIN, INT32_MIN, INT32_MAX, kBlack);  // beside it
    image.DrawLine(-1000000000, 0, 1000000000, 0, kBlack);
    image.DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kBlack);  // adds (k, k) but two
    // Rows 5 and 0 give 10 each and the diagonal 10 more, less (0, 0) and (5, 5), which are
    // already black: 28. The line beside the image adds none.
    EXPECT_EQ(CountColour(image, kBlack), 28);
    EXPECT_EQ(image.GetPixelColor(7, 7), kBlack);
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(image.GetPixelColor(x, 5), kBlack);
        EXPECT_EQ(image.GetPixelColor(x, 0), kBlack);
    }
}

TEST(PixelTest, ACopyOwnsItsPixels)
{
    CxImage original = WhitePage(6, 4, 1);
    CxImage copy(original);
    copy.DrawLine(0, 0, 5, 0, kBlack);
    EXPECT_EQ(CountColour(original, kBlack), 0);
    EXPECT_EQ(CountColour(copy, kBlack), 6);
    CxImage assigned(CXIMAGE_FORMAT_TIF);
    assigned = copy;
    // Drawn after the assignment, so shared pixels would raise the count of assigned to 12.
    copy.DrawLine(0, 1, 5, 1, kBlack);
    EXPECT_EQ(CountColour(assigned, kBlack), 6);
    CxImage moved(std::move(assigned));
    EXPECT_EQ(CountColour(moved, kBlack), 6);
}

TEST(PixelTest, IncreaseBppKeepsEveryColour)
{
    for (uint32_t from : {1u, 4u, 8u, 24u}) {
        for (uint32_t to : {4u, 8u, 24u, 32u}) {
            // Equal depths stay in: raising to the same depth must succeed and change nothing.
            if (to < from)
                continue;
            // 29 pixels: a partly used last byte at 1 bit.
            const CxImage image = RandomImage(29, 7, from, from * 100 + to);
            CxImage deeper(image);
            ASSERT_TRUE(deeper.IncreaseBpp(to)) << from << " to " << to;
            EXPECT_EQ(deeper.GetBpp(), to);
            EXPECT_EQ(deeper.ToQImage(), image.ToQImage()) << from << " to " << to;
        }
    }
    CxImage image = RandomImage(4, 4, 24, 3);
    // Going down and an unknown depth are both refused, with the depth left alone.
    EXPECT_FALSE(image.IncreaseBpp(8));
    EXPECT_FALSE(image.IncreaseBpp(12));
    EXPECT_EQ(image.GetBpp(), 24u);
}

TEST(PixelTest, StandardPaletteIsTheCubeAndFortyGreys)
{
    const std::vector<QRgb>& palette = StandardPalette256();
    ASSERT_EQ(palette.size(), 256u);
    // Two equal entries would leave it open which index a colour gets.
    EXPECT_EQ(std::set<QRgb>(palette.begin(), palette.end()).size(), 256u) << "no entry twice";
    EXPECT_EQ(palette[0], qRgb(0, 0, 0));
    EXPECT_EQ(palette[215], qRgb(255, 255, 255));
    // Index 36 * r + 6 * g + b with levels in steps of 51: r = 5, g = 2, b = 1 is 255, 102, 51.
    // White, with 5 in each place, is 180 + 30 + 5 = 215.
    EXPECT_EQ(palette[36 * 5 + 6 * 2 + 1], qRgb(255, 102, 51));
    EXPECT_EQ(palette[216], qRgb(6, 6, 6));
    EXPECT_EQ(palette[255], qRgb(249, 249, 249));
    for (size_t i = 216; i < 256; ++i)
        EXPECT_TRUE(qRed(palette[i]) == qGreen(palette[i]) && qGreen(palette[i]) == qBlue(palette[i]));
}

// The plain definition of nearest: the smallest sum of squared channel differences. The strict
// comparison keeps the lowest index on a tie, and the tests compare indices, so a faster lookup
// must settle ties the same way. The largest sum, 3 * 255 * 255 = 195075, fits easily into an int.
uint32_t SearchNearest(const std::vector<QRgb>& palette, QRgb color)
{
    uint32_t best = 0;
    int bestDistance = INT_MAX;
    for (uint32_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(color), dg = qGreen(palette[i]) - qGreen(color),
                  db = qBlue(palette[i]) - qBlue(color);
        if (dr * dr + dg * dg + db * db < bestDistance) {
            bestDistance = dr * dr + dg * dg + db * db;
            best = i;
        }
    }
    return best;
}

TEST(PixelTest, NearestStandardColourAgreesWithASearch)
{
    const std::vector<QRgb>& palette = StandardPalette256();
    // The greys are tried one by one because the cube's own greys and the forty extra ones lie
    // close together; the random colours below cover the rest by sample.
    for (int level = 0; level < 256; ++level) {
        const QRgb grey = qRgb(level, level, level);
        ASSERT_EQ(NearestStandard256(grey), SearchNearest(palette, grey)) << level;
    }
    QRandomGenerator random(99);
    for (int i = 0; i < 200000; ++i) {
        // Sets the alpha byte, since random bits alone would leave it arbitrary.
        const QRgb color = random.generate() | 0xFF000000u;
        ASSERT_EQ(NearestStandard256(color), SearchNearest(palette, color)) << std::hex << color;
    }
}

TEST(PixelTest, DecreaseBppTakesTheNearestStandardColourWithoutDiffusion)
{
    const CxImage image = RandomImage(31, 17, 24, 5);
    // image keeps the original colours, which the search below needs.
    CxImage reduced(image);
    ASSERT_TRUE(reduced.DecreaseBpp(8));
    EXPECT_EQ(reduced.GetBpp(), 8u);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(reduced.GetPixelColor(x, y),
                      StandardPalette256()[SearchNearest(StandardPalette256(), image.GetPixelColor(x, y))]);

    // No diffusion: a flat colour stays one flat palette colour.
    CxImage flat = WhitePage(16, 16, 24);
    for (int y = 0; y < 16; ++y)
        flat.DrawLine(0, y, 15, y, qRgb(90, 90, 30));
    ASSERT_TRUE(flat.DecreaseBpp(8));
    EXPECT_EQ(CountColour(flat, flat.GetPixelColor(0, 0)), 256);

    CxImage toFour(image), toOne(image);
    ASSERT_TRUE(toFour.DecreaseBpp(4));
    ASSERT_TRUE(toOne.DecreaseBpp(1));
    EXPECT_EQ(toFour.GetPixelColor(3, 3), VgaPalette16()[SearchNearest(VgaPalette16(), image.GetPixelColor(3, 3))]);
    EXPECT_EQ(toOne.GetBpp(), 1u);
    CxImage bilevel = RandomImage(4, 4, 1, 1);
    // Neither a higher depth nor the same one counts as a decrease, whereas IncreaseBpp accepts
    // the same depth.
    EXPECT_FALSE(bilevel.DecreaseBpp(8));
    EXPECT_FALSE(CxImage(image).DecreaseBpp(24));
}

// The watermark step of the e-mail copies, end to end on a small page.
TEST(PixelTest, WatermarkedCopyIsReducedToEightBits)
{
    CxImage copy = WhitePage(20, 10, 1);
    copy.DrawLine(0, 0, 19, 9, kBlack);
    // Has to come before the blend: a 1-bit image would round the pink to black or white.
    ASSERT_TRUE(copy.IncreaseBpp(24));
    // This pixel is still white, as the diagonal passes x = 10 at y = 5. Half red gives (255, 128,
    // 128), and 128 is 25 away from 153 but 26 from 102.
    copy.BlendPixelColor(10, 2, qRgb(255, 0, 0), 0.5f);
    ASSERT_TRUE(copy.DecreaseBpp(8));
    EXPECT_EQ(copy.GetPixelColor(10, 2), qRgb(255, 153, 153));  // nearest to (255, 128, 128)
    EXPECT_EQ(copy.GetPixelColor(0, 0), kBlack);
    EXPECT_EQ(copy.GetPixelColor(0, 9), kWhite);
}

TEST(PixelTest, BltPlacesTheImageAndDraw2FollowsThePainter)
{
    CxImage image = WhitePage(4, 3, 1);
    image.DrawLine(0, 2, 0, 2, kBlack);  // top-left corner of the picture
    QImage canvas(20, 20, QImage::Format_RGB32);
    canvas.fill(qRgb(255, 0, 0));
    {
        // The painter's block closes before the canvas is read, so that painting has ended.
        QPainter painter(&canvas);
        image.Blt(painter, 5, 5);
    }
    EXPECT_EQ(canvas.pixel(4, 4), qRgb(255, 0, 0));
    // The picture covers columns 5 to 8 and rows 5 to 7; red at 9 and at row 8 shows that nothing
    // spills over.
    EXPECT_EQ(canvas.pixel(5, 5), kBlack);
    EXPECT_EQ(canvas.pixel(6, 5), kWhite);
    EXPECT_EQ(canvas.pixel(8, 7), kWhite);
    EXPECT_EQ(canvas.pixel(9, 7), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(8, 8), qRgb(255, 0, 0));

    canvas.fill(qRgb(255, 0, 0));
    {
        QPainter painter(&canvas);
        painter.scale(2, 2);
        // Draws at the painter's origin under its scale: 4 x 3 pixels become 8 x 6, so the black
        // corner fills columns and rows 0 and 1.
        image.Draw2(painter);
    }
    EXPECT_EQ(canvas.pixel(1, 1), kBlack);
    EXPECT_EQ(canvas.pixel(2, 1), kWhite);
    EXPECT_EQ(canvas.pixel(7, 5), kWhite);
    EXPECT_EQ(canvas.pixel(8, 5), qRgb(255, 0, 0));
}

TEST(PixelTest, EveryDepthDraws)
{
    for (uint32_t bpp : {1u, 4u, 8u, 24u, 32u}) {
        const CxImage image = RandomImage(9, 6, bpp, bpp);
        QImage canvas(9, 6, QImage::Format_RGB32);
        // Red ground makes an unpainted pixel stand out against the picture.
        canvas.fill(Qt::red);
        {
            QPainter painter(&canvas);
            image.Draw2(painter);
        }
        EXPECT_EQ(canvas, image.ToQImage()) << bpp;
    }
}

}  // namespace

namespace {

// Drawing wraps the pixels; a copy of a 1 MB page on every paint would be wasted work.
TEST(WrapRasterTest, SharesThePixelsWithoutCopying)
{
    for (uint32_t bpp : {1u, 8u, 24u, 32u}) {
        Raster raster;
        ASSERT_TRUE(raster.Allocate(10, 4, bpp, true));
        // The wrapped image points into the raster's memory, so raster must outlive it.
        const QImage wrapped = WrapRaster(raster);
        // constBits reads the address without making the image detach, which could give it a
        // buffer of its own.
        EXPECT_EQ(wrapped.constBits(), raster.bits.get()) << bpp;
        EXPECT_EQ(wrapped.bytesPerLine(), qsizetype(raster.stride));
    }
}

}  // namespace

TEST(PixelTest, OnlyStandardColoursAreExpressedInTheStandardPalette)
{
    CxImage scan;
    ASSERT_TRUE(scan.Create(13, 5, 1));
    scan.DrawLine(2, 1, 11, 3, qRgb(255, 255, 255));
    CxImage before(scan);
    // Black and white are both standard colours, so the move to the other palette must not alter a
    // pixel.
    ASSERT_TRUE(scan.ExpressInStandardPalette8());
    EXPECT_EQ(scan.GetBpp(), 8u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(scan.GetPixelColor(x, y), before.GetPixelColor(x, y)) << x << "," << y;

    CxImage grey;
    ASSERT_TRUE(grey.Create(4, 4, 8));
    grey.DrawLine(0, 0, 3, 0, qRgb(7, 7, 7));  // index 7 of the grey ramp: no standard colour
    // The nearest entry would be grey 6, but an inexact match is refused and the image left as it
    // was.
    EXPECT_FALSE(grey.ExpressInStandardPalette8());
    EXPECT_EQ(grey.GetBpp(), 8u);
    EXPECT_EQ(grey.GetPixelColor(0, 0), qRgb(7, 7, 7));

    CxImage colour;
    ASSERT_TRUE(colour.Create(4, 4, 24));
    // Refused although its pixels are all black, a standard colour: a 24-bit image is not
    // converted.
    EXPECT_FALSE(colour.ExpressInStandardPalette8());
    EXPECT_EQ(colour.GetBpp(), 24u);
}

// Straight lines are filled as runs: the same pixels as a point-by-point walk, clipped alike.
TEST(PixelTest, StraightLinesCoverTheirPixelsAtEveryDepth)
{
    struct Line {
        // Reversed ends, single points, lines cut at a border and one wholly outside. At 1 bit, x
        // = 8 to 15 is exactly one byte, x = 3 to 5 lies within one, and x = 36 is in the partly
        // used last byte.
        int x0, y0, x1, y1;
    } lines[] = {
        {0, 0, 36, 0},     {3, 2, 5, 2},    {36, 4, 2, 4},   {-10, 6, 50, 6},  {9, 1, 9, 1},
        {7, 0, 7, 20},     {12, 19, 12, 3}, {30, -5, 30, 40}, {-3, 5, -3, 9},  {5, -1, 20, -1},
        {8, 3, 15, 3},     {15, 8, 8, 8},   {36, 0, 36, 19},
    };
    for (uint32_t bpp : {1u, 8u, 24u}) {
        for (const Line& line : lines) {
            CxImage image;
            ASSERT_TRUE(image.Create(37, 20, bpp));
            image.DrawLine(line.x0, line.y0, line.x1, line.y1, qRgb(255, 255, 255));
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 37; ++x) {
                    // Each line is horizontal or vertical, so the rectangle between its ends is
                    // the line itself, whichever end comes first. Testing it just for pixels of
                    // the image does the clipping.
                    const bool on = x >= std::min(line.x0, line.x1) && x <= std::max(line.x0, line.x1)
                                    && y >= std::min(line.y0, line.y1) && y <= std::max(line.y0, line.y1);
                    EXPECT_EQ(image.GetPixelColor(x, y), on ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                        << bpp << " bits, line " << line.x0 << "," << line.y0 << " to " << line.x1 << ","
                        << line.y1 << " at " << x << "," << y;
                }
            }
        }
    }
}

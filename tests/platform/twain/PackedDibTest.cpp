/*
 * Checks the bytes a scanned page turns into and what a TWAIN application is told about them. A
 * page goes through Pack, which sizes a buffer, lets the writer fill it and hands it back for
 * checks at fixed offsets: a 40-byte header, then the palette if there is one, then rows padded to
 * four bytes. The remaining tests compare the image info and the source identity with literal
 * values, without packing a page.
 */
#include "PackedDib.h"
#include "SourceIdentity.h"

#include "PackedField.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Copies the bytes instead of casting the pointer, since an offset into a byte vector need not be
// aligned. The caller keeps at + 4 within the vector; nothing here checks it.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::vector<uint8_t> Pack(const ScannedPage& page)
{
    // The 0xEE filler makes a byte the writer skips show up, above all in row padding, which is
    // expected to be zero.
    std::vector<uint8_t> bytes(PackedDibSize(page), 0xEE);
    WritePackedDib(page, bytes.data());
    return bytes;
}

TEST(PackedDib, LineartIsBottomUpPaddedAndInverted)
{
    ScannedPage page;
    page.width = 10;
    page.height = 2;
    page.depth = 1;
    page.channels = 1;
    page.bytesPerLine = 2;
    page.dotsPerInch = 300;
    // Top row: leftmost pixel black; bottom row: all ten black.
    page.rows = {0x80, 0x00, 0xFF, 0xC0};
    const std::vector<uint8_t> dib = Pack(page);
    // Ten pixels take two bytes, padded to four per row. The size is asserted first because the
    // checks below index the vector directly.
    ASSERT_EQ(dib.size(), 40u + 8u + 2u * 4u);
    EXPECT_EQ(Get32(dib, 0), 40u);
    EXPECT_EQ(Get32(dib, 4), 10u);
    EXPECT_EQ(Get32(dib, 8), 2u);
    EXPECT_EQ(dib[14], 1);
    EXPECT_EQ(Get32(dib, 16), 0u);
    EXPECT_EQ(Get32(dib, 20), 8u);
    // Dots per inch become pixels per metre: 300 / 0.0254 is 11811.02, stored as 11811.
    EXPECT_EQ(Get32(dib, 24), 11811u);
    EXPECT_EQ(Get32(dib, 32), 2u);
    const std::vector<uint8_t> palette(dib.begin() + 40, dib.begin() + 48);
    EXPECT_EQ(palette, (std::vector<uint8_t> {0, 0, 0, 0, 255, 255, 255, 0}));
    // First stored row is the bottom one: all black (index 0), padding zero.
    const std::vector<uint8_t> bottom(dib.begin() + 48, dib.begin() + 52);
    EXPECT_EQ(bottom, (std::vector<uint8_t> {0x00, 0x00, 0x00, 0x00}));
    const std::vector<uint8_t> top(dib.begin() + 52, dib.begin() + 56);
    // Inverting 0x80 0x00 gives 0x7F 0xFF; only two pixels lie in the second byte, so its six
    // spare bits are cleared and 0xC0 stays.
    EXPECT_EQ(top, (std::vector<uint8_t> {0x7F, 0xC0, 0x00, 0x00}));
}

TEST(PackedDib, GrayGetsAGrayPaletteAndRgbTurnsToBgr)
{
    ScannedPage gray {3, 1, 8, 1, 3, 150, {10, 20, 30}};
    const std::vector<uint8_t> grayDib = Pack(gray);
    ASSERT_EQ(grayDib.size(), 40u + 1024u + 4u);
    // Entry 200 starts 800 bytes into the palette and holds its own index as its level.
    EXPECT_EQ(grayDib[40 + 4 * 200], 200);
    EXPECT_EQ(std::vector<uint8_t>(grayDib.begin() + 1064, grayDib.end()), (std::vector<uint8_t> {10, 20, 30, 0}));

    ScannedPage rgb {1, 1, 8, 3, 3, 150, {1, 2, 3}};
    const std::vector<uint8_t> rgbDib = Pack(rgb);
    // 24-bit pixels need no palette, so the single padded row follows the header at once: 40 + 4.
    ASSERT_EQ(rgbDib.size(), 44u);
    EXPECT_EQ(rgbDib[14], 24);
    EXPECT_EQ(std::vector<uint8_t>(rgbDib.begin() + 40, rgbDib.end()), (std::vector<uint8_t> {3, 2, 1, 0}));
}

TEST(PackedDib, ImageInfoDescribesThePage)
{
    ScannedPage page {1240, 1754, 1, 1, 155, 150, {}};
    const TW_IMAGEINFO info = ImageInfoOf(page);
    EXPECT_EQ(info.XResolution.Whole, 150);
    EXPECT_EQ(info.XResolution.Frac, 0);
    EXPECT_EQ(info.YResolution.Whole, 150);
    EXPECT_EQ(ValueOf(info.ImageWidth), 1240);
    EXPECT_EQ(ValueOf(info.ImageLength), 1754);
    EXPECT_EQ(info.SamplesPerPixel, 1);
    EXPECT_EQ(info.BitsPerSample[0], 1);
    EXPECT_EQ(ValueOf(info.BitsPerPixel), 1);
    EXPECT_EQ(ValueOf(info.PixelType), TWPT_BW);
    EXPECT_EQ(ValueOf(info.Compression), TWCP_NONE);
}

TEST(SourceIdentity, FamilyNameAndAlias)
{
    // Both camera types become one family, an empty type falls back to Scanner, and other types
    // pass through. The product prefix depends on the exact case of the vendor. The last name is
    // cut to 33 characters, which leaves room for the terminator in TWAIN's 34-byte string.
    const struct {
        const char* vendor;
        const char* model;
        const char* type;
        const char* family;
        const char* product;
    } cases[] = {
        {"Noname", "frontend-tester", "virtual device", "virtual device", "frontend-tester"},
        {"Canon", "PowerShot", "still camera", "Digital Camera", "PowerShot"},
        {"Logitech", "QuickCam", "video camera", "Digital Camera", "QuickCam"},
        {"HP", "ScanJet", "", "Scanner", "ScanJet"},
        {"FUJITSU", "fi-6110dj", "sheetfed scanner", "sheetfed scanner", "PaperStream IP fi-6110dj"},
        {"Fujitsu", "fi-6110dj", "sheetfed scanner", "sheetfed scanner", "fi-6110dj"},
        {"X", "a model name that is much longer than thirty-three bytes", "", "Scanner",
         "a model name that is much longer "},
    };
    for (const auto& c : cases) {
        const TW_IDENTITY identity = SourceIdentity(4, c.vendor, c.model, c.type);
        EXPECT_EQ(identity.Id, 4u);
        EXPECT_STREQ(identity.Manufacturer, c.vendor);
        EXPECT_STREQ(identity.ProductFamily, c.family);
        EXPECT_STREQ(identity.ProductName, c.product);
        EXPECT_EQ(ValueOf(identity.SupportedGroups), DG_CONTROL | DG_IMAGE);
    }
}

} // namespace

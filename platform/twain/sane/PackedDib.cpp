/*
 * Lays a scanned page out as one packed bitmap in a buffer that the caller provides. PackedDibSize
 * comes first, since WritePackedDib fills exactly that many bytes. Both take the palette and row
 * sizes from the same helpers, so offsets and total agree. ImageInfoOf describes the same page in
 * TWAIN's terms.
 */
#include "PackedDib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kHeaderSize = 40;
constexpr double kInchesPerMetre = 39.3700787;

int BitsPerPixel(const ScannedPage& page)
{
    return page.depth * page.channels;
}

// Rounds the bits of a row up to whole 32-bit words: 100 RGB pixels are 2400 bits, 75 words, 300
// bytes, while 10 lineart pixels still take 4 bytes.
size_t DibStride(const ScannedPage& page)
{
    return (static_cast<size_t>(page.width) * BitsPerPixel(page) + 31) / 32 * 4;
}

// RGB pixels carry their colour themselves and need no palette.
size_t PaletteEntries(const ScannedPage& page)
{
    if (page.channels != 1)
        return 0;
    return page.depth == 1 ? 2 : 256;
}

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

// Written byte by byte, so the result is little-endian whatever the host's order.
void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteHeader(const ScannedPage& page, uint8_t* out)
{
    // The header wants pixels per metre: 300 dpi becomes 11811.
    const auto pixelsPerMetre = static_cast<uint32_t>(std::lround(page.dotsPerInch * kInchesPerMetre));
    Put32(out, kHeaderSize);
    Put32(out + 4, static_cast<uint32_t>(page.width));
    // A positive height says that the rows run bottom-up, which WritePackedDib must keep to.
    Put32(out + 8, static_cast<uint32_t>(page.height));
    Put16(out + 12, 1);
    Put16(out + 14, static_cast<uint16_t>(BitsPerPixel(page)));
    Put32(out + 16, 0);
    Put32(out + 20, static_cast<uint32_t>(DibStride(page) * page.height));
    Put32(out + 24, pixelsPerMetre);
    Put32(out + 28, pixelsPerMetre);
    Put32(out + 32, static_cast<uint32_t>(PaletteEntries(page)));
    Put32(out + 36, 0);
}

void WritePalette(const ScannedPage& page, uint8_t* out)
{
    const size_t entries = PaletteEntries(page);
    for (size_t i = 0; i < entries; ++i) {
        // Two entries give 0 and 255; with 256 each index is its own level, so gray samples can be
        // copied unchanged.
        const auto level = static_cast<uint8_t>(entries == 2 ? i * 255 : i);
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = level;
        out[4 * i + 3] = 0;
    }
}

// SANE 1 = black becomes palette index 0 = black; bits past the width stay 0.
void WriteLineartRow(const uint8_t* source, int width, uint8_t* target)
{
    const int fullBytes = width / 8;
    for (int i = 0; i < fullBytes; ++i)
        target[i] = static_cast<uint8_t>(~source[i]);
    // Width 10 leaves 2 pixels: the low byte of the mask is 0xC0, which clears the six unused bits
    // that the inversion may have set.
    if (const int rest = width % 8)
        target[fullBytes] = static_cast<uint8_t>(~source[fullBytes] & (0xFF << (8 - rest)));
}

// SANE delivers red, green, blue; the bitmap stores blue, green, red.
void WriteRgbRow(const uint8_t* source, int width, uint8_t* target)
{
    for (int x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
    }
}

} // namespace

size_t PackedDibSize(const ScannedPage& page)
{
    return kHeaderSize + 4 * PaletteEntries(page) + DibStride(page) * page.height;
}

void WritePackedDib(const ScannedPage& page, uint8_t* out)
{
    WriteHeader(page, out);
    WritePalette(page, out + kHeaderSize);
    uint8_t* pixels = out + kHeaderSize + 4 * PaletteEntries(page);
    const size_t stride = DibStride(page);
    for (int y = 0; y < page.height; ++y) {
        const uint8_t* source = page.rows.data() + static_cast<size_t>(y) * page.bytesPerLine;
        // The first scanned row lands last: with 100 rows, y = 0 goes to row 99.
        uint8_t* target = pixels + static_cast<size_t>(page.height - 1 - y) * stride;
        // The row writers do not touch the padding at the end of the stride, so it is cleared
        // here.
        std::memset(target, 0, stride);
        if (page.depth == 1)
            WriteLineartRow(source, page.width, target);
        else if (page.channels == 3)
            WriteRgbRow(source, page.width, target);
        else
            std::memcpy(target, source, static_cast<size_t>(page.width));
    }
}

TW_IMAGEINFO ImageInfoOf(const ScannedPage& page)
{
    TW_IMAGEINFO info {};
    // The resolution is 16.16 fixed point, rounded to the nearest step: 300 dpi gives 19660800, a
    // whole part of 300 and a fraction of 0.
    const auto n = static_cast<TW_INT32>(page.dotsPerInch * 65536.0 + 0.5);
    info.XResolution = {static_cast<TW_INT16>(static_cast<TW_UINT32>(n) >> 16),
                        static_cast<TW_UINT16>(static_cast<TW_UINT32>(n) & 0xFFFF)};
    info.YResolution = info.XResolution;
    info.ImageWidth = page.width;
    info.ImageLength = page.height;
    info.SamplesPerPixel = static_cast<TW_INT16>(page.channels);
    for (int i = 0; i < page.channels; ++i)
        info.BitsPerSample[i] = static_cast<TW_INT16>(page.depth);
    info.BitsPerPixel = static_cast<TW_INT16>(BitsPerPixel(page));
    info.Planar = TW_FALSE;
    info.PixelType = static_cast<TW_INT16>(page.depth == 1 ? TWPT_BW : page.channels == 3 ? TWPT_RGB : TWPT_GRAY);
    info.Compression = TWCP_NONE;
    return info;
}

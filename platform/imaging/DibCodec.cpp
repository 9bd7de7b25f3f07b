/*
 * Turns a packed bitmap in memory into a raster and its resolution. One offset moves past the
 * header, masks and palette to the pixels, and each part is checked against the size before it is
 * read. The raster is allocated once those checks have passed, and its rows are then filled from
 * the top down. The resolution is set last, so a refused bitmap leaves it as it was.
 */
#include "DibCodec.h"

#include <cstring>

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Built byte by byte, so p needs no alignment; the casts before the shifts keep a high top byte
// out of an int's sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

struct DibHeader {
    uint32_t headerSize;
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t compression;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;
};

// Reads up to byte 35, so the caller must have checked for 40 bytes first.
DibHeader ParseHeader(const uint8_t* p)
{
    DibHeader header{};
    header.headerSize = ReadU32(p);
    header.width = int32_t(ReadU32(p + 4));
    header.height = int32_t(ReadU32(p + 8));
    header.bitCount = ReadU16(p + 14);
    header.compression = ReadU32(p + 16);
    header.xPelsPerMeter = int32_t(ReadU32(p + 24));
    header.yPelsPerMeter = int32_t(ReadU32(p + 28));
    header.colorsUsed = ReadU32(p + 32);
    return header;
}

// Blue in the low byte, green, red: the only bit-field layout a 32-bit page comes in.
bool StandardMasks(const uint8_t* masks)
{
    return ReadU32(masks) == 0x00FF0000u && ReadU32(masks + 4) == 0x0000FF00u && ReadU32(masks + 8) == 0x000000FFu;
}

}  // namespace

bool ReadPackedDib(const uint8_t* data, size_t size, Raster& raster, Resolution& resolution)
{
    raster.Clear();
    if (!data || size < kInfoHeaderSize)
        return false;
    const DibHeader header = ParseHeader(data);
    if (header.headerSize < kInfoHeaderSize || header.headerSize > size)
        return false;
    if (header.width <= 0 || header.height == 0 || header.height == INT32_MIN || !IsSupportedBpp(header.bitCount))
        return false;

    size_t offset = header.headerSize;
    if (header.compression == kBiBitfields) {
        if (header.bitCount != 32)
            return false;
        // With the 40-byte header the three masks follow it; larger headers hold them.
        const size_t masksAt = kInfoHeaderSize;
        // Three masks of 4 bytes move what follows from byte 40 to byte 52.
        if (header.headerSize == kInfoHeaderSize)
            offset += 12;
        if (offset > size || masksAt + 12 > size || !StandardMasks(data + masksAt))
            return false;
    } else if (header.compression != kBiRgb) {
        return false;
    }

    const uint32_t tableSize = header.bitCount <= 8 ? 1u << header.bitCount : 0;
    // A count of zero means a full table: at 8 bits that is 256 entries, or 1024 bytes.
    const uint64_t colors = header.bitCount <= 8 ? (header.colorsUsed ? header.colorsUsed : tableSize) : 0;
    if (colors > tableSize || offset + colors * 4 > size)
        return false;
    const uint8_t* paletteData = data + offset;
    offset += size_t(colors) * 4;

    const uint32_t width = uint32_t(header.width);
    const uint32_t height = header.height > 0 ? uint32_t(header.height) : uint32_t(-int64_t(header.height));
    const size_t stride = StrideFor(width, header.bitCount);
    // Dividing the bytes left, instead of multiplying stride by height, cannot overflow. With 100
    // bytes left and a stride of 32, three rows fit and a height of 4 is refused.
    if (stride == 0 || (size - offset) / stride < height)
        return false;
    if (!raster.Allocate(width, height, header.bitCount, false))
        return false;

    // Entries beyond the ones given read as black.
    raster.palette.assign(tableSize, qRgb(0, 0, 0));
    for (uint64_t i = 0; i < colors; ++i) {
        const uint8_t* quad = paletteData + i * 4;
        raster.palette[i] = qRgb(quad[2], quad[1], quad[0]);
    }

    // One-bit pages are kept with index 0 white, the way they are written (MinIsWhite), so a
    // scanner that calls index 0 black costs one inversion here instead of one per save.
    const bool flip = header.bitCount == 1 && DarkerIndex(raster.palette) == 0;
    // Goes with inverting the bits below: a black pixel stored as 0 becomes 1, which now names
    // black, so no colour changes.
    if (flip)
        std::swap(raster.palette[0], raster.palette[1]);
    const bool bottomUp = header.height > 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t sourceRow = bottomUp ? height - 1 - y : y;
        const uint8_t* source = data + offset + size_t(sourceRow) * stride;
        if (flip)
            InvertBytes(source, raster.Row(y), stride);
        else
            std::memcpy(raster.Row(y), source, stride);
    }
    // The fourth byte is overwritten whatever the bitmap held there, so the pixels come out
    // opaque.
    if (header.bitCount == 32) {
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* pixel = raster.Row(y);
            for (uint32_t x = 0; x < width; ++x)
                pixel[x * 4 + 3] = 0xFF;
        }
    }

    resolution.SetFromDotsPerMeter(header.xPelsPerMeter, header.yPelsPerMeter);
    return true;
}

/*
 * Allocates pixel buffers and reads, writes and fills pixels at each supported depth, with palette
 * helpers beside them. Allocate sets the size, stride, buffer and starting palette together, and
 * the accessors rely on these agreeing. Palette depths go through bit-packed indices, so
 * SetColorAt first looks for the nearest entry and then stores its index, while true colour writes
 * bytes directly. Coordinates are not range-checked; callers must keep them inside the image.
 */
#include "Raster.h"

#include "StandardPalette.h"

#include <cstring>
#include <new>

namespace {

// A page larger than this is refused rather than risking the process on a hostile file.
constexpr size_t kMaxRasterBytes = size_t(1) << 30;

}  // namespace

// The product is taken in 64 bits: 65536 x 65536 pixels at 8 bits need 2^32 bytes, which 32 bits
// would wrap to 0. A zero side passes here, but Allocate refuses it.
bool FitsLargestScan(uint32_t width, uint32_t height, uint32_t bpp)
{
    return uint64_t(StrideFor(width, bpp)) * height <= kLargestScanBytes;
}

bool IsSupportedBpp(uint32_t bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
}

// Rounds the row's bits up to whole 32-bit words: 10 pixels at 24 bits are 240 bits, so 8 words or
// 32 bytes, two of them padding.
size_t StrideFor(uint32_t width, uint32_t bpp)
{
    return ((uint64_t(width) * bpp + 31) / 32) * 4;
}

std::vector<QRgb> GreyRamp(uint32_t bpp)
{
    if (bpp > 8)
        return {};
    const uint32_t count = 1u << bpp;
    std::vector<QRgb> ramp(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Dividing by count - 1 makes the last entry exactly 255; at 4 bits the levels rise in
        // steps of 17.
        const int level = int(i * 255 / (count - 1));
        ramp[i] = qRgb(level, level, level);
    }
    return ramp;
}

// Alpha is ignored, but order counts: a two-entry palette with white first is not a ramp.
bool IsGreyRamp(const std::vector<QRgb>& palette)
{
    if (palette.size() != 2 && palette.size() != 16 && palette.size() != 256)
        return false;
    const uint32_t bpp = palette.size() == 2 ? 1 : palette.size() == 16 ? 4 : 8;
    const std::vector<QRgb> ramp = GreyRamp(bpp);
    for (size_t i = 0; i < palette.size(); ++i) {
        if ((palette[i] & 0xFFFFFFu) != (ramp[i] & 0xFFFFFFu))
            return false;
    }
    return true;
}

// The weights add up to 1000, so a grey keeps its own level and the result stays within 0 to 255.
int Luminance(QRgb color)
{
    return (qRed(color) * 299 + qGreen(color) * 587 + qBlue(color) * 114) / 1000;
}

uint32_t NearestIndex(const std::vector<QRgb>& palette, QRgb color)
{
    // The standard palette answers without a search.
    if (palette.size() == 256 && palette == StandardPalette256())
        return NearestStandard256(color);
    uint32_t best = 0;
    int bestDistance = INT32_MAX;
    for (uint32_t i = 0; i < palette.size(); ++i) {
        const int distance = ColorDistance(palette[i], color);
        // The strict comparison keeps the first of equal entries. An empty palette falls through
        // to index 0.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

// Equal luminance, or fewer than two entries, gives 0.
uint32_t DarkerIndex(const std::vector<QRgb>& palette)
{
    if (palette.size() < 2)
        return 0;
    return Luminance(palette[1]) < Luminance(palette[0]) ? 1 : 0;
}

// Each word is loaded whole before it is stored, which is why in and out may be the same buffer.
// The memcpy calls allow any alignment.
void InvertBytes(const uint8_t* in, uint8_t* out, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        word = ~word;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < count; ++i)
        out[i] = uint8_t(~in[i]);
}

bool Raster::Allocate(uint32_t newWidth, uint32_t newHeight, uint32_t newBpp, bool zeroed)
{
    // The old buffer is freed first, so pointers from Row and images wrapped around it become
    // invalid even when this call fails.
    Clear();
    if (newWidth == 0 || newHeight == 0 || !IsSupportedBpp(newBpp))
        return false;
    const size_t rowBytes = StrideFor(newWidth, newBpp);
    // Dividing the limit avoids an overflow in rowBytes * newHeight: with 1000 rows, a row may
    // take at most 1073741 bytes.
    if (rowBytes > kMaxRasterBytes / newHeight)
        return false;
    uint8_t* memory = zeroed ? new (std::nothrow) uint8_t[rowBytes * newHeight]()
                             : new (std::nothrow) uint8_t[rowBytes * newHeight];
    if (!memory)
        return false;
    bits.reset(memory);
    width = newWidth;
    height = newHeight;
    bpp = newBpp;
    stride = rowBytes;
    palette = GreyRamp(newBpp);
    return true;
}

void Raster::Clear()
{
    bits.reset();
    width = height = bpp = 0;
    stride = 0;
    palette.clear();
}

// An empty result from a raster that has pixels means the allocation failed. Equal size and depth
// give equal strides, so one copy covers all rows.
Raster Raster::Clone() const
{
    Raster copy;
    if (IsEmpty())
        return copy;
    if (!copy.Allocate(width, height, bpp, false))
        return copy;
    std::memcpy(copy.bits.get(), bits.get(), ByteSize());
    copy.palette = palette;
    return copy;
}

// At one bit, column 10 is in byte 1, shifted right by 5. True-colour depths have no index and
// give 0.
uint32_t Raster::IndexAt(uint32_t x, uint32_t y) const
{
    const uint8_t* row = Row(y);
    switch (bpp) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8:
        return row[x];
    default:
        return 0;
    }
}

// Bits of an index beyond the depth are dropped. Below 8 bits, neighbours share the byte, so it is
// read, masked and written back to preserve them.
void Raster::SetIndexAt(uint32_t x, uint32_t y, uint32_t index)
{
    uint8_t* row = Row(y);
    switch (bpp) {
    case 1: {
        const uint8_t mask = uint8_t(0x80u >> (x & 7));
        row[x >> 3] = (index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
        break;
    }
    case 4:
        row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                              : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
        break;
    case 8:
        row[x] = uint8_t(index);
        break;
    default:
        break;
    }
}

QRgb Raster::ColorAt(uint32_t x, uint32_t y) const
{
    if (bpp <= 8) {
        const uint32_t index = IndexAt(x, y);
        // An index past the end of the palette reads as opaque black.
        return index < palette.size() ? (palette[index] | 0xFF000000u) : qRgb(0, 0, 0);
    }
    const uint8_t* pixel = Row(y) + x * (bpp / 8);
    return qRgb(pixel[2], pixel[1], pixel[0]);
}

void Raster::SetColorAt(uint32_t x, uint32_t y, QRgb color)
{
    if (bpp <= 8) {
        // The palette is searched on each call; for runs, FillRow and FillColumn take a ready
        // index instead.
        SetIndexAt(x, y, NearestIndex(palette, color));
        return;
    }
    uint8_t* pixel = Row(y) + x * (bpp / 8);
    pixel[0] = uint8_t(qBlue(color));
    pixel[1] = uint8_t(qGreen(color));
    pixel[2] = uint8_t(qRed(color));
    if (bpp == 32)
        pixel[3] = 0xFF;
}

// Palette depths use only index, true colour only color. At one bit x0 must not exceed x1, or the
// length given to memset would wrap.
void Raster::FillRow(uint32_t y, uint32_t x0, uint32_t x1, uint32_t index, QRgb color)
{
    if (bpp != 1) {
        for (uint32_t x = x0; x <= x1; ++x)
            bpp <= 8 ? SetIndexAt(x, y, index) : SetColorAt(x, y, color);
        return;
    }
    // Whole bytes at once, masks at both ends.
    uint8_t* row = Row(y);
    const uint8_t fill = (index & 1) ? 0xFF : 0x00;
    const uint32_t first = x0 >> 3, last = x1 >> 3;
    // For columns 5 to 18, head is 0x07 in byte 0, tail is 0xE0 in byte 2, and byte 1 is filled
    // whole.
    const uint8_t head = uint8_t(0xFFu >> (x0 & 7));
    const uint8_t tail = uint8_t(0xFFu << (7 - (x1 & 7)));
    auto put = [fill](uint8_t& byte, uint8_t mask) { byte = uint8_t((byte & ~mask) | (fill & mask)); };
    // Both ends fall in one byte, so the masks are intersected: columns 2 to 4 give 0x3F & 0xF8 =
    // 0x38.
    if (first == last) {
        put(row[first], uint8_t(head & tail));
        return;
    }
    put(row[first], head);
    std::memset(row + first + 1, fill, last - first - 1);
    put(row[last], tail);
}

void Raster::FillColumn(uint32_t x, uint32_t y0, uint32_t y1, uint32_t index, QRgb color)
{
    if (bpp != 1) {
        for (uint32_t y = y0; y <= y1; ++y)
            bpp <= 8 ? SetIndexAt(x, y, index) : SetColorAt(x, y, color);
        return;
    }
    // The column has the same bit in each row, so one mask serves them all and the pointer moves
    // down by the stride.
    const uint8_t mask = uint8_t(0x80u >> (x & 7));
    uint8_t* byte = Row(y0) + (x >> 3);
    for (uint32_t y = y0; y <= y1; ++y, byte += stride)
        *byte = (index & 1) ? uint8_t(*byte | mask) : uint8_t(*byte & ~mask);
}

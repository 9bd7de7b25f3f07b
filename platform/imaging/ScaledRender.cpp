/*
 * Renders a raster, or a window of its scaled form, into a 32-bit image in which dark detail
 * survives reduction. RenderScaled works out the scaled size, clips the requested area to it, and
 * has MakeSpans list the source columns and rows under each device pixel. One renderer for 1-bit
 * pages and one for the other depths then merge the covered rows into a scratch row and reduce
 * each column span to one pixel. Both read the ends of the span lists, so the area must not be
 * empty when they are called.
 */
#include "ScaledRender.h"

#include "QImageBridge.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Source span [first, last) of each device column (or row) in a range of them.
struct Spans {
    std::vector<uint32_t> first;
    std::vector<uint32_t> last;
};

// Each span holds at least one source pixel and ends within the source. Reducing 10 pixels to 4
// gives [0, 2), [2, 5), [5, 7), [7, 10), without gaps or overlap. Enlarging 2 to 4 would leave
// some spans empty, so max widens them to one pixel: [0, 1), [0, 1), [1, 2), [1, 2). The products
// are 64-bit because position times size can exceed 32 bits.
Spans MakeSpans(uint32_t sourceSize, uint32_t deviceSize, uint32_t begin, uint32_t end)
{
    Spans spans;
    spans.first.resize(end - begin);
    spans.last.resize(end - begin);
    for (uint32_t d = begin; d < end; ++d) {
        const uint32_t first = uint32_t(uint64_t(d) * sourceSize / deviceSize);
        const uint32_t next = uint32_t(uint64_t(d + 1) * sourceSize / deviceSize);
        spans.first[d - begin] = first;
        spans.last[d - begin] = std::max(first + 1, next);
    }
    return spans;
}

// Truncates, but keeps the result between 1 and 2^30, which also fits the int of a QRect. The
// negated test sends NaN to 1 as well.
uint32_t ScaledSize(uint32_t size, float scale)
{
    const double scaled = double(size) * double(scale);
    if (!(scaled >= 1.0))
        return 1;
    return scaled > double(1u << 30) ? (1u << 30) : uint32_t(scaled);
}

// One-bit pages: a device pixel is ink when any source pixel it covers is ink. The covered
// rows are merged a byte at a time (OR of ink bits), then each column span is tested.
void RenderBilevel(const Raster& raster, const Spans& columns, const Spans& rows, QImage& out)
{
    const uint32_t ink = DarkerIndex(raster.palette);
    const QRgb colors[2] = {raster.palette[1 - ink] | 0xFF000000u, raster.palette[ink] | 0xFF000000u};
    const uint32_t firstColumn = columns.first.front();
    const uint32_t lastColumn = columns.last.back();
    // Only the bytes under the requested columns are merged: columns 10 to 29 need bytes 1 to 3,
    // so firstByte is 1 and byteCount is (30 + 7) / 8 - 1 = 3.
    const size_t firstByte = firstColumn / 8;
    const size_t byteCount = (lastColumn + 7) / 8 - firstByte;
    std::vector<uint8_t> merged(byteCount);
    // After the XOR a set bit means ink whichever palette entry is darker. Padding bits get
    // flipped too, but no span reaches beyond the raster's width.
    const uint8_t flip = ink == 1 ? 0x00 : 0xFF;

    for (size_t r = 0; r < rows.first.size(); ++r) {
        std::memset(merged.data(), 0, byteCount);
        for (uint32_t y = rows.first[r]; y < rows.last[r]; ++y) {
            const uint8_t* source = raster.Row(y) + firstByte;
            for (size_t i = 0; i < byteCount; ++i)
                merged[i] |= uint8_t(source[i] ^ flip);
        }
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(int(r)));
        for (size_t c = 0; c < columns.first.size(); ++c) {
            uint32_t any = 0;
            for (uint32_t x = columns.first[c]; x < columns.last[c] && !any; ++x) {
                const uint32_t local = x - uint32_t(firstByte * 8);
                any = (merged[local >> 3] >> (7 - (local & 7))) & 1u;
            }
            line[c] = colors[any];
        }
    }
}

// Per-channel minimum over the covered pixels. True colour rows are merged as they lie in
// memory (a byte-wise minimum the compiler vectorises); palette rows are expanded to 32 bits first.
void RenderColor(const Raster& raster, const Spans& columns, const Spans& rows, QImage& out)
{
    const uint32_t firstColumn = columns.first.front();
    const uint32_t lastColumn = columns.last.back();
    const bool trueColor = raster.bpp >= 24;
    const size_t step = trueColor ? raster.bpp / 8 : 4;
    // For 32-bit rasters the fourth byte is merged along with the others and then ignored.
    const size_t spanBytes = size_t(lastColumn - firstColumn) * step;
    const RowExpander expander(raster);
    std::vector<uint32_t> expanded(trueColor ? 0 : lastColumn - firstColumn);
    std::vector<uint8_t> merged(spanBytes);

    for (size_t r = 0; r < rows.first.size(); ++r) {
        // 0xFF is the neutral start for a minimum.
        std::fill(merged.begin(), merged.end(), uint8_t(0xFF));
        for (uint32_t y = rows.first[r]; y < rows.last[r]; ++y) {
            const uint8_t* bytes = nullptr;
            if (trueColor) {
                bytes = raster.Row(y) + size_t(firstColumn) * step;
            } else {
                expander.Expand(y, firstColumn, lastColumn, expanded.data());
                bytes = reinterpret_cast<const uint8_t*>(expanded.data());
            }
            uint8_t* __restrict least = merged.data();
            for (size_t i = 0; i < spanBytes; ++i)
                least[i] = std::min(least[i], bytes[i]);
        }
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(int(r)));
        for (size_t c = 0; c < columns.first.size(); ++c) {
            // Blue comes first in memory, both in the raster's rows and in the expanded palette
            // pixels.
            uint8_t blue = 0xFF, green = 0xFF, red = 0xFF;
            const uint8_t* pixel = &merged[size_t(columns.first[c] - firstColumn) * step];
            for (uint32_t x = columns.first[c]; x < columns.last[c]; ++x, pixel += step) {
                blue = std::min(blue, pixel[0]);
                green = std::min(green, pixel[1]);
                red = std::min(red, pixel[2]);
            }
            line[c] = qRgb(red, green, blue);
        }
    }
}

}  // namespace

// The area is in scaled pixels, and an empty one asks for the whole page. The result is a null
// image for an empty raster, a scale that is zero, negative or NaN, or an area that misses the
// page.
QImage RenderScaled(const Raster& raster, float scale, const QRect& deviceArea)
{
    if (raster.IsEmpty() || !(scale > 0))
        return {};
    const uint32_t deviceWidth = ScaledSize(raster.width, scale);
    const uint32_t deviceHeight = ScaledSize(raster.height, scale);
    QRect area(0, 0, int(deviceWidth), int(deviceHeight));
    if (!deviceArea.isEmpty())
        area = area.intersected(deviceArea);
    if (area.isEmpty())
        return {};

    QImage out(area.width(), area.height(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // QRect's right and bottom are the last pixel inside, hence the + 1 for an exclusive end.
    const Spans columns = MakeSpans(raster.width, deviceWidth, uint32_t(area.left()), uint32_t(area.right()) + 1);
    const Spans rows = MakeSpans(raster.height, deviceHeight, uint32_t(area.top()), uint32_t(area.bottom()) + 1);
    if (raster.bpp == 1)
        RenderBilevel(raster, columns, rows, out);
    else
        RenderColor(raster, columns, rows, out);
    return out;
}

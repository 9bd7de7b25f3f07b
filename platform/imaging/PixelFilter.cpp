#include "PixelFilter.h"

#include "PixelConvert.h"
#include "RowBands.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

// Showing a page smoothed runs this over some 26 MB; the inner loop is written for the
// compiler's vectoriser (16-bit lanes, no calls, no aliasing).

namespace {

struct Kernel {
    int32_t weights[9];
    int64_t total;
    int64_t divisor;
    int32_t offset;
};

Kernel MakeKernel(const int32_t weights[9], int32_t divisor, int32_t offset)
{
    Kernel kernel{};
    std::copy(weights, weights + 9, kernel.weights);
    for (int32_t k : kernel.weights)
        kernel.total += k;
    kernel.divisor = divisor == 0 ? 1 : divisor;
    kernel.offset = offset;
    return kernel;
}

// round(numerator / denominator) with halves up; denominator > 0.
int64_t DivideRounding(int64_t numerator, int64_t denominator)
{
    const int64_t n = 2 * numerator + denominator;
    const int64_t d = 2 * denominator;
    int64_t quotient = n / d;
    if (n % d != 0 && n < 0)
        --quotient;
    return quotient;
}

uint8_t ClampByte(int64_t value)
{
    return uint8_t(std::clamp<int64_t>(value, 0, 255));
}

// One output byte by the full rule; rows[1] is the byte's row, rows[0] and rows[2] the rows
// above and below or null outside the image; step is the distance to the next pixel's byte.
uint8_t FilterByte(const uint8_t* const rows[3], size_t i, size_t rowBytes, size_t step, const Kernel& kernel)
{
    int64_t sum = 0;
    int64_t weight = 0;
    for (int dy = 0; dy < 3; ++dy) {
        if (!rows[dy])
            continue;
        for (int dx = -1; dx <= 1; ++dx) {
            if ((dx < 0 && i < step) || (dx > 0 && i + step >= rowBytes))
                continue;
            const int32_t k = kernel.weights[dy * 3 + dx + 1];
            sum += int64_t(k) * rows[dy][i + size_t(dx) * step];
            weight += k;
        }
    }
    int64_t numerator = sum;
    int64_t denominator = kernel.divisor;
    if (weight != kernel.total && weight != 0 && kernel.total != 0) {
        numerator = sum * kernel.total;
        denominator = weight * kernel.divisor;
    }
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    return ClampByte(DivideRounding(numerator, denominator) + kernel.offset);
}

// Kernels with non-negative weights, a power-of-two divisor and no offset (the smoothing
// kernel among them) whose largest sum fits 16 bits take the fast inner loop.
struct FastKernel {
    bool usable = false;
    uint16_t weights[9] = {};
    uint16_t half = 0;
    unsigned shift = 0;
    // All eight neighbours weigh the same (the smoothing kernel does): the sum is then
    // ring x (3x3 box sum) + centreExtra x centre, and the box sum is separable.
    bool ring = false;
    uint16_t ringWeight = 0;
    uint16_t centreExtra = 0;  // centre weight - ring weight, modulo 2^16
};

FastKernel MakeFastKernel(const Kernel& kernel)
{
    FastKernel fast;
    if (kernel.offset != 0 || kernel.divisor <= 0 || (kernel.divisor & (kernel.divisor - 1)) != 0)
        return fast;
    for (int32_t k : kernel.weights) {
        if (k < 0)
            return fast;
    }
    if (kernel.total * 255 + kernel.divisor / 2 > 0xFFFF)
        return fast;
    for (int i = 0; i < 9; ++i)
        fast.weights[i] = uint16_t(kernel.weights[i]);
    while ((int64_t(1) << fast.shift) < kernel.divisor)
        ++fast.shift;
    fast.half = uint16_t(kernel.divisor / 2);
    fast.usable = true;
    const int32_t* k = kernel.weights;
    fast.ring = k[0] == k[1] && k[0] == k[2] && k[0] == k[3] && k[0] == k[5] && k[0] == k[6] && k[0] == k[7]
                && k[0] == k[8];
    fast.ringWeight = uint16_t(k[0]);
    fast.centreExtra = uint16_t(k[4] - k[0]);
    return fast;
}

template <size_t Step>
void FilterInner(const uint8_t* __restrict above, const uint8_t* __restrict middle, const uint8_t* __restrict below,
                 uint8_t* __restrict out, size_t begin, size_t end, const FastKernel& fast)
{
    const uint16_t k0 = fast.weights[0], k1 = fast.weights[1], k2 = fast.weights[2];
    const uint16_t k3 = fast.weights[3], k4 = fast.weights[4], k5 = fast.weights[5];
    const uint16_t k6 = fast.weights[6], k7 = fast.weights[7], k8 = fast.weights[8];
    const uint16_t half = fast.half;
    const unsigned shift = fast.shift;
    for (size_t i = begin; i < end; ++i) {
        const uint16_t sum = uint16_t(k0 * above[i - Step] + k1 * above[i] + k2 * above[i + Step]
                                      + k3 * middle[i - Step] + k4 * middle[i] + k5 * middle[i + Step]
                                      + k6 * below[i - Step] + k7 * below[i] + k8 * below[i + Step] + half);
        const uint16_t value = uint16_t(sum >> shift);
        out[i] = uint8_t(value < 255 ? value : 255);
    }
}

// The sums wrap modulo 2^16 on the way but end exact, since the true sum fits 16 bits.
template <size_t Step>
void FilterRing(const uint8_t* __restrict above, const uint8_t* __restrict middle, const uint8_t* __restrict below,
                uint8_t* __restrict out, uint16_t* __restrict columns, size_t begin, size_t end,
                const FastKernel& fast)
{
    for (size_t i = begin - Step; i < end + Step; ++i)
        columns[i] = uint16_t(above[i] + middle[i] + below[i]);
    const uint16_t ring = fast.ringWeight;
    const uint16_t extra = fast.centreExtra;
    const uint16_t half = fast.half;
    const unsigned shift = fast.shift;
    for (size_t i = begin; i < end; ++i) {
        const uint16_t box = uint16_t(columns[i - Step] + columns[i] + columns[i + Step]);
        const uint16_t sum = uint16_t(ring * box + extra * middle[i] + half);
        const uint16_t value = uint16_t(sum >> shift);
        out[i] = uint8_t(value < 255 ? value : 255);
    }
}

template <size_t Step>
void FilterInnerStep(const uint8_t* above, const uint8_t* middle, const uint8_t* below, uint8_t* out,
                     uint16_t* columns, size_t begin, size_t end, const FastKernel& fast)
{
    if (fast.ring)
        FilterRing<Step>(above, middle, below, out, columns, begin, end, fast);
    else
        FilterInner<Step>(above, middle, below, out, begin, end, fast);
}

void FilterInnerBytes(size_t step, const uint8_t* above, const uint8_t* middle, const uint8_t* below, uint8_t* out,
                      uint16_t* columns, size_t begin, size_t end, const FastKernel& fast)
{
    switch (step) {
    case 1:
        FilterInnerStep<1>(above, middle, below, out, columns, begin, end, fast);
        break;
    case 3:
        FilterInnerStep<3>(above, middle, below, out, columns, begin, end, fast);
        break;
    default:
        FilterInnerStep<4>(above, middle, below, out, columns, begin, end, fast);
        break;
    }
}

}  // namespace

bool Filter3x3(Raster& raster, const int32_t weights[9], int32_t divisor, int32_t offset)
{
    if (raster.IsEmpty() || (raster.bpp != 8 && raster.bpp != 24 && raster.bpp != 32))
        return false;
    const Kernel kernel = MakeKernel(weights, divisor, offset);
    const FastKernel fast = MakeFastKernel(kernel);

    const size_t step = raster.bpp / 8;
    const size_t rowBytes = size_t(raster.width) * step;
    // The rows above and at the output row, as they were before filtering overwrote them.
    std::vector<uint8_t> previous(rowBytes);
    std::vector<uint8_t> current(rowBytes);
    std::vector<uint16_t> columns(rowBytes);  // vertical sums for ring kernels
    // The fast loop reads one pixel either side: only pages at least three pixels wide have an inside.
    const bool hasInside = raster.width >= 3;
    const size_t innerBegin = step;
    const size_t innerEnd = hasInside ? rowBytes - step : step;
    for (uint32_t y = 0; y < raster.height; ++y) {
        std::memcpy(current.data(), raster.Row(y), rowBytes);
        const uint8_t* rows[3] = {y > 0 ? previous.data() : nullptr, current.data(),
                                  y + 1 < raster.height ? raster.Row(y + 1) : nullptr};
        uint8_t* out = raster.Row(y);
        const bool inner = rows[0] && rows[2] && fast.usable && hasInside;
        if (inner)
            FilterInnerBytes(step, rows[0], rows[1], rows[2], out, columns.data(), innerBegin, innerEnd, fast);
        for (size_t i = 0; i < rowBytes; ++i) {
            if (inner && i >= innerBegin && i < innerEnd) {
                i = innerEnd - 1;
                continue;
            }
            out[i] = FilterByte(rows, i, rowBytes, step, kernel);
        }
        previous.swap(current);
    }
    return true;
}

// --- one-bit pages raised to true colour and filtered in the same pass ---

namespace {

// Where a pixel's neighbourhood is cut off by the edges of the page.
struct Sides {
    bool above;
    bool below;
    bool left;
    bool right;
};

// A pixel's neighbourhood on a one-bit page as three column codes (left, centre, right), each
// the row above in bit 2, the pixel's row in bit 1 and the row below in bit 0: 9 bits in all.
constexpr uint32_t kPatterns = 512;

uint32_t PatternBit(uint32_t pattern, int column, int row)
{
    return (pattern >> ((2 - column) * 3 + (2 - row))) & 1u;
}

// Every neighbourhood's filtered pixel, worked out by the rule itself on its true-colour pixels,
// so the table gives exactly what raising the depth and then filtering would.
std::vector<uint8_t> PatternTable(const Kernel& kernel, const std::vector<uint8_t>& colors, size_t step,
                                  const Sides& sides)
{
    std::vector<uint8_t> table(kPatterns * step);
    const int firstColumn = sides.left ? 0 : 1;
    const int lastColumn = sides.right ? 2 : 1;
    const size_t rowBytes = size_t(lastColumn - firstColumn + 1) * step;
    const size_t centre = size_t(1 - firstColumn) * step;
    for (uint32_t pattern = 0; pattern < kPatterns; ++pattern) {
        uint8_t patch[3][3 * 4] = {};
        for (int row = 0; row < 3; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                std::memcpy(&patch[row][size_t(column - firstColumn) * step],
                            &colors[PatternBit(pattern, column, row) * step], step);
        const uint8_t* rows[3] = {sides.above ? patch[0] : nullptr, patch[1], sides.below ? patch[2] : nullptr};
        for (size_t channel = 0; channel < step; ++channel)
            table[pattern * step + channel] = FilterByte(rows, centre + channel, rowBytes, step, kernel);
    }
    return table;
}

// The tables for the rows of one kind (the first, inner ones, the last, or a page's only row).
struct RowTables {
    std::vector<uint8_t> first;   // the first column's pixels
    std::vector<uint8_t> inner;   // pixels with neighbours left and right
    std::vector<uint8_t> last;    // the last column's pixels
    std::vector<uint8_t> alone;   // a page one pixel wide
    // Two inner pixels side by side from four column codes (12 bits).
    std::vector<uint8_t> pairs;
    // Eight inner pixels over ten equal column codes, the run of white (or black) of a page.
    std::vector<uint8_t> runs;
};

RowTables MakeRowTables(const Kernel& kernel, const std::vector<uint8_t>& colors, size_t step, uint32_t width,
                        bool above, bool below)
{
    RowTables tables;
    if (width == 1) {
        tables.alone = PatternTable(kernel, colors, step, {above, below, false, false});
        return tables;
    }
    tables.first = PatternTable(kernel, colors, step, {above, below, false, true});
    tables.last = PatternTable(kernel, colors, step, {above, below, true, false});
    if (width < 3)
        return tables;
    tables.inner = PatternTable(kernel, colors, step, {above, below, true, true});
    tables.pairs.resize(size_t(8) * kPatterns * 2 * step);
    for (uint32_t codes = 0; codes < 8 * kPatterns; ++codes) {
        std::memcpy(&tables.pairs[codes * 2 * step], &tables.inner[(codes >> 3) * step], step);
        std::memcpy(&tables.pairs[codes * 2 * step + step], &tables.inner[(codes & 0777u) * step], step);
    }
    tables.runs.resize(8 * 8 * step);
    for (uint32_t code = 0; code < 8; ++code)
        for (uint32_t pixel = 0; pixel < 8; ++pixel)
            std::memcpy(&tables.runs[(code * 8 + pixel) * step], &tables.inner[(code * 0111u) * step], step);
    return tables;
}

// Byte j of an entry holds bit 7 - j of its index: a byte of pixels spread one pixel a byte.
const std::array<uint64_t, 256>& SpreadBits()
{
    static const std::array<uint64_t, 256> spread = [] {
        std::array<uint64_t, 256> table{};
        for (uint32_t value = 0; value < 256; ++value)
            for (uint32_t bit = 0; bit < 8; ++bit)
                table[value] |= uint64_t((value >> (7 - bit)) & 1u) << (8 * bit);
        return table;
    }();
    return spread;
}

uint64_t Load64(const uint8_t* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, 8);
    return value;
}

// The column codes of one row, a byte per pixel; rows outside the page count as zero bits.
void ColumnCodes(const uint8_t* above, const uint8_t* middle, const uint8_t* below, size_t rowBytes, uint8_t* codes)
{
    static_assert(std::endian::native == std::endian::little, "column codes are stored little-endian");
    const std::array<uint64_t, 256>& spread = SpreadBits();
    for (size_t i = 0; i < rowBytes; ++i) {
        const uint64_t code = (spread[above ? above[i] : 0] << 2) | (spread[middle[i]] << 1)
                              | spread[below ? below[i] : 0];
        std::memcpy(codes + 8 * i, &code, 8);
    }
}

void PutPixel(const std::vector<uint8_t>& table, uint32_t pattern, size_t step, uint8_t* out)
{
    std::memcpy(out, &table[pattern * step], step);
}

// The inner pixels of a row from its column codes: runs of one code in eights, the rest in pairs.
template <size_t Step>
void FilterInnerPixels(const uint8_t* codes, uint32_t width, const RowTables& tables, uint8_t* out)
{
    uint32_t x = 1;
    for (; x + 9 <= width; x += 8) {
        const uint64_t same = uint64_t(codes[x]) * 0x0101010101010101ull;
        if (Load64(codes + x - 1) == same && Load64(codes + x + 1) == same) {
            std::memcpy(out + x * Step, &tables.runs[codes[x] * 8 * Step], 8 * Step);
            continue;
        }
        for (uint32_t pixel = x; pixel < x + 8; pixel += 2) {
            const uint32_t index = (uint32_t(codes[pixel - 1]) << 9) | (uint32_t(codes[pixel]) << 6)
                                   | (uint32_t(codes[pixel + 1]) << 3) | codes[pixel + 2];
            std::memcpy(out + pixel * Step, &tables.pairs[index * 2 * Step], 2 * Step);
        }
    }
    for (; x + 1 < width; ++x) {
        const uint32_t pattern = (uint32_t(codes[x - 1]) << 6) | (uint32_t(codes[x]) << 3) | codes[x + 1];
        std::memcpy(out + x * Step, &tables.inner[pattern * Step], Step);
    }
}

void FilterBilevelRow(const uint8_t* codes, uint32_t width, size_t step, const RowTables& tables, uint8_t* out)
{
    if (width == 1) {
        PutPixel(tables.alone, uint32_t(codes[0]) << 3, step, out);
        return;
    }
    PutPixel(tables.first, (uint32_t(codes[0]) << 3) | codes[1], step, out);
    PutPixel(tables.last, (uint32_t(codes[width - 2]) << 6) | (uint32_t(codes[width - 1]) << 3), step,
             out + size_t(width - 1) * step);
    if (step == 3)
        FilterInnerPixels<3>(codes, width, tables, out);
    else
        FilterInnerPixels<4>(codes, width, tables, out);
}

struct BilevelTables {
    RowTables top;     // the first row of a page at least two rows high
    RowTables middle;  // rows with neighbours above and below
    RowTables bottom;  // the last row of a page at least two rows high
    RowTables only;    // a page one row high

    const RowTables& ForRow(uint32_t y, uint32_t height) const
    {
        if (height == 1)
            return only;
        return y == 0 ? top : y + 1 == height ? bottom : middle;
    }
};

BilevelTables MakeBilevelTables(const Kernel& kernel, const std::vector<uint8_t>& colors, size_t step, uint32_t width,
                                uint32_t height)
{
    BilevelTables tables;
    if (height == 1) {
        tables.only = MakeRowTables(kernel, colors, step, width, false, false);
        return tables;
    }
    tables.top = MakeRowTables(kernel, colors, step, width, false, true);
    tables.bottom = MakeRowTables(kernel, colors, step, width, true, false);
    if (height > 2)
        tables.middle = MakeRowTables(kernel, colors, step, width, true, true);
    return tables;
}

void FilterBilevelBand(const Raster& source, Raster& target, const BilevelTables& tables, uint32_t first,
                       uint32_t end)
{
    const size_t step = target.bpp / 8;
    const size_t sourceBytes = (size_t(source.width) + 7) / 8;
    const size_t pixelBytes = size_t(source.width) * step;
    // Eight bytes of slack: the run test reads a whole word from any pixel.
    std::vector<uint8_t> codes(8 * sourceBytes + 8);
    for (uint32_t y = first; y < end; ++y) {
        ColumnCodes(y > 0 ? source.Row(y - 1) : nullptr, source.Row(y),
                    y + 1 < source.height ? source.Row(y + 1) : nullptr, sourceBytes, codes.data());
        uint8_t* out = target.Row(y);
        FilterBilevelRow(codes.data(), source.width, step, tables.ForRow(y, source.height), out);
        std::memset(out + pixelBytes, 0, target.stride - pixelBytes);
    }
}

}  // namespace

bool IncreaseDepthFiltered3x3(Raster& raster, uint32_t bpp, const int32_t weights[9], int32_t divisor,
                              int32_t offset)
{
    if (raster.bpp != 1 || (bpp != 24 && bpp != 32))
        return IncreaseDepth(raster, bpp) && Filter3x3(raster, weights, divisor, offset);
    Raster target;
    if (!target.Allocate(raster.width, raster.height, bpp, false))
        return false;
    const Kernel kernel = MakeKernel(weights, divisor, offset);
    const size_t step = bpp / 8;
    const BilevelTables tables =
        MakeBilevelTables(kernel, BilevelColorBytes(raster, bpp), step, raster.width, raster.height);
    const Raster& source = raster;
    ForEachRowBand(raster.height, target.stride, [&](uint32_t first, uint32_t end) {
        FilterBilevelBand(source, target, tables, first, end);
    });
    raster = std::move(target);
    return true;
}

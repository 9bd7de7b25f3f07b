#include "PixelFilter.h"

#include <algorithm>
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
    Kernel kernel{};
    std::copy(weights, weights + 9, kernel.weights);
    for (int32_t k : kernel.weights)
        kernel.total += k;
    kernel.divisor = divisor == 0 ? 1 : divisor;
    kernel.offset = offset;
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

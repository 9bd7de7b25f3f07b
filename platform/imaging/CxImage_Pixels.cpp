// The conversions, filter, turns, pixel writes and screen renderings of the page image.
#include "CxImage.h"

#include "CxImageData.h"
#include "PixelConvert.h"
#include "PixelFilter.h"
#include "Rotation.h"
#include "ScaledRender.h"
#include "StandardPalette.h"

#include <algorithm>
#include <cmath>

namespace {

// Positions along the major axis of a line, clipped to [0, limit), as a range of steps.
struct StepRange {
    int64_t first;
    int64_t last;  // inclusive; empty when last < first
};

StepRange StepsInside(int64_t start, int64_t direction, int64_t length, int64_t limit)
{
    if (direction > 0)
        return {std::max<int64_t>(0, -start), std::min(length, limit - 1 - start)};
    return {std::max<int64_t>(0, start - (limit - 1)), std::min(length, start)};
}

// The minor coordinate's offset at a step: the nearest whole position, halves away from the start.
int64_t MinorOffset(int64_t step, int64_t majorLength, int64_t minorLength)
{
    if (majorLength == 0)
        return 0;
    // Products of 33-bit lengths need more than 64 bits.
    return int64_t((__int128(2) * step * minorLength + majorLength) / (__int128(2) * majorLength));
}

// One coordinate of a line: where it starts, its direction and its length in steps.
struct Axis {
    int64_t start;
    int64_t direction;
    int64_t length;
};

// A line along a row or down a column (or a single point), filled as one run: the linker's frame.
void FillStraightLine(Raster& raster, Axis x, Axis y, uint32_t index, QRgb color)
{
    const bool across = y.length == 0;
    const Axis& fixed = across ? y : x;
    const Axis& moving = across ? x : y;
    if (fixed.start < 0 || fixed.start >= int64_t(across ? raster.height : raster.width))
        return;
    const StepRange steps = StepsInside(moving.start, moving.direction, moving.length,
                                        across ? raster.width : raster.height);
    if (steps.last < steps.first)
        return;
    const auto a = uint32_t(moving.start + moving.direction * steps.first);
    const auto b = uint32_t(moving.start + moving.direction * steps.last);
    const uint32_t low = std::min(a, b), high = std::max(a, b);
    // y counts from the bottom row.
    const uint32_t bottom = raster.height - 1;
    if (across)
        raster.FillRow(bottom - uint32_t(fixed.start), low, high, index, color);
    else
        raster.FillColumn(uint32_t(fixed.start), bottom - high, bottom - low, index, color);
}

}  // namespace

bool CxImage::IncreaseBpp(uint32_t bpp)
{
    return IncreaseDepth(m_data->raster, bpp);
}

bool CxImage::DecreaseBpp(uint32_t bpp)
{
    return DecreaseDepth(m_data->raster, bpp);
}

bool CxImage::ExpressInStandardPalette8()
{
    return ExpressInPalette8(m_data->raster, StandardPalette256());
}

bool CxImage::Filter(const int32_t* kernel, int32_t kernelSize, int32_t divisor, int32_t offset)
{
    Raster& raster = m_data->raster;
    if (!kernel || kernelSize != 3 || raster.IsEmpty())
        return false;
    if (raster.bpp >= 24 || (raster.bpp == 8 && IsGreyRamp(raster.palette)))
        return Filter3x3(raster, kernel, divisor, offset);
    // Other palette images are filtered in true colour and brought back to their own palette.
    Raster colour = raster.Clone();
    const uint32_t bpp = raster.bpp;
    if (colour.IsEmpty() || !IncreaseDepth(colour, 24) || !Filter3x3(colour, kernel, divisor, offset)
        || !QuantizeTo(colour, raster.palette, bpp))
        return false;
    raster = std::move(colour);
    return true;
}

bool CxImage::Rotate(float angle)
{
    if (!std::isfinite(angle) || std::fmod(angle, 90.0f) != 0.0f || !IsValid())
        return false;
    const int quarters = ((int(std::fmod(angle, 360.0f) / 90.0f) % 4) + 4) % 4;
    switch (quarters) {
    case 0:
        return true;
    case 2:
        return RotateHalf(m_data->raster);
    default:
        if (!RotateQuarter(m_data->raster, quarters == 1))
            return false;
        std::swap(m_data->resolution.x, m_data->resolution.y);
        return true;
    }
}

bool CxImage::RotateLeft()
{
    return Rotate(-90.0f);
}

void CxImage::DrawLine(int32_t startX, int32_t startY, int32_t endX, int32_t endY, QRgb color)
{
    Raster& raster = m_data->raster;
    if (raster.IsEmpty())
        return;
    const uint32_t index = raster.bpp <= 8 ? NearestIndex(raster.palette, color) : 0;
    auto plot = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= int64_t(raster.width) || y >= int64_t(raster.height))
            return;
        const uint32_t row = raster.height - 1 - uint32_t(y);
        if (raster.bpp <= 8)
            raster.SetIndexAt(uint32_t(x), row, index);
        else
            raster.SetColorAt(uint32_t(x), row, color);
    };
    const int64_t dx = int64_t(endX) - startX;
    const int64_t dy = int64_t(endY) - startY;
    const int64_t sx = dx < 0 ? -1 : 1;
    const int64_t sy = dy < 0 ? -1 : 1;
    const int64_t adx = std::abs(dx);
    const int64_t ady = std::abs(dy);
    // Only the steps whose major coordinate lies inside the image are walked.
    if (adx == 0 || ady == 0) {
        FillStraightLine(raster, {startX, sx, adx}, {startY, sy, ady}, index, color);
    } else if (adx >= ady) {
        const StepRange steps = StepsInside(startX, sx, adx, raster.width);
        for (int64_t i = steps.first; i <= steps.last; ++i)
            plot(startX + sx * i, startY + sy * MinorOffset(i, adx, ady));
    } else {
        const StepRange steps = StepsInside(startY, sy, ady, raster.height);
        for (int64_t i = steps.first; i <= steps.last; ++i)
            plot(startX + sx * MinorOffset(i, ady, adx), startY + sy * i);
    }
}

QImage CxImage::RenderScaled(float scale, const QRect& deviceArea) const
{
    return ::RenderScaled(m_data->raster, scale, deviceArea);
}

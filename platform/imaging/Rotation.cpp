/*
 * Turns a raster by a quarter or half turn, building a second raster and moving it over the first.
 * The public functions supply a lambda that maps each target pixel back to its source pixel, and
 * Turn allocates the target and picks a copy loop by depth. The caller's raster is replaced only
 * after the copy is complete, so a failed allocation leaves it as it was.
 */
#include "Rotation.h"

#include <cstring>

namespace {

// Builds the turned raster row by row; source(x, y) names the source pixel of target (x, y).
template <typename Source>
void CopyBits(const Raster& from, Raster& to, Source source)
{
    for (uint32_t y = 0; y < to.height; ++y) {
        uint8_t* out = to.Row(y);
        // The loop only ORs ink bits in, so the row must start at zero. Bit 7 is the leftmost
        // pixel: x = 10 lies in byte 1 under mask 0x20.
        std::memset(out, 0, to.stride);
        for (uint32_t x = 0; x < to.width; ++x) {
            const auto [sx, sy] = source(x, y);
            if ((from.Row(sy)[sx >> 3] >> (7 - (sx & 7))) & 1u)
                out[x >> 3] |= uint8_t(0x80u >> (x & 7));
        }
    }
}

template <typename Source>
void CopyNibbles(const Raster& from, Raster& to, Source source)
{
    for (uint32_t y = 0; y < to.height; ++y) {
        for (uint32_t x = 0; x < to.width; ++x) {
            const auto [sx, sy] = source(x, y);
            to.SetIndexAt(x, y, from.IndexAt(sx, sy));
        }
    }
}

template <size_t Bytes, typename Source>
void CopyWholeBytes(const Raster& from, Raster& to, Source source)
{
    for (uint32_t y = 0; y < to.height; ++y) {
        uint8_t* out = to.Row(y);
        for (uint32_t x = 0; x < to.width; ++x, out += Bytes) {
            const auto [sx, sy] = source(x, y);
            std::memcpy(out, from.Row(sy) + size_t(sx) * Bytes, Bytes);
        }
    }
}

template <typename Source>
bool Turn(Raster& raster, uint32_t width, uint32_t height, Source source)
{
    Raster turned;
    if (!turned.Allocate(width, height, raster.bpp, false))
        return false;
    turned.palette = raster.palette;
    switch (raster.bpp) {
    case 1:
        CopyBits(raster, turned, source);
        break;
    case 4:
        CopyNibbles(raster, turned, source);
        break;
    case 8:
        CopyWholeBytes<1>(raster, turned, source);
        break;
    case 24:
        CopyWholeBytes<3>(raster, turned, source);
        break;
    default:
        CopyWholeBytes<4>(raster, turned, source);
        break;
    }
    // Must follow the copy, which still reads the old pixels.
    raster = std::move(turned);
    return true;
}

struct Point {
    uint32_t x;
    uint32_t y;
};

}  // namespace

bool RotateQuarter(Raster& raster, bool clockwise)
{
    if (raster.IsEmpty())
        return false;
    const uint32_t width = raster.width;
    const uint32_t height = raster.height;
    // In a raster 3 wide and 2 high, target (0, 0) reads source (0, 1), the bottom left corner;
    // counterclockwise it reads (2, 0), the top right.
    if (clockwise)
        return Turn(raster, height, width, [height](uint32_t x, uint32_t y) { return Point{y, height - 1 - x}; });
    return Turn(raster, height, width, [width](uint32_t x, uint32_t y) { return Point{width - 1 - y, x}; });
}

bool RotateHalf(Raster& raster)
{
    if (raster.IsEmpty())
        return false;
    const uint32_t width = raster.width;
    const uint32_t height = raster.height;
    return Turn(raster, width, height,
                [width, height](uint32_t x, uint32_t y) { return Point{width - 1 - x, height - 1 - y}; });
}

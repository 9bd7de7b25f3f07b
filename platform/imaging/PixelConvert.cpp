/*
 * Changes a raster's depth by building a second raster and moving it over the first as the last
 * step, so a failure leaves the caller's raster as it was. Raising the depth either copies palette
 * indices or writes out their colours; lowering it picks a palette and maps each pixel to the
 * nearest entry. A third route accepts exact colour matches only. Palettes are first brought to
 * the full length of their depth, so any index a pixel can hold has an entry.
 */
#include "PixelConvert.h"

#include "StandardPalette.h"

#include <algorithm>
#include <cstring>

namespace {

// Returns exactly 1 << bpp opaque entries: missing ones are black and surplus ones are dropped.
// The forced alpha lets later comparisons of whole QRgb values depend on colour alone.
std::vector<QRgb> PaddedPalette(const std::vector<QRgb>& palette, uint32_t bpp)
{
    std::vector<QRgb> padded(size_t(1) << bpp, qRgb(0, 0, 0));
    for (size_t i = 0; i < palette.size() && i < padded.size(); ++i)
        padded[i] = palette[i] | 0xFF000000u;
    return padded;
}

// Bytes go in blue, green, red order. With a step of 3 there is no fourth byte to write: it would
// belong to the next pixel.
void PutColor(uint8_t* pixel, QRgb color, uint32_t step)
{
    pixel[0] = uint8_t(qBlue(color));
    pixel[1] = uint8_t(qGreen(color));
    pixel[2] = uint8_t(qRed(color));
    if (step == 4)
        pixel[3] = 0xFF;
}

// One-bit rows expand a byte (eight pixels) at a time from a table.
void ExpandBilevel(const Raster& source, Raster& target)
{
    const uint32_t step = target.bpp / 8;
    const std::vector<QRgb> colors = PaddedPalette(source.palette, 1);
    std::vector<uint8_t> table(256 * 8 * step);
    // The leftmost pixel is the top bit, hence 7 - bit. For the byte 0xA0, pixels 0 and 2 take
    // colour 1 and the other six take colour 0.
    for (uint32_t value = 0; value < 256; ++value)
        for (uint32_t bit = 0; bit < 8; ++bit)
            PutColor(&table[(value * 8 + bit) * step], colors[(value >> (7 - bit)) & 1u], step);

    const uint32_t fullBytes = source.width / 8;
    const uint32_t rest = source.width % 8;
    for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* in = source.Row(y);
        uint8_t* out = target.Row(y);
        for (uint32_t i = 0; i < fullBytes; ++i, out += 8 * step)
            std::memcpy(out, &table[size_t(in[i]) * 8 * step], 8 * step);
        // A width of 10 gives one full byte and a rest of 2: only two pixels of the second byte's
        // entry are copied, as the whole entry would run past the row's pixels.
        if (rest)
            std::memcpy(out, &table[size_t(in[fullBytes]) * 8 * step], rest * step);
    }
}

void ExpandToTrueColor(const Raster& source, Raster& target)
{
    if (source.bpp == 1) {
        ExpandBilevel(source, target);
        return;
    }
    const uint32_t step = target.bpp / 8;
    const std::vector<QRgb> colors = source.bpp <= 8 ? PaddedPalette(source.palette, source.bpp) : std::vector<QRgb>();
    for (uint32_t y = 0; y < source.height; ++y) {
        uint8_t* out = target.Row(y);
        if (source.bpp <= 8) {
            for (uint32_t x = 0; x < source.width; ++x, out += step)
                PutColor(out, colors[source.IndexAt(x, y)], step);
            continue;
        }
        const uint8_t* in = source.Row(y);
        // Source and target steps differ when 24 bits become 32: the input advances by 3 bytes and
        // the output by 4.
        const uint32_t inStep = source.bpp / 8;
        for (uint32_t x = 0; x < source.width; ++x, in += inStep, out += step)
            PutColor(out, qRgb(in[2], in[1], in[0]), step);
    }
}

// Pixel values stay the same and only the palette grows: from 1 to 4 bits, entries 2 to 15 are
// added as black and no pixel uses them.
void CopyIndices(const Raster& source, Raster& target)
{
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            target.SetIndexAt(x, y, source.IndexAt(x, y));
    target.palette = PaddedPalette(source.palette, target.bpp);
}

// Nearest entries, remembered for the last colour: pages are long runs of one colour.
class NearestColor {
public:
    // The palette is compared with the standard one once here, so that each lookup can choose its
    // search by a flag. Only a reference is kept, so the palette must outlive this object.
    explicit NearestColor(const std::vector<QRgb>& palette)
        : m_palette(palette), m_standard(palette == StandardPalette256())
    {
    }
    uint32_t operator()(QRgb color)
    {
        // Made opaque so that the cache compares colour alone, and so that the first call cannot
        // match the initial value.
        color |= 0xFF000000u;
        if (color != m_lastColor) {
            m_lastColor = color;
            m_lastIndex = m_standard ? NearestStandard256(color) : NearestIndex(m_palette, color);
        }
        return m_lastIndex;
    }

private:
    const std::vector<QRgb>& m_palette;
    bool m_standard;
    QRgb m_lastColor = 0;  // alpha 0: never a looked-up colour
    uint32_t m_lastIndex = 0;
};

}  // namespace

bool IncreaseDepth(Raster& raster, uint32_t bpp)
{
    if (raster.IsEmpty() || !IsSupportedBpp(bpp) || bpp < raster.bpp)
        return false;
    if (bpp == raster.bpp)
        return true;
    Raster target;
    if (!target.Allocate(raster.width, raster.height, bpp, bpp <= 8))
        return false;
    if (bpp <= 8)
        CopyIndices(raster, target);
    else
        ExpandToTrueColor(raster, target);
    raster = std::move(target);
    return true;
}

// Indices come from searching the palette as given, not the padded copy, so black padding is never
// chosen; the palette must hold no more than 1 << bpp entries for the indices to fit.
bool QuantizeTo(Raster& raster, const std::vector<QRgb>& palette, uint32_t bpp)
{
    if (raster.IsEmpty() || bpp > 8 || !IsSupportedBpp(bpp) || palette.empty())
        return false;
    Raster target;
    // Bytes per pixel fill every byte themselves; packed pixels are set bit by bit.
    if (!target.Allocate(raster.width, raster.height, bpp, bpp != 8))
        return false;
    target.palette = PaddedPalette(palette, bpp);
    NearestColor nearest(palette);
    if (raster.bpp <= 8) {
        // Each source entry is looked up once.
        const std::vector<QRgb> colors = PaddedPalette(raster.palette, raster.bpp);
        std::vector<uint32_t> map(colors.size());
        for (size_t i = 0; i < colors.size(); ++i)
            map[i] = NearestIndex(palette, colors[i]);
        for (uint32_t y = 0; y < raster.height; ++y)
            for (uint32_t x = 0; x < raster.width; ++x)
                target.SetIndexAt(x, y, map[raster.IndexAt(x, y)]);
    } else if (bpp == 8) {
        // A byte per pixel: written straight into the row.
        const uint32_t step = raster.bpp / 8;
        for (uint32_t y = 0; y < raster.height; ++y) {
            const uint8_t* in = raster.Row(y);
            uint8_t* out = target.Row(y);
            for (uint32_t x = 0; x < raster.width; ++x, in += step)
                out[x] = uint8_t(nearest(qRgb(in[2], in[1], in[0])));
            // The pixel loop stops at the width, so the padding after it is cleared separately.
            std::memset(out + raster.width, 0, target.stride - raster.width);
        }
    } else {
        const uint32_t step = raster.bpp / 8;
        for (uint32_t y = 0; y < raster.height; ++y) {
            const uint8_t* in = raster.Row(y);
            for (uint32_t x = 0; x < raster.width; ++x, in += step)
                target.SetIndexAt(x, y, nearest(qRgb(in[2], in[1], in[0])));
        }
    }
    raster = std::move(target);
    return true;
}

// Every entry of the raster's padded palette must be found, even one that no pixel uses. A
// one-entry palette at 1 bit therefore also needs black in the target.
bool ExpressInPalette8(Raster& raster, const std::vector<QRgb>& palette)
{
    if (raster.IsEmpty() || raster.bpp > 8 || palette.size() != 256)
        return false;
    const std::vector<QRgb> target8 = PaddedPalette(palette, 8);
    const std::vector<QRgb> own = PaddedPalette(raster.palette, raster.bpp);
    std::vector<uint8_t> map(own.size());
    for (size_t i = 0; i < own.size(); ++i) {
        const auto found = std::find(target8.begin(), target8.end(), own[i]);
        if (found == target8.end())
            return false;
        // The first of several equal entries wins; the size check above keeps the position within
        // 0 to 255, so it fits a byte.
        map[i] = uint8_t(found - target8.begin());
    }
    Raster target;
    if (!target.Allocate(raster.width, raster.height, 8, false))
        return false;
    target.palette = target8;
    // Eight pixels of a one-bit row become eight bytes at once.
    std::vector<uint8_t> bytes(raster.bpp == 1 ? 256 * 8 : 0);
    // The table is empty at 4 and 8 bits, so this loop then does nothing.
    for (uint32_t value = 0; value < bytes.size() / 8; ++value)
        for (uint32_t bit = 0; bit < 8; ++bit)
            bytes[value * 8 + bit] = map[(value >> (7 - bit)) & 1u];
    for (uint32_t y = 0; y < raster.height; ++y) {
        uint8_t* out = target.Row(y);
        if (raster.bpp == 1) {
            const uint8_t* in = raster.Row(y);
            const uint32_t whole = raster.width / 8;
            for (uint32_t i = 0; i < whole; ++i)
                std::memcpy(out + size_t(i) * 8, &bytes[size_t(in[i]) * 8], 8);
            if (raster.width % 8)
                std::memcpy(out + size_t(whole) * 8, &bytes[size_t(in[whole]) * 8], raster.width % 8);
        } else {
            for (uint32_t x = 0; x < raster.width; ++x)
                out[x] = map[raster.IndexAt(x, y)];
        }
        std::memset(out + raster.width, 0, target.stride - raster.width);
    }
    raster = std::move(target);
    return true;
}

bool DecreaseDepth(Raster& raster, uint32_t bpp)
{
    if (raster.IsEmpty() || bpp > raster.bpp || (bpp != 1 && bpp != 4 && bpp != 8))
        return false;
    // A raster already at the requested depth keeps its own palette, even when that is not the
    // standard one.
    if (bpp == raster.bpp)
        return true;
    const std::vector<QRgb>& palette =
        bpp == 8 ? StandardPalette256() : bpp == 4 ? VgaPalette16() : BlackWhitePalette();
    return QuantizeTo(raster, palette, bpp);
}

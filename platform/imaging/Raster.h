#pragma once

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The pixels of one image: rows top-down, each padded to 4 bytes, which is the row layout of
// device-independent bitmaps and of QImage, so both copy and wrap without repacking.
// 1, 4 and 8 bits per pixel index the palette (most significant bits first); 24 bits are
// blue, green, red bytes; 32 bits are blue, green, red and 0xFF (opaque, as QImage wants it).
struct Raster {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    size_t stride = 0;
    std::unique_ptr<uint8_t[]> bits;
    std::vector<QRgb> palette;  // 2^bpp entries for 1, 4 and 8 bits; empty otherwise

    bool IsEmpty() const { return !bits; }
    uint8_t* Row(uint32_t y) { return bits.get() + y * stride; }
    const uint8_t* Row(uint32_t y) const { return bits.get() + y * stride; }
    size_t ByteSize() const { return stride * height; }

    // Leaves the raster empty and returns false when the size is unsupported or memory runs out.
    // The pixels are left uninitialised unless zeroed is set; the palette is the grey ramp.
    bool Allocate(uint32_t newWidth, uint32_t newHeight, uint32_t newBpp, bool zeroed);
    void Clear();
    Raster Clone() const;

    // Palette index of a pixel (1, 4 or 8 bits), or its colour (any depth); coordinates top-down.
    uint32_t IndexAt(uint32_t x, uint32_t y) const;
    void SetIndexAt(uint32_t x, uint32_t y, uint32_t index);
    QRgb ColorAt(uint32_t x, uint32_t y) const;
    // True colour written as is; palette images take the nearest palette colour.
    void SetColorAt(uint32_t x, uint32_t y, QRgb color);
    // Straight runs of one palette index (palette depths) or colour (true colour), ends included:
    // along row y from column x0 to x1, or down column x from row y0 to y1.
    void FillRow(uint32_t y, uint32_t x0, uint32_t x1, uint32_t index, QRgb color);
    void FillColumn(uint32_t x, uint32_t y0, uint32_t y1, uint32_t index, QRgb color);
};

// The largest raster a page file may decode into: 200 MiB, room for an A3 page at 600 dpi in
// 24 bits (7016 x 9921 pixels, either way up). A file that declares more is no scan, whatever
// its size on disk.
inline constexpr size_t kLargestScanBytes = size_t(200) << 20;
// Whether a page of that size and depth stays within kLargestScanBytes.
bool FitsLargestScan(uint32_t width, uint32_t height, uint32_t bpp);

bool IsSupportedBpp(uint32_t bpp);
size_t StrideFor(uint32_t width, uint32_t bpp);
// 2^bpp greys from black to white.
std::vector<QRgb> GreyRamp(uint32_t bpp);
bool IsGreyRamp(const std::vector<QRgb>& palette);
// The square of the Euclidean distance between two colours in RGB.
inline int ColorDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}
// The palette entry nearest to a colour (Euclidean distance in RGB; the first of equals).
uint32_t NearestIndex(const std::vector<QRgb>& palette, QRgb color);
// For one-bit images: the index of the darker entry, the "ink" of a page.
uint32_t DarkerIndex(const std::vector<QRgb>& palette);
int Luminance(QRgb color);
// out = ~in, byte for byte (the buffers may be the same).
void InvertBytes(const uint8_t* in, uint8_t* out, size_t count);

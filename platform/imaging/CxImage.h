#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <cstdio>
#include <string>

class QPainter;

// Image types the system names.
enum ImageType { CXIMAGE_FORMAT_UNKNOWN = 0, CXIMAGE_FORMAT_BMP = 1, CXIMAGE_FORMAT_TIF = 7 };

// A page image: 1, 4, 8, 24 or 32 bits per pixel, kept at its own depth (a scanned page stays
// 1 bit per pixel in memory). Rows are stored top-down; the pixel operations count y from the
// bottom row, as the imaging kit did. The image records the path it was loaded from or saved to.
class CxImage {
public:
    explicit CxImage(uint32_t imageType = CXIMAGE_FORMAT_UNKNOWN);
    CxImage(const CxImage& source);  // owns a copy of the pixels
    CxImage& operator=(const CxImage& source);
    CxImage(CxImage&&) noexcept;
    CxImage& operator=(CxImage&&) noexcept;
    ~CxImage();

    // A blank image (all bits zero; palette grey ramp for 1/4/8 bits: index 0 black).
    bool Create(uint32_t width, uint32_t height, uint32_t bpp, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // From a packed device-independent bitmap: 40-byte header, palette, rows padded to 4 bytes,
    // bottom-up for a positive height, top-down for a negative one. The header's pixels per
    // metre become the resolution.
    bool CreateFromHANDLE(const void* packedDib, size_t size);

    // Records the path (cp1252) first, then decodes; TIFF, or BMP, or detected by content.
    // A failed load leaves an empty image.
    bool Load(const std::string& path, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // Always TIFF; a successful save records the path. A failed save leaves no file behind.
    bool Save(const std::string& path, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // The same save; 0 or the system's error number of the failed write (EINVAL for an image
    // without pixels).
    int SaveError(const std::string& path, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // TIFF into a file the caller opened for writing.
    bool Encode(FILE* file, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // 5 = LZW for this image's TIFF writes; anything else = by bit depth.
    void SetCodecOption(uint32_t option, uint32_t imageType = CXIMAGE_FORMAT_TIF);

    bool IncreaseBpp(uint32_t bpp);
    // 8: the standard palette (see StandardPalette.h); 4: the 16 VGA colours; 1: black and white.
    // Each pixel takes the nearest palette colour; no error diffusion.
    bool DecreaseBpp(uint32_t bpp);
    // A palette image whose colours are all standard colours (a black-and-white scan) re-expressed
    // at 8 bits in the standard palette, pixel for pixel the same colours; false, and nothing
    // changed, for any other image.
    bool ExpressInStandardPalette8();
    // 3x3 kernel (row-major), divisor and offset; edges rescaled to the same weight.
    bool Filter(const int32_t* kernel, int32_t kernelSize, int32_t divisor, int32_t offset);
    // IncreaseBpp(bpp) and then Filter, with the same result; a one-bit page raised to 24 or
    // 32 bits takes one pass on a few threads (showing a page smoothed).
    bool IncreaseBppFiltered(uint32_t bpp, const int32_t* kernel, int32_t kernelSize, int32_t divisor, int32_t offset);
    // Degrees, positive clockwise; multiples of 90 exactly.
    bool Rotate(float angle);
    bool RotateLeft();

    // y counts from the bottom row; outside pixels read as black and are never changed.
    QRgb GetPixelColor(int32_t x, int32_t y) const;
    void BlendPixelColor(int32_t x, int32_t y, QRgb color, float opacity);
    // Points outside the image are skipped.
    void DrawLine(int32_t startX, int32_t startY, int32_t endX, int32_t endY, QRgb color);

    // The image at (x, y) in its own size; Draw2 at the origin, the painter's transform scaling it.
    void Blt(QPainter& painter, int32_t x, int32_t y) const;
    void Draw2(QPainter& painter) const;

    // A 32-bit (QImage::Format_RGB32) copy of the whole image in its own size.
    QImage ToQImage() const;
    // A 32-bit rendering at a scale, for screens. The scaled picture is
    // max(1, int(width * scale)) x max(1, int(height * scale)) device pixels; device column X
    // covers source columns floor(X * width / W) up to, not including,
    // max(that + 1, floor((X + 1) * width / W)) (rows alike). Downscaled, each device pixel is
    // the per-channel minimum of the pixels it covers, so black text stays visible; upscaled it
    // is the nearest source pixel. deviceArea picks a part of the scaled picture (empty: all of
    // it); the result is that part, clipped to the picture.
    QImage RenderScaled(float scale, const QRect& deviceArea = QRect()) const;

    bool IsValid() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetBpp() const;
    // Dots per inch, written into TIFF files.
    uint32_t GetXDPI() const;
    uint32_t GetYDPI() const;
    void SetXDPI(uint32_t dpi);
    void SetYDPI(uint32_t dpi);
    // The recorded path (cp1252), or empty text.
    const std::string& GetFileName() const;

private:
    struct Data;
    Data* m_data;
};

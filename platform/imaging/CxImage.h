#pragma once

#include <QRgb>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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
    // bottom-up for a positive height, top-down for a negative one.
    bool CreateFromHANDLE(const void* packedDib, size_t size);

    // Records the path (cp1252) first, then decodes; TIFF, or BMP, or detected by content.
    bool Load(const std::string& path, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // Always TIFF; a successful save records the path.
    bool Save(const std::string& path, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // TIFF into a file the caller opened for writing.
    bool Encode(FILE* file, uint32_t imageType = CXIMAGE_FORMAT_TIF);
    // 5 = LZW for this image's TIFF writes; 0 = by bit depth.
    void SetCodecOption(uint32_t option, uint32_t imageType = CXIMAGE_FORMAT_TIF);

    bool IncreaseBpp(uint32_t bpp);
    bool DecreaseBpp(uint32_t bpp, bool errorDiffusion = false);
    // 3x3 kernel (row-major), divisor and offset; edges rescaled to the same weight.
    bool Filter(const int32_t* kernel, int32_t kernelSize, int32_t divisor, int32_t offset);
    // Degrees, positive clockwise; multiples of 90 exactly.
    bool Rotate(float angle);
    bool RotateLeft();

    // y counts from the bottom row; outside pixels read as black and are never changed.
    QRgb GetPixelColor(int32_t x, int32_t y) const;
    void BlendPixelColor(int32_t x, int32_t y, QRgb color, float opacity);
    void DrawLine(int32_t startX, int32_t endX, int32_t startY, int32_t endY, QRgb color);

    // The image at (x, y) in its own size; Draw2 at the origin, the painter's transform scaling it.
    void Blt(QPainter& painter, int32_t x, int32_t y) const;
    void Draw2(QPainter& painter) const;

    bool IsValid() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    uint32_t GetBpp() const;
    // The recorded path (cp1252), or empty text.
    const std::string& GetFileName() const;

private:
    struct Data;
    Data* m_data;
};

#pragma once

#include "Raster.h"
#include "Resolution.h"

#include <QImage>

#include <string>
#include <vector>

// A QImage over the raster's own pixels, no copy (the raster must outlive it and stay
// unchanged); 4-bit rasters, which QImage cannot hold, come back expanded to 8 bits.
QImage WrapRaster(const Raster& raster);

// A raster from a QImage: 1 and 8 bits keep their colour table, everything else becomes 24 bits.
bool RasterFromQImage(const QImage& image, Raster& raster, Resolution& resolution);

// Reads a Windows bitmap file (a file-system name) with Qt's reader.
bool ReadBmpFile(const std::string& fsPath, Raster& raster, Resolution& resolution);

// Writes the colours of one raster row, columns [x0, x1), as 0xFFRRGGBB.
class RowExpander {
public:
    explicit RowExpander(const Raster& raster);
    void Expand(uint32_t y, uint32_t x0, uint32_t x1, uint32_t* out) const;

private:
    void ExpandBilevel(const uint8_t* row, uint32_t x0, uint32_t x1, uint32_t* out) const;

    const Raster& m_raster;
    std::vector<QRgb> m_colors;      // palette with opaque alpha; padded to 2^bpp
    std::vector<QRgb> m_byteColors;  // 1 bit: the eight colours of each byte value
};

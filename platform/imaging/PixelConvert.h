#pragma once

#include "Raster.h"

#include <vector>

// Raises the depth, keeping every pixel's colour: palette images keep their entries (4 and 8
// bits), true colour takes the palette colours. The same depth is no change; a lower one fails.
bool IncreaseDepth(Raster& raster, uint32_t bpp);

// Lowers the depth to 8, 4 or 1 bits with the standard palette of that depth
// (StandardPalette.h), each pixel taking the nearest colour, without error diffusion.
bool DecreaseDepth(Raster& raster, uint32_t bpp);

// Re-expresses the raster at a palette depth with the given palette, nearest colour per pixel.
bool QuantizeTo(Raster& raster, const std::vector<QRgb>& palette, uint32_t bpp);

// Re-expresses a palette raster (1, 4 or 8 bits) at 8 bits with the given palette when each of its
// own colours is one of that palette's exactly; false, and nothing changed, otherwise.
bool ExpressInPalette8(Raster& raster, const std::vector<QRgb>& palette);

#pragma once

#include "Raster.h"
#include "Resolution.h"

#include <cstddef>
#include <cstdint>

// A packed device-independent bitmap as a native scanner transfer delivers it: a header of at
// least 40 bytes (little-endian), the palette of RGBQUADs, then the rows, each padded to 4 bytes,
// bottom-up for a positive height and top-down for a negative one. Uncompressed 1, 4, 8, 24 and
// 32 bits per pixel (32 also with the standard bit-field masks). The header's pixels per metre
// become the resolution when given. False, with the raster empty, for anything malformed or short.
bool ReadPackedDib(const uint8_t* data, size_t size, Raster& raster, Resolution& resolution);

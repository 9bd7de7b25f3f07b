#pragma once

#include "Raster.h"

#include <cstdint>

// A 3x3 convolution in place, on each channel byte of an 8-bit grey, 24-bit or 32-bit raster.
// Output = round(sum of weight x pixel / divisor) + offset, clamped to 0 ... 255, rounding
// halves up. At the edges only pixels inside the image count, and their sum is rescaled by
// (sum of all weights / sum of the weights inside), so a border pixel gets the same total weight
// as an inner one. A divisor of 0 counts as 1. Other depths fail.
bool Filter3x3(Raster& raster, const int32_t kernel[9], int32_t divisor, int32_t offset);

// IncreaseDepth(raster, bpp) and then Filter3x3, with the same pixels; a one-bit raster raised to
// 24 or 32 bits (a page shown smoothed) takes a single pass on a few threads, without the
// unfiltered true-colour copy. Padding bytes at the ends of rows are zero.
bool IncreaseDepthFiltered3x3(Raster& raster, uint32_t bpp, const int32_t kernel[9], int32_t divisor, int32_t offset);

#pragma once

#include <QRgb>

#include <cstdint>
#include <vector>

// The standard 256-colour palette that 8-bit copies (the e-mail copies) are reduced to:
//  - entries 0 to 215: the 6 x 6 x 6 colour cube, index 36 r + 6 g + b for the levels
//    0, 51, 102, 153, 204, 255 of red, green and blue;
//  - entries 216 to 255: 40 further greys, round(i * 255 / 45) for i = 1 ... 44 where i is not a
//    multiple of 9 (the cube already holds the six greys with i a multiple of 9).
// Pages are mostly grey, so the extra greys keep a watermarked scan close to its original.
const std::vector<QRgb>& StandardPalette256();

// The palette index nearest to a colour (Euclidean in RGB; the lowest index among equals),
// the same answer as a search through StandardPalette256, without the search.
uint8_t NearestStandard256(QRgb color);

// The 16 colours of the VGA palette, in the Windows order; the 4-bit standard palette.
const std::vector<QRgb>& VgaPalette16();

// Black and white; the 1-bit standard palette.
const std::vector<QRgb>& BlackWhitePalette();

#pragma once

#include "Raster.h"
#include "Resolution.h"

#include <cstdio>
#include <string>

// The TIFF compression scheme number that the codec option selects.
constexpr uint32_t kCodecOptionLzw = 5;

// Reads the first page of a TIFF file (a file-system name). Bilevel, grey and palette pages keep
// their depth; RGB pages become 24 bits; anything else libtiff can render becomes 24 bits too.
bool ReadTiffFile(const std::string& fsPath, Raster& raster, Resolution& resolution);

// Writes the raster as a one-page TIFF into a file opened for writing, at its current start.
// Layout, fixed because the scanner's blank-page rule (under 6144 bytes) rests on it:
//  - 1 bit: CCITT Group 4, PhotometricInterpretation MinIsWhite (0 = white; the palette's darker
//    entry becomes black), FillOrder 1, the whole page in one strip (TIFFDefaultStripSize asked
//    for the image height). A blank A4 page at 300 dpi is then about 640 bytes; libtiff's
//    default 8 KB strips would make it about 2,200.
//  - 4 and 8 bits: LZW; a grey ramp as MinIsBlack (8 bits with horizontal differencing),
//    any other palette as a colour map; strips of about 64 KB.
//  - 24 and 32 bits: JPEG (YCbCr, quality 90), RGB, default strips; the unused byte is dropped.
//  - codec option 5: LZW at every depth (24/32 bits with horizontal differencing).
//  - X and Y resolution in dots per inch.
bool WriteTiff(FILE* file, const Raster& raster, const Resolution& resolution, uint32_t codecOption);

#pragma once

#include "ScannedPage.h"
#include "TwainTypes.h"

#include <cstddef>

// A scanned page as the native transfer's packed device-independent bitmap: the 40-byte header,
// the palette (lineart: [0] black, [1] white; gray: 256 steps), the rows bottom-up, each padded
// to 4 bytes. Lineart turns from SANE's 1 = black to palette index 1 = white.
size_t PackedDibSize(const ScannedPage& page);
void WritePackedDib(const ScannedPage& page, uint8_t* out);

// What DAT_IMAGEINFO says of the page.
TW_IMAGEINFO ImageInfoOf(const ScannedPage& page);

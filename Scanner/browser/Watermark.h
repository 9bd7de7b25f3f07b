#pragma once

#include <string>

class CxImage;

// The optional watermark stamped into printed pages and e-mail copies; the stored pages are
// never changed.

// <program folder>/WATERMARK.BMP
std::string WatermarkFilePath();
// Whether the watermark file can be opened for reading now.
bool WatermarkAvailable();
// Blends every pixel of mark that is not pure white half-way into page, the mark centred on the
// page; what falls outside the page is cut off.
void StampWatermark(CxImage& page, const CxImage& mark);
// Turns page into 24 bits per pixel and stamps the watermark file into it, read anew each time.
// An unreadable file stamps nothing.
void WatermarkPage(CxImage& page);
// The e-mail copy of a page: watermarked as WatermarkPage does, then 8 bits per pixel with the
// standard palette, each pixel taking the nearest colour.
void WatermarkEmailCopy(CxImage& page);

#include "browser/Watermark.h"

#include "Cp1252.h"
#include "CxImage.h"
#include "ExeDir.h"

#include <cstdint>
#include <cstdio>

namespace {
constexpr float kBlendFactor = 0.5f;

bool IsPureWhite(QRgb color)
{
    return qRed(color) == 255 && qGreen(color) == 255 && qBlue(color) == 255;
}
}

std::string WatermarkFilePath()
{
    return GetExeDir() + "/WATERMARK.BMP";
}

bool WatermarkAvailable()
{
    FILE* file = std::fopen(ToFsName(WatermarkFilePath()).c_str(), "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

void StampWatermark(CxImage& page, const CxImage& mark)
{
    const auto w = static_cast<int32_t>(mark.GetWidth());
    const auto h = static_cast<int32_t>(mark.GetHeight());
    const int32_t x0 = static_cast<int32_t>(page.GetWidth()) / 2 - w / 2;
    const int32_t y0 = static_cast<int32_t>(page.GetHeight()) / 2 - h / 2;
    // Both images count rows from the bottom, so the mark keeps its orientation.
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            const QRgb color = mark.GetPixelColor(c, r);
            if (!IsPureWhite(color))
                page.BlendPixelColor(x0 + c, y0 + r, color, kBlendFactor);
        }
    }
}

namespace {
CxImage LoadWatermark()
{
    CxImage mark(CXIMAGE_FORMAT_BMP);
    mark.Load(WatermarkFilePath(), CXIMAGE_FORMAT_BMP);
    return mark;
}
}

void WatermarkPage(CxImage& page)
{
    page.IncreaseBpp(24);
    StampWatermark(page, LoadWatermark());
}

void WatermarkEmailCopy(CxImage& page)
{
    // Stamping in true colour and reducing afterwards gives the same pixels as stamping into the
    // page already in the standard palette, when the page's own colours are standard ones: then
    // the A4 page in true colour in between is left out.
    if (page.ExpressInStandardPalette8()) {
        StampWatermark(page, LoadWatermark());
        return;
    }
    WatermarkPage(page);
    page.DecreaseBpp(8);
}

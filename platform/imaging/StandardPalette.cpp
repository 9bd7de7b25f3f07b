#include "StandardPalette.h"

#include "Raster.h"

#include <cmath>

namespace {

constexpr int kCubeStep = 51;
constexpr int kGreySteps = 45;  // grey levels round(i * 255 / 45), i = 0 ... 45

int GreyLevel(int i)
{
    return (i * 255 + kGreySteps / 2) / kGreySteps;
}

// Palette index of grey level i: a cube entry when i is a multiple of 9, an extra grey otherwise.
int GreyIndex(int i)
{
    if (i % 9 == 0)
        return 43 * (i / 9);  // 36 k + 6 k + k
    return 216 + (i - 1) - (i / 9);
}

}  // namespace

const std::vector<QRgb>& StandardPalette256()
{
    static const std::vector<QRgb> palette = [] {
        std::vector<QRgb> entries(256);
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    entries[size_t(36 * r + 6 * g + b)] = qRgb(r * kCubeStep, g * kCubeStep, b * kCubeStep);
        for (int i = 1; i < kGreySteps; ++i) {
            if (i % 9 != 0)
                entries[size_t(GreyIndex(i))] = qRgb(GreyLevel(i), GreyLevel(i), GreyLevel(i));
        }
        return entries;
    }();
    return palette;
}

uint8_t NearestStandard256(QRgb color)
{
    // The cube is a product grid: its nearest entry is the nearest level on each axis.
    const int r = (qRed(color) + kCubeStep / 2) / kCubeStep;
    const int g = (qGreen(color) + kCubeStep / 2) / kCubeStep;
    const int b = (qBlue(color) + kCubeStep / 2) / kCubeStep;
    int best = 36 * r + 6 * g + b;
    int bestDistance = ColorDistance(color, qRgb(r * kCubeStep, g * kCubeStep, b * kCubeStep));

    // The grey nearest to a colour is the grey level nearest to its mean; check its neighbours
    // too, because the rounded levels are not evenly spaced.
    const double mean = (qRed(color) + qGreen(color) + qBlue(color)) / 3.0;
    const int centre = int(std::lround(mean * kGreySteps / 255.0));
    for (int i = centre - 1; i <= centre + 1; ++i) {
        if (i < 0 || i > kGreySteps)
            continue;
        const int level = GreyLevel(i);
        const int distance = ColorDistance(color, qRgb(level, level, level));
        const int index = GreyIndex(i);
        if (distance < bestDistance || (distance == bestDistance && index < best)) {
            best = index;
            bestDistance = distance;
        }
    }
    return uint8_t(best);
}

const std::vector<QRgb>& VgaPalette16()
{
    static const std::vector<QRgb> palette = {
        qRgb(0, 0, 0),     qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),   qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0), qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return palette;
}

const std::vector<QRgb>& BlackWhitePalette()
{
    static const std::vector<QRgb> palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    return palette;
}

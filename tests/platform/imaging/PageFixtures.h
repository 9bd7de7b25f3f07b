#pragma once

#include "CxImage.h"

#include <QImage>

#include <cstdint>
#include <vector>

// Generated page images for the imaging tests and benchmarks (a QGuiApplication must exist).

constexpr int kA4Width300 = 2480;
constexpr int kA4Height300 = 3508;

// A 1-bit A4 page at 300 dpi: black text on white, drawn with QPainter and thresholded.
QImage TextPageImage();
// A packed device-independent bitmap of a 1-bit QImage, as a scanner's native transfer gives it.
// blackFirst: palette [0] black, [1] white (otherwise the reverse); bottomUp: positive height.
std::vector<uint8_t> PackedDibFromMono(const QImage& mono, bool blackFirst, bool bottomUp, int32_t pelsPerMeter);
// The same for an 8-bit (Indexed8) or 24-bit (RGB32 source) image.
std::vector<uint8_t> PackedDibFromImage(const QImage& image, int bitCount, bool bottomUp);

// Random pixels at any depth (palette depths take the nearest entry of the grey ramp).
CxImage RandomImage(uint32_t width, uint32_t height, uint32_t bpp, uint32_t seed);

CxImage TextPage();
CxImage BlankPage();

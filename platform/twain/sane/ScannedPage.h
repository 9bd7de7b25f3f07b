#pragma once

#include <cstdint>
#include <vector>

// One page as SANE delivers it: rows top-down, bytesPerLine each. Depth 1 is lineart with
// 1 = black and the leftmost pixel in the most significant bit; depth 8 is gray (channels 1) or
// RGB (channels 3).
struct ScannedPage {
    int width = 0;
    int height = 0;
    int depth = 0;
    int channels = 0;
    int bytesPerLine = 0;
    double dotsPerInch = 0;
    std::vector<uint8_t> rows;
};

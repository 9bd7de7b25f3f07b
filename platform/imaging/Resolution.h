#pragma once

#include <cmath>
#include <cstdint>

// Dots per inch of an image; files without a resolution get the screen's customary 96.
struct Resolution {
    static constexpr uint32_t kDefaultDpi = 96;
    uint32_t x = kDefaultDpi;
    uint32_t y = kDefaultDpi;

    // Takes dots per metre, as BMP headers and QImage give them; an axis that comes to no whole
    // dot per inch keeps its value.
    void SetFromDotsPerMeter(int32_t xPerMeter, int32_t yPerMeter)
    {
        TakeDpi(x, xPerMeter);
        TakeDpi(y, yPerMeter);
    }

private:
    static void TakeDpi(uint32_t& axis, int32_t perMeter)
    {
        if (perMeter <= 0)
            return;
        if (const auto dpi = uint32_t(std::lround(perMeter * 0.0254)))
            axis = dpi;
    }
};

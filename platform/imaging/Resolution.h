#pragma once

#include <cstdint>

// Dots per inch of an image; files without a resolution get the screen's customary 96.
struct Resolution {
    static constexpr uint32_t kDefaultDpi = 96;
    uint32_t x = kDefaultDpi;
    uint32_t y = kDefaultDpi;
};

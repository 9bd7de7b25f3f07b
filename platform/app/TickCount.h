#pragma once

#include <cstdint>
#include <functional>

// Milliseconds since the system started (suspended time included), cut to 32 bits as the
// Windows tick count is.
uint32_t GetTickCount();

// Replaces the clock for tests; an empty source restores the real one.
void SetTickCountSource(std::function<uint32_t()> source);

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// Runs work(firstRow, endRow) over consecutive bands covering rows [0, rows), one band per
// processor core up to two, and returns once every band is done. Bands touch only their own
// rows, so they need no locks. Rasters under a few hundred kilobytes run in one band on the
// caller's thread.
void ForEachRowBand(uint32_t rows, size_t bytesPerRow, const std::function<void(uint32_t, uint32_t)>& work);

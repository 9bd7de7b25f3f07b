#include "RowBands.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this much output per band a thread costs more than it saves.
constexpr size_t kLeastBandBytes = size_t(256) << 10;
// Measured on A4 pages: beyond two bands the page faults of the fresh output and the threads'
// start and stop cost more than the extra cores save.
constexpr unsigned kMostBands = 2;

unsigned BandCount(uint32_t rows, size_t bytesPerRow)
{
    const size_t bytes = size_t(rows) * bytesPerRow;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t bySize = std::max<size_t>(1, bytes / kLeastBandBytes);
    return unsigned(std::min<size_t>({cores, kMostBands, bySize, rows}));
}

}  // namespace

void ForEachRowBand(uint32_t rows, size_t bytesPerRow, const std::function<void(uint32_t, uint32_t)>& work)
{
    const unsigned bands = BandCount(rows, bytesPerRow);
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    const auto bandStart = [rows, bands](unsigned band) { return uint32_t(uint64_t(rows) * band / bands); };
    std::vector<std::thread> helpers;
    helpers.reserve(bands - 1);
    unsigned band = 1;
    try {
        for (; band < bands; ++band)
            helpers.emplace_back(work, bandStart(band), bandStart(band + 1));
    } catch (const std::system_error&) {
        // No thread to be had: the bands not handed out run here.
    }
    work(0, bandStart(1));
    if (band < bands)
        work(bandStart(band), rows);
    for (std::thread& helper : helpers)
        helper.join();
}

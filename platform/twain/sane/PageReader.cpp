/*
 * Scans one page into memory: starts the device, checks that the format can be handled, reads
 * blocks to the end and settles the height. Rows keep SANE's own layout and bit sense. The cancel
 * flag is looked at between blocks, so a cancel takes effect once the current read has returned.
 */
#include "PageReader.h"

#include <algorithm>

namespace {

constexpr int kBlockSize = 64 * 1024;

// Takes lineart, 8-bit gray and 8-bit RGB, each in a single frame. The row must be long enough for
// its pixels: 10 lineart pixels need 2 bytes.
bool Supported(const SANE_Parameters& p)
{
    if (!p.last_frame || p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return false;
    if (p.format == SANE_FRAME_GRAY)
        return (p.depth == 1 && p.bytes_per_line * 8 >= p.pixels_per_line)
            || (p.depth == 8 && p.bytes_per_line >= p.pixels_per_line);
    return p.format == SANE_FRAME_RGB && p.depth == 8 && p.bytes_per_line >= 3 * p.pixels_per_line;
}

// White is 0 in lineart and full intensity otherwise.
uint8_t WhiteByte(const ScannedPage& page)
{
    return page.depth == 1 ? 0x00 : 0xFF;
}

SANE_Status ReadRows(ScanDevice& device, const std::atomic<bool>& cancel, std::vector<uint8_t>& rows)
{
    std::vector<uint8_t> block(kBlockSize);
    for (;;) {
        int length = 0;
        const SANE_Status status = device.Read(block.data(), kBlockSize, length);
        if (status == SANE_STATUS_EOF)
            return SANE_STATUS_GOOD;
        if (status != SANE_STATUS_GOOD)
            return status;
        // Clamped, so that a reported length outside the block cannot carry the copy past its end.
        rows.insert(rows.end(), block.begin(), block.begin() + std::clamp(length, 0, kBlockSize));
        // Looked at only after a read, so a cancel does not follow straight on the start.
        if (cancel)
            return SANE_STATUS_CANCELLED;
    }
}

} // namespace

SANE_Status ReadPage(ScanDevice& device, const std::atomic<bool>& cancel, ScannedPage& page)
{
    page = {};
    SANE_Status status = device.Start();
    if (status != SANE_STATUS_GOOD)
        return status;
    SANE_Parameters parameters {};
    status = device.GetParameters(parameters);
    if (status != SANE_STATUS_GOOD || !Supported(parameters)) {
        // Read a block first: a cancel straight after a start can hang the device.
        int length = 0;
        uint8_t byte = 0;
        device.Read(&byte, 1, length);
        return status != SANE_STATUS_GOOD ? status : SANE_STATUS_UNSUPPORTED;
    }
    page.width = parameters.pixels_per_line;
    page.depth = parameters.depth;
    page.channels = parameters.format == SANE_FRAME_RGB ? 3 : 1;
    page.bytesPerLine = parameters.bytes_per_line;
    if (parameters.lines > 0)
        page.rows.reserve(static_cast<size_t>(parameters.lines) * parameters.bytes_per_line);
    status = ReadRows(device, cancel, page.rows);
    if (status != SANE_STATUS_GOOD)
        return status;
    const size_t bytesPerLine = static_cast<size_t>(page.bytesPerLine);
    // With the height unknown, a partial last row counts as a row: 2500 bytes at 1000 per line
    // give 3.
    const size_t lines = parameters.lines > 0 ? static_cast<size_t>(parameters.lines)
                                              : (page.rows.size() + bytesPerLine - 1) / bytesPerLine;
    if (lines == 0)
        return SANE_STATUS_IO_ERROR;
    // Fills missing rows with white when the device delivered too little, and cuts off what
    // exceeds the announced height.
    page.rows.resize(lines * bytesPerLine, WhiteByte(page));
    page.height = static_cast<int>(lines);
    return SANE_STATUS_GOOD;
}

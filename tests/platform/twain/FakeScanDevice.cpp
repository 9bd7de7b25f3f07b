/*
 * Plays a scanner from a script. Start() moves the next page into m_current, and Read() then uses
 * up that page's blocks until none are left. Counters and callbacks let a test see the calls and
 * make them wait.
 */
#include "FakeScanDevice.h"

#include <algorithm>
#include <cstring>

SANE_Status FakeScanDevice::Start()
{
    ++starts;
    m_readSinceStart = false;
    m_started = false;
    if (pages.empty())
        return SANE_STATUS_NO_DOCS;
    // The page is used up even when its start status is a failure, so the next start moves on to
    // the following page.
    m_current = std::move(pages.front());
    pages.pop_front();
    m_started = m_current.startStatus == SANE_STATUS_GOOD;
    return m_current.startStatus;
}

SANE_Status FakeScanDevice::GetParameters(SANE_Parameters& parameters)
{
    parameters = m_current.parameters;
    return SANE_STATUS_GOOD;
}

SANE_Status FakeScanDevice::Read(uint8_t* buffer, int maxLength, int& length)
{
    ++readCalls;
    m_readSinceStart = true;
    if (onRead)
        onRead();
    length = 0;
    if (m_current.reads.empty())
        return SANE_STATUS_EOF;
    // A block with a status is answered once and dropped; its data is not delivered.
    Block& read = m_current.reads.front();
    if (read.status != SANE_STATUS_GOOD) {
        const SANE_Status status = read.status;
        m_current.reads.pop_front();
        return status;
    }
    // A block larger than the buffer is spread over several reads: 10 bytes read 4 at a time come
    // as 4, 4 and 2.
    length = std::min<int>(maxLength, static_cast<int>(read.data.size()));
    if (length > 0)
        std::memcpy(buffer, read.data.data(), static_cast<size_t>(length));
    read.data.erase(read.data.begin(), read.data.begin() + length);
    if (read.data.empty())
        m_current.reads.pop_front();
    return SANE_STATUS_GOOD;
}

void FakeScanDevice::Cancel()
{
    // Counted before the callback, which may not return.
    ++cancels;
    if (m_started && !m_readSinceStart)
        cancelledBeforeRead = true;
    if (onCancel)
        onCancel();
}

void FakeScanDevice::Abandon()
{
    ++abandons;
    if (onAbandon)
        onAbandon();
}

SANE_Parameters GrayParameters(int width, int lines, int depth)
{
    SANE_Parameters parameters {};
    parameters.format = SANE_FRAME_GRAY;
    parameters.last_frame = SANE_TRUE;
    parameters.pixels_per_line = width;
    // One-bit rows are rounded up to whole bytes: 1240 pixels take 155 bytes, 10 pixels take 2.
    parameters.bytes_per_line = depth == 1 ? (width + 7) / 8 : width;
    parameters.lines = lines;
    parameters.depth = depth;
    return parameters;
}

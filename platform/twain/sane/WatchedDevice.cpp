/*
 * Passes each call on to the wrapped device and records what its answers reveal. The time stamp
 * and the data flag belong to the caller and must outlive this object; being atomic, they can be
 * read from another thread while a call blocks.
 */
#include "WatchedDevice.h"

WatchedDevice::WatchedDevice(ScanDevice& device, Stamp& lastSign, std::atomic<bool>& dataSeen)
    : m_device(device), m_lastSign(lastSign), m_dataSeen(dataSeen)
{
}

SANE_Status WatchedDevice::Start()
{
    const SANE_Status status = m_device.Start();
    // Stamped once the call has returned, whatever its status: a failure is an answer too.
    m_lastSign = std::chrono::steady_clock::now();
    m_pageOpen = status == SANE_STATUS_GOOD;
    return status;
}

SANE_Status WatchedDevice::GetParameters(SANE_Parameters& parameters)
{
    return m_device.GetParameters(parameters);
}

// A read that returns nothing and no news is no sign of life: a device can answer so for ever.
SANE_Status WatchedDevice::Read(uint8_t* buffer, int maxLength, int& length)
{
    const SANE_Status status = m_device.Read(buffer, maxLength, length);
    if (length > 0)
        m_dataSeen = true;
    if (length > 0 || status != SANE_STATUS_GOOD)
        m_lastSign = std::chrono::steady_clock::now();
    // Other failures leave the page open, so a page cut by a jam can still be recognised.
    if (status == SANE_STATUS_EOF)
        m_pageOpen = false;
    return status;
}

void WatchedDevice::Cancel()
{
    m_pageOpen = false;
    m_device.Cancel();
}

void WatchedDevice::Abandon()
{
    m_device.Abandon();
}

bool WatchedDevice::PageOpen() const
{
    return m_pageOpen;
}

#include "WatchedDevice.h"

WatchedDevice::WatchedDevice(ScanDevice& device, Stamp& lastSign) : m_device(device), m_lastSign(lastSign)
{
}

SANE_Status WatchedDevice::Start()
{
    const SANE_Status status = m_device.Start();
    m_lastSign = std::chrono::steady_clock::now();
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
    if (length > 0 || status != SANE_STATUS_GOOD)
        m_lastSign = std::chrono::steady_clock::now();
    return status;
}

void WatchedDevice::Cancel()
{
    m_device.Cancel();
}

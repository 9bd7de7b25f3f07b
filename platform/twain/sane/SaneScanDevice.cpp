#include "SaneScanDevice.h"

SaneScanDevice::SaneScanDevice(SANE_Handle handle) : m_handle(handle)
{
}

SANE_Status SaneScanDevice::Start()
{
    const SANE_Status status = sane_start(m_handle);
    if (status == SANE_STATUS_GOOD)
        sane_set_io_mode(m_handle, SANE_FALSE);
    return status;
}

SANE_Status SaneScanDevice::GetParameters(SANE_Parameters& parameters)
{
    return sane_get_parameters(m_handle, &parameters);
}

SANE_Status SaneScanDevice::Read(uint8_t* buffer, int maxLength, int& length)
{
    SANE_Int read = 0;
    const SANE_Status status = sane_read(m_handle, buffer, maxLength, &read);
    length = read;
    return status;
}

void SaneScanDevice::Cancel()
{
    sane_cancel(m_handle);
}

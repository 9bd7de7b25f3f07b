#include "SaneScanDevice.h"

#include "DataChannel.h"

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
    SANE_Status status = sane_read(m_handle, buffer, maxLength, &read);
    if (status == SANE_STATUS_GOOD && read == 0 && ChannelEnded())
        status = SANE_STATUS_IO_ERROR;
    length = read;
    return status;
}

// SANE's net backend answers every read with nothing once its scanner's daemon has gone (the
// connection lost mid-page): the page would wait for ever instead of failing.
bool SaneScanDevice::ChannelEnded() const
{
    SANE_Int fd = -1;
    return sane_get_select_fd(m_handle, &fd) == SANE_STATUS_GOOD && fd >= 0 && DataChannelEnded(fd);
}

void SaneScanDevice::Cancel()
{
    sane_cancel(m_handle);
}

#pragma once

#include "ScanDevice.h"

// A ScanDevice on an open SANE handle, read in blocking mode (non-blocking reads lose pages
// unless they wait on the select descriptor).
class SaneScanDevice : public ScanDevice {
public:
    explicit SaneScanDevice(SANE_Handle handle);
    SANE_Status Start() override;
    SANE_Status GetParameters(SANE_Parameters& parameters) override;
    SANE_Status Read(uint8_t* buffer, int maxLength, int& length) override;
    void Cancel() override;

private:
    bool ChannelEnded() const;

    SANE_Handle m_handle;
};

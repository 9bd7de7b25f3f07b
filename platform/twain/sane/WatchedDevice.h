#pragma once

#include "ScanDevice.h"

#include <atomic>
#include <chrono>

// A device whose every sign of life (a page started, data read, a status) is stamped on the
// steady clock: a scanner that fell silent in the middle of a page can then be told from a
// slow one, which keeps sending. It also notes whether any data came yet (a scanner may warm
// its lamp before the first page) and whether a page is open: started and not read to its end.
class WatchedDevice : public ScanDevice {
public:
    using Stamp = std::atomic<std::chrono::steady_clock::time_point>;

    WatchedDevice(ScanDevice& device, Stamp& lastSign, std::atomic<bool>& dataSeen);
    SANE_Status Start() override;
    SANE_Status GetParameters(SANE_Parameters& parameters) override;
    SANE_Status Read(uint8_t* buffer, int maxLength, int& length) override;
    void Cancel() override;
    void Abandon() override;
    bool PageOpen() const;

private:
    ScanDevice& m_device;
    Stamp& m_lastSign;
    std::atomic<bool>& m_dataSeen;
    bool m_pageOpen = false;
};

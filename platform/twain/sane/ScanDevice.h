#pragma once

#include <sane/sane.h>

#include <cstdint>

// The few calls a scan needs from a device: the seam between the manager and SANE, so that the
// edge cases of reading (short frames, unknown height, an empty feeder, empty reads, cancel)
// can be played by a fake device.
class ScanDevice {
public:
    virtual ~ScanDevice() = default;
    virtual SANE_Status Start() = 0;
    virtual SANE_Status GetParameters(SANE_Parameters& parameters) = 0;
    virtual SANE_Status Read(uint8_t* buffer, int maxLength, int& length) = 0;
    virtual void Cancel() = 0;
    // From another thread: the call under way returns at once with a failure, and so does every
    // later one. The device is of no use afterwards.
    virtual void Abandon() = 0;
};

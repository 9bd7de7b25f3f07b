#pragma once

#include "ScanDevice.h"

#include <chrono>
#include <memory>

class SaneWorker;

// A ScanDevice on the device open in a SANE worker. A start or read waits for the worker
// readBound at most (the longest silence a scanner is allowed), any other call
// SaneWorker::kCallBound; a call without an answer in time ends the worker, and every call
// after that fails at once with SANE_STATUS_IO_ERROR.
class SaneScanDevice : public ScanDevice {
public:
    SaneScanDevice(std::shared_ptr<SaneWorker> worker, std::chrono::milliseconds readBound);
    SANE_Status Start() override;
    SANE_Status GetParameters(SANE_Parameters& parameters) override;
    SANE_Status Read(uint8_t* buffer, int maxLength, int& length) override;
    void Cancel() override;
    void Abandon() override;

private:
    // The answer's status, the rest of the answer left in answer; IO_ERROR without an answer.
    SANE_Status Ask(const std::string& request, std::string& answer, std::chrono::milliseconds bound);

    std::shared_ptr<SaneWorker> m_worker;
    std::chrono::milliseconds m_readBound;
};

#pragma once

#include "BatchScanner.h"
#include "SaneCapabilities.h"
#include "SaneScanDevice.h"
#include "SaneWorker.h"
#include "TwainResult.h"

#include <memory>
#include <string>

// One open data source: a SANE device open in a worker of its own, its capabilities, and the
// batch it scans while enabled. TWAIN states: 4 open, 5 enabled, 6 transfer ready, 7 transferring.
class SaneSource {
public:
    // Null, with the condition code, when the device does not open: TWCC_CHECKDEVICEONLINE when
    // SANE or the device did not answer within SaneWorker::kCallBound (its worker ended),
    // TWCC_BUMMER when the worker cannot start or died.
    static std::unique_ptr<SaneSource> Open(const std::string& deviceName, const TW_IDENTITY& identity,
                                            TW_UINT16& conditionCode);
    // Closed as by Close().
    ~SaneSource();
    SaneSource(const SaneSource&) = delete;
    SaneSource& operator=(const SaneSource&) = delete;

    const TW_IDENTITY& Identity() const;

    TwainResult Capability(TW_UINT16 msg, TW_CAPABILITY& capability);
    TwainResult UserInterface(TW_UINT16 msg, const TW_USERINTERFACE& ui);
    TwainResult ProcessEvent(TW_EVENT& event);
    TwainResult ImageInfo(TW_IMAGEINFO& info);
    TwainResult NativeTransfer(TW_HANDLE& bitmap);
    TwainResult PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS& pending);
    TwainResult EventDescriptor(TW_INT32& fd) const;
    // The device's own words (sane_strstatus) for the failure it reported with its close request.
    TwainResult StatusText(TW_STATUSUTF8& status) const;

    // Stops a running batch, BatchScanner::kStopBound at most; false when its device had to be
    // given up then or before (in the batch or in a capability).
    bool StopBatch();
    // Stops the batch, closes the device and lets the worker end, each SaneWorker::kCallBound at
    // most; false when the device had to be given up.
    bool Close();

private:
    SaneSource(std::shared_ptr<SaneWorker> worker, const TW_IDENTITY& identity);
    // The batch as it stands, with what became of the worker.
    BatchState Batch() const;
    bool HasEvent() const;
    bool DeviceGivenUp() const;
    bool TakeCurrentPage();
    // Back to state 5; the client learns of anything still waiting through the descriptor.
    void BackToEnabled();

    std::shared_ptr<SaneWorker> m_worker;
    TW_IDENTITY m_identity;
    // Shared with the batch's thread.
    std::shared_ptr<SaneScanDevice> m_device;
    SaneCapabilities m_capabilities;
    BatchScanner m_batch;
    int m_state = 4;
    bool m_closeRequested = false;
    bool m_closed = false;
    std::chrono::milliseconds m_firstPageSilence;
    bool m_hasCurrent = false;
    ScannedPage m_current;
};

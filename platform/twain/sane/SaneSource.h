#pragma once

#include "BatchScanner.h"
#include "SaneCapabilities.h"
#include "SaneScanDevice.h"
#include "TwainResult.h"

#include <memory>
#include <string>

// One open data source: a SANE device, its capabilities, and the batch it scans while enabled.
// TWAIN states: 4 open, 5 enabled, 6 transfer ready, 7 transferring.
class SaneSource {
public:
    // Null, with the condition code, when the device does not open: TWCC_CHECKDEVICEONLINE when
    // it did not answer within BatchScanner::kStopBound and was given up.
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
    // given up then or before (in the batch or in a capability), which may leave a thread inside SANE.
    bool StopBatch();
    // Stops the batch and closes the device, each BatchScanner::kStopBound at most; false when
    // the device had to be given up: a device left in a call is never used again.
    bool Close();

private:
    SaneSource(SANE_Handle handle, const TW_IDENTITY& identity);
    bool HasEvent() const;
    bool DeviceGivenUp() const;
    bool TakeCurrentPage();
    // Back to state 5; the client learns of anything still waiting through the descriptor.
    void BackToEnabled();

    SANE_Handle m_handle;
    TW_IDENTITY m_identity;
    // Shared with the batch's thread, which may outlive the source when the device is given up.
    std::shared_ptr<SaneScanDevice> m_device;
    SaneCapabilities m_capabilities;
    BatchScanner m_batch;
    int m_state = 4;
    bool m_closeRequested = false;
    bool m_closeTried = false;
    bool m_closeGivenUp = false;
    bool m_hasCurrent = false;
    ScannedPage m_current;
};

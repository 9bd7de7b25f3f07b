#pragma once

#include "DsmLibrary.h"
#include "TwainTypes.h"
#include "WindowMessage.h"

#include <string>

// The TWAIN client: opens the data source manager, opens, configures and enables one source
// without its own user interface, routes the program's messages to it and hands every native
// transfer to the derived class. It knows nothing of suppliers, folders or files.
class CTwain {
public:
    CTwain();
    virtual ~CTwain();
    CTwain(const CTwain&) = delete;
    CTwain& operator=(const CTwain&) = delete;

    virtual void GetIdentity();
    virtual bool SelectSource();
    virtual bool OpenSource(const TW_IDENTITY* pSource = nullptr);
    // 0 transfers the image, 1 skips it, 2 drops every pending transfer.
    virtual int ShouldTransfer(const TW_IMAGEINFO& info);
    virtual bool DisableSource();
    virtual bool CanClose();
    // One transferred page: a packed device-independent bitmap in the manager's global memory
    // (DsmGlobalLock / DsmGlobalSize on m_hTwainDll); freed by CTwain after the call.
    virtual void CopyImage(TW_HANDLE hBitmap, const TW_IMAGEINFO& info) = 0;
    // After the source was closed at its own request.
    virtual void OnSourceClosed();
    // After a transfer ended with TWRC_CANCEL.
    virtual void OnTransferCancelled();

    bool InitTwain(TwainWindow hWnd);
    bool CallDSM(TW_MEMREF pData, TW_UINT16 msg, pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 dg,
                 TW_UINT16 dat);
    bool CloseSource();
    bool ReleaseTwain();
    bool EnableSource();
    bool GetCapability(TW_UINT16 cap, TW_CAPABILITY& capability);
    bool SetCapability(TW_CAPABILITY& capability);
    bool SetCapability(TW_UINT16 cap, bool isSigned, TW_UINT16 value);
    bool SetImageCount(TW_INT16 count);
    bool Acquire(bool oneSided, int scanning);
    // The message filter: runs the source's events; never swallows the message (always false).
    bool ProcessMessage(WindowMessage msg);
    void TransferImages();
    bool GetImage(const TW_IMAGEINFO& info);

    // Whether the enabled source is still at work: pages waiting, a page being read or the next
    // sheet being fed (a pending count other than 0; -1 is "more, number unknown"). A source that
    // reports its device silent counts as done, its condition noted as the device's.
    bool SourceBusy();

    // The descriptor that turns readable when the enabled source has an event: while it is
    // readable the dialog offers a message to ProcessMessage. Valid until the source closes.
    bool GetEventDescriptor(TW_INT32& fd);

    bool IsLoaded() const;
    bool IsReady() const;
    bool IsSourceEnabled() const;

protected:
    // Forgets the library and its entry (the manager must be released first).
    void UnloadTwain();

    HTWAINDLL m_hTwainDll = nullptr;
    DSMENTRYPROC m_pDSMEntry = nullptr;
    TW_IDENTITY m_AppId {};
    TW_IDENTITY m_SourceId {};
    TW_STATUS m_Status {};
    TW_UINT16 m_nLastRC = TWRC_SUCCESS;
    TwainWindow m_hParent = nullptr;
    bool m_bSourceSelected = false;
    bool m_bDSMOpen = false;
    bool m_bSourceOpen = false;
    bool m_bSourceEnabled = false;
    // What the source reported about its device since it was enabled: the condition of its
    // close request, or TWCC_CHECKDEVICEONLINE from a disable or close that had to give the device up;
    // TWCC_SUCCESS when nothing. The text is the source's words for the failure, read while it
    // was still open (UTF-8, empty when it gave none).
    TW_UINT16 m_nDeviceCondition = TWCC_SUCCESS;
    std::string m_strDeviceError;

private:
    // Keeps the condition in m_Status as the device's, with the source's words for it.
    void NoteDeviceCondition();
    // The source's own words for a condition code (DAT_STATUSUTF8, UTF-8); empty when it has none.
    std::string GetConditionText(TW_STATUS status);
    void QueryCapability(TW_UINT16 cap);
    void SetResolution(double dotsPerInch);
    bool RestoreImageCount();
};

// R dots per inch as the standard's fixed-point number (rounded to the nearest 1/65536).
TW_FIX32 ToFix32(double value);

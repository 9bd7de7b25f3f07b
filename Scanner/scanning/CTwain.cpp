/*
 * Runs a TWAIN session from loading the manager to closing it, with requests going through
 * CallDSM, which leaves the return code in m_nLastRC and the condition in m_Status for its callers
 * to read. InitTwain has to come first. Acquire opens the source if needed, negotiates settings
 * and enables it. From then on pages arrive only when messages are fed to ProcessMessage, which
 * leads through TransferImages and GetImage to the derived CopyImage. Shutdown runs in reverse:
 * disable, close source, close manager, free library. The loaded, open and enabled state decides
 * which steps are allowed.
 */
#include "CTwain.h"

#include "WaitCursor.h"

#include <cstring>

namespace {

constexpr double kFineResolution = 300.0;
constexpr double kCoarseResolution = 150.0;

// strncpy fills at most the first 33 bytes and leaves the last one untouched, so the text is
// terminated only if the field was zeroed before. InitTwain does that for m_AppId.
void CopyText(char (&field)[34], const char* text)
{
    std::strncpy(field, text, sizeof field - 1);
}

} // namespace

// Scales by 65536 and splits the 32-bit result into halves: 1.5 becomes 98304, giving Whole 1 and
// Frac 32768. The scaled value must fit TW_INT32, so the input has to stay below 32768.
TW_FIX32 ToFix32(double value)
{
    const auto n = static_cast<TW_INT32>(value * 65536.0 + 0.5);
    TW_FIX32 fix;
    fix.Whole = static_cast<TW_INT16>(static_cast<TW_UINT32>(n) >> 16);
    fix.Frac = static_cast<TW_UINT16>(static_cast<TW_UINT32>(n) & 0xFFFF);
    return fix;
}

CTwain::CTwain() = default;

CTwain::~CTwain()
{
    // The manager is closed while its entry point is still loaded. The derived part is already
    // destroyed here, so the DisableSource reached through ReleaseTwain is this class's own; a
    // derived class that needs its override to run must release earlier.
    if (IsLoaded()) {
        ReleaseTwain();
        UnloadTwain();
    }
}

bool CTwain::IsLoaded() const
{
    return m_hTwainDll && m_pDSMEntry;
}

bool CTwain::IsReady() const
{
    return IsLoaded() && m_bDSMOpen && m_bSourceOpen;
}

bool CTwain::IsSourceEnabled() const
{
    return m_bSourceEnabled;
}

void CTwain::UnloadTwain()
{
    FreeDsmLibrary(m_hTwainDll);
    // Clearing both pointers makes IsLoaded false, which stops CallDSM from using an entry in a
    // freed library.
    m_hTwainDll = nullptr;
    m_pDSMEntry = nullptr;
}

void CTwain::GetIdentity()
{
    m_AppId.Id = 0;
    m_AppId.Version.MajorNum = 3;
    m_AppId.Version.MinorNum = 5;
    m_AppId.Version.Language = TWLG_ENGLISH_USA;
    m_AppId.Version.Country = TWCY_USA;
    CopyText(m_AppId.Version.Info, "3.5");
    m_AppId.ProtocolMajor = 1;
    m_AppId.ProtocolMinor = 8;
    m_AppId.SupportedGroups = DG_CONTROL | DG_IMAGE;
    CopyText(m_AppId.Manufacturer, "Ornel");
    CopyText(m_AppId.ProductFamily, "Generic");
    CopyText(m_AppId.ProductName, "Twain Test");
}

bool CTwain::InitTwain(TwainWindow hWnd)
{
    // A repeated call changes nothing, not even the parent window.
    if (IsLoaded())
        return true;
    std::memset(&m_AppId, 0, sizeof m_AppId);
    if (!hWnd)
        return false;
    m_hParent = hWnd;
    m_hTwainDll = LoadDsmLibrary();
    m_pDSMEntry = GetDsmEntry(m_hTwainDll);
    // A library without the entry point is useless, so it is freed at once and the load counts as
    // failed.
    if (m_hTwainDll && !m_pDSMEntry)
        UnloadTwain();
    if (!IsLoaded())
        return false;
    GetIdentity();
    m_bDSMOpen = CallDSM(&m_hParent, MSG_OPENDSM, &m_AppId, nullptr, DG_CONTROL, DAT_PARENT);
    // True means only that the library is loaded; the manager may have refused to open.
    return true;
}

// Returns true for TWRC_SUCCESS alone. Codes such as TWRC_XFERDONE or TWRC_CHECKSTATUS also give
// false without being plain failures, so callers that expect them look at m_nLastRC.
bool CTwain::CallDSM(TW_MEMREF pData, TW_UINT16 msg, pTW_IDENTITY pOrigin, pTW_IDENTITY pDest, TW_UINT32 dg,
                     TW_UINT16 dat)
{
    if (!IsLoaded()) {
        m_nLastRC = TWRC_FAILURE;
        return false;
    }
    try {
        m_nLastRC = m_pDSMEntry(pOrigin, pDest, dg, dat, msg, pData);
        // The status is read through the entry directly, not through CallDSM, so that m_nLastRC
        // keeps the code of the request itself.
        if (m_nLastRC != TWRC_SUCCESS)
            m_pDSMEntry(pOrigin, pDest, DG_CONTROL, DAT_STATUS, MSG_GET, &m_Status);
    } catch (...) {
        return false;
    }
    return m_nLastRC == TWRC_SUCCESS;
}

bool CTwain::CloseSource()
{
    if (!IsReady())
        return false;
    // A scanner that stopped answering holds the close until the manager gives it up.
    const WaitCursor wait;
    // A source has to be disabled before it can be closed. The result is ignored so that the close
    // is attempted in any case.
    DisableSource();
    const bool closed = CallDSM(&m_SourceId, MSG_CLOSEDS, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
    // Cleared whatever the manager answered, and before the condition is noted: GetConditionText
    // then sees IsReady false and does not question a closed source.
    m_bSourceOpen = false;
    // Closed all the same, but the manager had to give the device up (a closed source has no
    // words for that).
    if (m_nLastRC == TWRC_CHECKSTATUS)
        NoteDeviceCondition();
    return closed;
}

bool CTwain::ReleaseTwain()
{
    if (!IsLoaded() || !m_bDSMOpen)
        return false;
    // The source goes first, since it can be reached only through an open manager. The library
    // itself stays loaded.
    CloseSource();
    const bool closed = CallDSM(&m_hParent, MSG_CLOSEDSM, &m_AppId, nullptr, DG_CONTROL, DAT_PARENT);
    m_bDSMOpen = false;
    return closed;
}

bool CTwain::SelectSource()
{
    std::memset(&m_SourceId, 0, sizeof m_SourceId);
    if (!m_bSourceSelected)
        m_bSourceSelected = CallDSM(&m_SourceId, MSG_GETDEFAULT, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
    // A cancelled choice does not undo a default found above, so the function can return true
    // without the user having picked anything.
    if (CallDSM(&m_SourceId, MSG_USERSELECT, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY))
        m_bSourceSelected = true;
    return m_bSourceSelected;
}

bool CTwain::OpenSource(const TW_IDENTITY* pSource)
{
    if (pSource)
        m_SourceId = *pSource;
    if (!IsLoaded())
        return false;
    if (m_bDSMOpen) {
        if (!m_bSourceSelected)
            m_bSourceSelected = CallDSM(&m_SourceId, MSG_GETDEFAULT, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
        m_bSourceOpen = CallDSM(&m_SourceId, MSG_OPENDS, &m_AppId, nullptr, DG_CONTROL, DAT_IDENTITY);
    }
    // Asks for the whole state, so a manager that never opened gives false here as well.
    return IsReady();
}

int CTwain::ShouldTransfer(const TW_IMAGEINFO&)
{
    return 0;
}

// TWRC_CHECKSTATUS: disabled, but the source had to give its device up (the condition says so).
bool CTwain::DisableSource()
{
    if (!m_bSourceEnabled)
        return false;
    TW_USERINTERFACE ui {};
    if (!CallDSM(&ui, MSG_DISABLEDS, &m_AppId, &m_SourceId, DG_CONTROL, DAT_USERINTERFACE)) {
        // With any other code the source is still taken as enabled, and its events keep being
        // processed.
        if (m_nLastRC != TWRC_CHECKSTATUS)
            return false;
        // Done while the source is still open, because its words for the condition can be read
        // only then.
        NoteDeviceCondition();
    }
    m_bSourceEnabled = false;
    return true;
}

void CTwain::NoteDeviceCondition()
{
    // Saved before the text is fetched: that request may fail and overwrite m_Status.
    m_nDeviceCondition = m_Status.ConditionCode;
    const std::string text = GetConditionText(m_Status);
    // A device that failed and then stopped answering keeps the words of its failure.
    if (!text.empty())
        m_strDeviceError = text;
}

std::string CTwain::GetConditionText(TW_STATUS status)
{
    TW_STATUSUTF8 words {status, 0, nullptr};
    if (!IsReady() || !CallDSM(&words, MSG_GET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_STATUSUTF8))
        return {};
    const auto* text = static_cast<const char*>(DsmGlobalLock(m_hTwainDll, words.UTF8string));
    // The block's size bounds the search, so text without a terminating NUL is not read past its
    // end.
    const std::string result = text ? std::string(text, strnlen(text, DsmGlobalSize(m_hTwainDll, words.UTF8string)))
                                    : std::string();
    DsmGlobalUnlock(m_hTwainDll, words.UTF8string);
    // The string's memory is ours to free once the source has handed it over; result already holds
    // a copy.
    DsmGlobalFree(m_hTwainDll, words.UTF8string);
    return result;
}

// An override returning false leaves a close request unanswered: the source stays open and
// OnSourceClosed is not called.
bool CTwain::CanClose()
{
    return true;
}

void CTwain::OnSourceClosed()
{
}

void CTwain::OnTransferCancelled()
{
}

bool CTwain::EnableSource()
{
    if (!IsReady() || m_bSourceEnabled)
        return false;
    TW_USERINTERFACE ui {};
    ui.ShowUI = TW_FALSE;
    ui.hParent = m_hParent;
    // Reset here and not on closing, so the last session's device failure can still be read after
    // the source is gone.
    m_nDeviceCondition = TWCC_SUCCESS;
    m_strDeviceError.clear();
    m_bSourceEnabled = CallDSM(&ui, MSG_ENABLEDS, &m_AppId, &m_SourceId, DG_CONTROL, DAT_USERINTERFACE);
    return m_bSourceEnabled;
}

// On success the caller owns capability.hContainer and must free it with DsmGlobalFree.
bool CTwain::GetCapability(TW_UINT16 cap, TW_CAPABILITY& capability)
{
    if (!IsReady())
        return false;
    capability.Cap = cap;
    capability.ConType = TWON_DONTCARE16;
    capability.hContainer = nullptr;
    return CallDSM(&capability, MSG_GET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_CAPABILITY);
}

bool CTwain::SetCapability(TW_CAPABILITY& capability)
{
    if (!IsReady())
        return false;
    return CallDSM(&capability, MSG_SET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_CAPABILITY);
}

bool CTwain::SetCapability(TW_UINT16 cap, bool isSigned, TW_UINT16 value)
{
    if (!IsReady())
        return false;
    TW_HANDLE container = DsmGlobalAlloc(m_hTwainDll, sizeof(TW_ONEVALUE));
    auto* item = static_cast<TW_ONEVALUE*>(DsmGlobalLock(m_hTwainDll, container));
    if (!item) {
        DsmGlobalFree(m_hTwainDll, container);
        return false;
    }
    // The flag changes only the type label; the 16 bits in Item are the same either way.
    item->ItemType = isSigned ? TWTY_INT16 : TWTY_UINT16;
    item->Item = value;
    DsmGlobalUnlock(m_hTwainDll, container);
    TW_CAPABILITY capability {cap, TWON_ONEVALUE, container};
    const bool set = SetCapability(capability);
    // The container remains ours after the set, accepted or not.
    DsmGlobalFree(m_hTwainDll, container);
    return set;
}

bool CTwain::SetImageCount(TW_INT16 count)
{
    // The cast keeps the bit pattern: -1 is stored as 65535 and read back as -1 through the signed
    // type.
    if (SetCapability(CAP_XFERCOUNT, true, static_cast<TW_UINT16>(count)))
        return true;
    // TWRC_CHECKSTATUS means the source settled on a value of its own, which is acceptable if it
    // can be read and set again.
    return m_nLastRC == TWRC_CHECKSTATUS && RestoreImageCount();
}

// The source would not take the count asked for: give it back its own.
bool CTwain::RestoreImageCount()
{
    TW_CAPABILITY capability {};
    if (!GetCapability(CAP_XFERCOUNT, capability))
        return false;
    const auto* item = static_cast<const TW_ONEVALUE*>(DsmGlobalLock(m_hTwainDll, capability.hContainer));
    if (!item) {
        DsmGlobalFree(m_hTwainDll, capability.hContainer);
        return false;
    }
    const TW_UINT32 current = item->Item;
    DsmGlobalUnlock(m_hTwainDll, capability.hContainer);
    DsmGlobalFree(m_hTwainDll, capability.hContainer);
    return SetCapability(CAP_XFERCOUNT, false, static_cast<TW_UINT16>(current));
}

void CTwain::QueryCapability(TW_UINT16 cap)
{
    TW_CAPABILITY capability {};
    // The value is dropped and only its container freed, so no setting depends on the answer.
    if (GetCapability(cap, capability))
        DsmGlobalFree(m_hTwainDll, capability.hContainer);
}

void CTwain::SetResolution(double dotsPerInch)
{
    TW_HANDLE container = DsmGlobalAlloc(m_hTwainDll, sizeof(TW_ONEVALUE));
    auto* item = static_cast<TW_ONEVALUE*>(DsmGlobalLock(m_hTwainDll, container));
    if (!item) {
        DsmGlobalFree(m_hTwainDll, container);
        return;
    }
    const TW_FIX32 fix = ToFix32(dotsPerInch);
    item->ItemType = TWTY_FIX32;
    // Copies the Whole and Frac pair byte for byte into the 32-bit Item; assigning a number would
    // lose that layout.
    std::memcpy(&item->Item, &fix, sizeof fix);
    DsmGlobalUnlock(m_hTwainDll, container);
    TW_CAPABILITY capability {ICAP_XRESOLUTION, TWON_ONEVALUE, container};
    SetCapability(capability);
    // One container serves both axes, so it is freed only after the second set.
    capability.Cap = ICAP_YRESOLUTION;
    SetCapability(capability);
    DsmGlobalFree(m_hTwainDll, container);
}

bool CTwain::Acquire(bool oneSided, int scanning)
{
    if (!IsReady() && !OpenSource())
        return false;
    // Duplex is switched off first so that a source which cannot do it still starts from simplex.
    SetCapability(CAP_DUPLEXENABLED, false, 0);
    SetCapability(CAP_DUPLEX, false, 0);
    QueryCapability(CAP_DUPLEXENABLED);
    QueryCapability(CAP_DUPLEX);
    const TW_UINT16 duplex = oneSided ? 0 : 1;
    SetCapability(CAP_DUPLEXENABLED, false, duplex);
    SetCapability(CAP_DUPLEX, false, duplex);
    QueryCapability(CAP_DUPLEXENABLED);
    QueryCapability(CAP_DUPLEX);

    QueryCapability(ICAP_XRESOLUTION);
    QueryCapability(ICAP_YRESOLUTION);
    QueryCapability(ICAP_XNATIVERESOLUTION);
    // Only the lowest bit counts: 3 gives 300 dots per inch, 2 gives 150.
    SetResolution((scanning & 1) ? kFineResolution : kCoarseResolution);

    QueryCapability(ICAP_SUPPORTEDSIZES);
    SetCapability(ICAP_SUPPORTEDSIZES, false, TWSS_A4LETTER);
    QueryCapability(ICAP_SUPPORTEDSIZES);

    QueryCapability(ICAP_PIXELTYPE);
    SetCapability(ICAP_PIXELTYPE, false, TWPT_BW);
    QueryCapability(ICAP_PIXELTYPE);

    // -1 asks for as many pages as the source has. Unlike the settings above, whose results are
    // ignored, a failure here stops the scan before the source is enabled.
    if (!SetImageCount(-1))
        return false;
    return EnableSource();
}

bool CTwain::ProcessMessage(WindowMessage msg)
{
    if (!m_bSourceEnabled)
        return false;
    TW_EVENT event {&msg, MSG_NULL};
    // A manager that gives no status for the event must not leave an older condition behind.
    m_Status = {};
    // The result is not tested because an event that belongs to the source returns TWRC_DSEVENT,
    // which CallDSM reports as false.
    CallDSM(&event, MSG_PROCESSEVENT, &m_AppId, &m_SourceId, DG_CONTROL, DAT_EVENT);
    if (m_nLastRC == TWRC_NOTDSEVENT)
        return false;
    if (event.TWMessage == MSG_XFERREADY) {
        TransferImages();
    } else if (event.TWMessage == MSG_CLOSEDSREQ && CanClose()) {
        // A source that closes on a device failure gives its condition with the request.
        if (m_Status.ConditionCode != TWCC_SUCCESS)
            NoteDeviceCondition();
        // Comes after the condition is noted, since closing overwrites m_Status and ends access to
        // the source's words.
        CloseSource();
        OnSourceClosed();
    }
    return false;
}

void CTwain::TransferImages()
{
    bool pending = true;
    while (pending) {
        TW_IMAGEINFO info {};
        // Checked on each round, because a hook called during the previous page may have disabled
        // or closed the source.
        if (!m_bSourceEnabled)
            return;
        if (!CallDSM(&info, MSG_GET, &m_AppId, &m_SourceId, DG_IMAGE, DAT_IMAGEINFO)) {
            // Leave the source no transfer half-announced: it goes back to waiting for pages.
            TW_PENDINGXFERS reset {};
            CallDSM(&reset, MSG_RESET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS);
            return;
        }
        TW_PENDINGXFERS pendingXfers {};
        switch (ShouldTransfer(info)) {
        case 0:
            pending = GetImage(info);
            break;
        case 1:
            // A skipped image must still be ended, or the source would not move on to the next
            // one.
            if (!CallDSM(&pendingXfers, MSG_ENDXFER, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS))
                return;
            // An unknown number of further pages is also nonzero, so the loop goes on.
            pending = pendingXfers.Count != 0;
            break;
        default:
            CallDSM(&pendingXfers, MSG_RESET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS);
            return;
        }
    }
}

bool CTwain::GetImage(const TW_IMAGEINFO& info)
{
    TW_HANDLE bitmap = nullptr;
    // A finished transfer answers TWRC_XFERDONE, not TWRC_SUCCESS, so the outcome is read from
    // m_nLastRC.
    CallDSM(&bitmap, MSG_GET, &m_AppId, &m_SourceId, DG_IMAGE, DAT_IMAGENATIVEXFER);
    TW_PENDINGXFERS pendingXfers {};
    switch (m_nLastRC) {
    case TWRC_FAILURE:
        // A failed transfer drops the remaining pages too, and false ends the loop in
        // TransferImages.
        CallDSM(&pendingXfers, MSG_RESET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS);
        return false;
    case TWRC_CANCEL:
        OnTransferCancelled();
        // A cancelled page still has to be ended below, and pages after it are still fetched.
        break;
    case TWRC_XFERDONE:
        // A manager that threw leaves the code of an earlier call: no bitmap then.
        if (bitmap) {
            CopyImage(bitmap, info);
            DsmGlobalFree(m_hTwainDll, bitmap);
        }
        break;
    default:
        break;
    }
    if (!CallDSM(&pendingXfers, MSG_ENDXFER, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS))
        return false;
    return pendingXfers.Count != 0;
}

bool CTwain::SourceBusy()
{
    if (!m_bSourceEnabled)
        return false;
    TW_PENDINGXFERS pending {};
    if (CallDSM(&pending, MSG_GET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_PENDINGXFERS))
        return pending.Count != 0;
    // Other failures also count as not busy but leave the device condition as it was.
    if (m_Status.ConditionCode == TWCC_CHECKDEVICEONLINE)
        NoteDeviceCondition();
    return false;
}

bool CTwain::GetEventDescriptor(TW_INT32& fd)
{
    // fd is left untouched when no source is open, so it may be used only after a true result.
    if (!IsReady())
        return false;
    return CallDSM(&fd, MSG_GET, &m_AppId, &m_SourceId, DG_CONTROL, DAT_EVENTDESCRIPTOR);
}

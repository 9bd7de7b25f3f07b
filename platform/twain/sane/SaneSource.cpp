#include "SaneSource.h"

#include "DsmMemory.h"
#include "PackedDib.h"

std::unique_ptr<SaneSource> SaneSource::Open(const std::string& deviceName, const TW_IDENTITY& identity,
                                             TW_UINT16& conditionCode)
{
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(deviceName.c_str(), &handle);
    if (status != SANE_STATUS_GOOD) {
        conditionCode = status == SANE_STATUS_NO_MEM ? TWCC_LOWMEMORY : TWCC_OPERATIONERROR;
        return nullptr;
    }
    return std::unique_ptr<SaneSource>(new SaneSource(handle, identity));
}

SaneSource::SaneSource(SANE_Handle handle, const TW_IDENTITY& identity)
    : m_handle(handle), m_identity(identity), m_device(handle), m_capabilities(handle)
{
}

SaneSource::~SaneSource()
{
    m_batch.Stop();
    sane_close(m_handle);
}

const TW_IDENTITY& SaneSource::Identity() const
{
    return m_identity;
}

TwainResult SaneSource::Capability(TW_UINT16 msg, TW_CAPABILITY& capability)
{
    if (msg == MSG_GET || msg == MSG_GETCURRENT)
        return m_capabilities.Get(capability);
    if (msg != MSG_SET)
        return Failed(TWCC_BADPROTOCOL);
    if (m_state != 4)
        return Failed(TWCC_SEQERROR);
    return m_capabilities.Set(capability);
}

// Without a user interface of its own the source starts scanning at once, whatever ShowUI says.
TwainResult SaneSource::UserInterface(TW_UINT16 msg, const TW_USERINTERFACE&)
{
    if (msg == MSG_ENABLEDS) {
        if (m_state != 4)
            return Failed(TWCC_SEQERROR);
        m_capabilities.ApplyForBatch();
        m_batch.Start(m_device, m_capabilities.PageLimit());
        m_closeRequested = false;
        m_state = 5;
        return Succeeded();
    }
    if (msg == MSG_DISABLEDS) {
        if (m_state != 5)
            return Failed(TWCC_SEQERROR);
        m_batch.Stop();
        m_batch.DropPages();
        m_batch.Drain();
        m_state = 4;
        return Succeeded();
    }
    return Failed(TWCC_BADPROTOCOL);
}

bool SaneSource::HasEvent() const
{
    return NextSourceEvent(m_batch.State(), m_closeRequested) != MSG_NULL;
}

TwainResult SaneSource::ProcessEvent(TW_EVENT& event)
{
    event.TWMessage = MSG_NULL;
    if (m_state != 5)
        return Succeeded(TWRC_NOTDSEVENT);
    m_batch.Drain();
    event.TWMessage = NextSourceEvent(m_batch.State(), m_closeRequested);
    if (event.TWMessage == MSG_XFERREADY)
        m_state = 6;
    else if (event.TWMessage == MSG_CLOSEDSREQ)
        m_closeRequested = true;
    return Succeeded(event.TWMessage == MSG_NULL ? TWRC_NOTDSEVENT : TWRC_DSEVENT);
}

bool SaneSource::TakeCurrentPage()
{
    if (!m_hasCurrent && m_batch.TakePage(m_current)) {
        m_current.dotsPerInch = m_capabilities.Resolution();
        m_hasCurrent = true;
    }
    return m_hasCurrent;
}

TwainResult SaneSource::ImageInfo(TW_IMAGEINFO& info)
{
    if (m_state != 6)
        return Failed(TWCC_SEQERROR);
    if (!TakeCurrentPage())
        return Failed(TWCC_SEQERROR);
    info = ImageInfoOf(m_current);
    return Succeeded();
}

TwainResult SaneSource::NativeTransfer(TW_HANDLE& bitmap)
{
    if (m_state != 6 || !TakeCurrentPage())
        return Failed(TWCC_SEQERROR);
    const size_t size = PackedDibSize(m_current);
    TW_HANDLE handle = DSM_MemAllocate(static_cast<TW_UINT32>(size));
    auto* bytes = static_cast<uint8_t*>(DSM_MemLock(handle));
    if (!bytes) {
        DSM_MemFree(handle);
        return Failed(TWCC_LOWMEMORY);
    }
    WritePackedDib(m_current, bytes);
    DSM_MemUnlock(handle);
    m_current = {};
    m_hasCurrent = false;
    bitmap = handle;
    m_state = 7;
    return Succeeded(TWRC_XFERDONE);
}

void SaneSource::BackToEnabled()
{
    m_state = 5;
    if (HasEvent())
        m_batch.Signal();
}

TwainResult SaneSource::PendingTransfers(TW_UINT16 msg, TW_PENDINGXFERS& pending)
{
    if (msg == MSG_ENDXFER) {
        if (m_state != 6 && m_state != 7)
            return Failed(TWCC_SEQERROR);
        // A page announced but not transferred is dropped.
        if (m_state == 6)
            TakeCurrentPage();
        m_current = {};
        m_hasCurrent = false;
        pending.Count = static_cast<TW_UINT16>(m_batch.State().readyPages);
        if (pending.Count == 0)
            BackToEnabled();
        else
            m_state = 6;
        return Succeeded();
    }
    if (msg == MSG_RESET) {
        if (m_state != 6)
            return Failed(TWCC_SEQERROR);
        m_batch.Stop();
        m_batch.DropPages();
        m_current = {};
        m_hasCurrent = false;
        pending.Count = 0;
        BackToEnabled();
        return Succeeded();
    }
    if (msg == MSG_GET) {
        pending.Count = static_cast<TW_UINT16>(m_batch.State().readyPages + (m_hasCurrent ? 1 : 0));
        return Succeeded();
    }
    return Failed(TWCC_BADPROTOCOL);
}

TwainResult SaneSource::EventDescriptor(TW_INT32& fd) const
{
    fd = m_batch.EventDescriptor();
    return Succeeded();
}

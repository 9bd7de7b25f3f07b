/*
 * Runs one data source through its TWAIN states on top of a worker process and a batch that scans
 * in the background. Enabling writes the settings and starts the batch. ProcessEvent then
 * announces a page, NativeTransfer hands it over, and PendingTransfers moves on to the next page
 * or back to waiting. The current page is held here between those calls, outside the batch's
 * queue. A device that stops answering costs its worker, so most steps check for that before or
 * after touching it.
 */
#include "SaneSource.h"

#include "DsmMemory.h"
#include "ManagerSettings.h"
#include "PackedDib.h"
#include "WireReader.h"
#include "WorkerRequest.h"

#include <algorithm>
#include <cstring>

namespace {

TW_UINT16 OpenCondition(const SaneWorker& worker)
{
    // A killed worker ran out of time; a worker that failed to launch or crashed was not killed.
    return worker.Killed() ? TWCC_CHECKDEVICEONLINE : TWCC_BUMMER;
}

} // namespace

std::unique_ptr<SaneSource> SaneSource::Open(const std::string& deviceName, const TW_IDENTITY& identity,
                                             TW_UINT16& conditionCode)
{
    auto worker = std::make_shared<SaneWorker>();
    if (!worker->Launch() || !worker->Greeted(SaneWorker::kCallBound)) {
        conditionCode = OpenCondition(*worker);
        return nullptr;
    }
    const std::string request = RequestOf(WorkerRequest::Open).Text(deviceName).Message();
    std::string answer;
    int64_t status = SANE_STATUS_GOOD;
    if (!worker->Call(request, answer, SaneWorker::kCallBound) || !WireReader(answer).Int(status)) {
        conditionCode = OpenCondition(*worker);
        return nullptr;
    }
    if (status != SANE_STATUS_GOOD) {
        // Only lack of memory has a condition of its own; the other refusals share one.
        conditionCode = status == SANE_STATUS_NO_MEM ? TWCC_LOWMEMORY : TWCC_OPERATIONERROR;
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SaneSource> source(new SaneSource(worker, identity));
    // Reading its settings may be what the device did not answer, or what crashed its backend.
    if (!worker->Usable()) {
        conditionCode = OpenCondition(*worker);
        return nullptr;
    }
    return source;
}

// The members' declaration order matters. m_worker comes first, so *m_worker is valid for
// m_capabilities and outlives it. m_device is declared before m_firstPageSilence, so it is built
// in the body, once that bound is set.
SaneSource::SaneSource(std::shared_ptr<SaneWorker> worker, const TW_IDENTITY& identity)
    : m_worker(std::move(worker)), m_identity(identity), m_capabilities(*m_worker),
      m_firstPageSilence(ManagerSettings::FirstPageSilence())
{
    // The batch's own waits are the backstop of the silence bounds, which the client's looks
    // at the pending count apply.
    m_device = std::make_shared<SaneScanDevice>(
        m_worker, std::max<std::chrono::milliseconds>(m_firstPageSilence, kDeviceSilenceBound));
}

SaneSource::~SaneSource()
{
    Close();
}

bool SaneSource::Close()
{
    // The batch goes first, as its thread uses the same worker that is then told to close.
    const bool stopped = StopBatch();
    // The destructor calls Close again after an explicit one; the request is sent once, but the
    // result is worked out each time.
    if (!m_closed) {
        m_closed = true;
        std::string answer;
        m_worker->Call(RequestOf(WorkerRequest::Close).Message(), answer,
                       SaneWorker::kCallBound);
    }
    return stopped && !DeviceGivenUp();
}

bool SaneSource::StopBatch()
{
    m_batch.Stop();
    return !DeviceGivenUp();
}

// A backend that crashed was not given up: the batch's end already says what became of it.
bool SaneSource::DeviceGivenUp() const
{
    return m_batch.GivenUp() || m_worker->Killed();
}

BatchState SaneSource::Batch() const
{
    BatchState batch = m_batch.State();
    batch.crashed = m_worker->Died();
    // The device can be given up in the batch or, through a capability call or a silent device, by
    // way of the worker; either counts.
    batch.givenUp = batch.givenUp || m_worker->Killed();
    return batch;
}

const TW_IDENTITY& SaneSource::Identity() const
{
    return m_identity;
}

TwainResult SaneSource::Capability(TW_UINT16 msg, TW_CAPABILITY& capability)
{
    if (DeviceGivenUp())
        return Failed(TWCC_CHECKDEVICEONLINE);
    if (msg == MSG_GET || msg == MSG_GETCURRENT)
        return m_capabilities.Get(capability);
    if (msg != MSG_SET)
        return Failed(TWCC_BADPROTOCOL);
    // Settings are fixed once the source is enabled, so a running batch keeps those it started
    // with.
    if (m_state != 4)
        return Failed(TWCC_SEQERROR);
    const TwainResult result = m_capabilities.Set(capability);
    // A device lost during the call would make the setter report a bad value; the client is told
    // the real cause instead.
    return DeviceGivenUp() ? Failed(TWCC_CHECKDEVICEONLINE) : result;
}

// Without a user interface of its own the source starts scanning at once, whatever ShowUI says.
// A device given up while the source was enabled still lets the source be disabled: the
// client then learns of it through TWRC_CHECKSTATUS.
TwainResult SaneSource::UserInterface(TW_UINT16 msg, const TW_USERINTERFACE&)
{
    if (msg == MSG_ENABLEDS) {
        if (m_state != 4)
            return Failed(TWCC_SEQERROR);
        if (DeviceGivenUp())
            return Failed(TWCC_CHECKDEVICEONLINE);
        m_capabilities.ApplyForBatch();
        if (DeviceGivenUp())
            return Failed(TWCC_CHECKDEVICEONLINE);
        // PageLimit depends on the feeder flag that ApplyForBatch has just set, so the order
        // matters.
        m_batch.Start(m_device, m_capabilities.PageLimit());
        m_closeRequested = false;
        m_state = 5;
        return Succeeded();
    }
    if (msg == MSG_DISABLEDS) {
        if (m_state != 5)
            return Failed(TWCC_SEQERROR);
        const bool stopped = StopBatch();
        // Pages are dropped after the stop, when no more can arrive, and the descriptor is drained
        // so that no old wake-up reaches the next batch.
        m_batch.DropPages();
        m_batch.Drain();
        m_state = 4;
        return stopped ? Succeeded() : TwainResult {TWRC_CHECKSTATUS, TWCC_CHECKDEVICEONLINE};
    }
    return Failed(TWCC_BADPROTOCOL);
}

bool SaneSource::HasEvent() const
{
    return NextSourceEvent(Batch(), m_closeRequested) != MSG_NULL;
}

TwainResult SaneSource::ProcessEvent(TW_EVENT& event)
{
    event.TWMessage = MSG_NULL;
    // Events wait while a page is being handled; BackToEnabled raises the descriptor again for
    // them.
    if (m_state != 5)
        return Succeeded(TWRC_NOTDSEVENT);
    // Drained before the state is read: a signal that comes in between stays raised, whereas
    // draining afterwards could swallow it.
    m_batch.Drain();
    const BatchState batch = Batch();
    event.TWMessage = NextSourceEvent(batch, m_closeRequested);
    if (event.TWMessage == MSG_XFERREADY)
        m_state = 6;
    if (event.TWMessage != MSG_CLOSEDSREQ)
        return Succeeded(event.TWMessage == MSG_NULL ? TWRC_NOTDSEVENT : TWRC_DSEVENT);
    // The close request carries the device's condition: the client reads it with DAT_STATUS.
    m_closeRequested = true;
    return {TWRC_DSEVENT, DeviceCondition(batch)};
}

bool SaneSource::TakeCurrentPage()
{
    // Takes a page from the queue if none is held, so ImageInfo and the NativeTransfer after it
    // speak of the same page.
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
    // On failure the page and state 6 are kept, so the client can try the transfer again.
    if (!bytes) {
        DSM_MemFree(handle);
        return Failed(TWCC_LOWMEMORY);
    }
    WritePackedDib(m_current, bytes);
    DSM_MemUnlock(handle);
    // Released once the bitmap is complete. The handle now belongs to the client, and state 7
    // lasts until MSG_ENDXFER.
    m_current = {};
    m_hasCurrent = false;
    bitmap = handle;
    m_state = 7;
    return Succeeded(TWRC_XFERDONE);
}

void SaneSource::BackToEnabled()
{
    m_state = 5;
    // The wake-up for a page or for the batch's end may have been drained while the client was in
    // state 6 or 7; without a new one it might not look again.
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
        // Counts pages already scanned, not those to come. With two more ready the source stays in
        // state 6; with none it returns to state 5, and a later page is announced as a new event.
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
        // Stopped before the drop, or the batch could queue another page after it.
        StopBatch();
        m_batch.DropPages();
        m_current = {};
        m_hasCurrent = false;
        pending.Count = 0;
        BackToEnabled();
        return Succeeded();
    }
    // Asked while enabled, the count says whether the scanner is still at work; a device that
    // has fallen silent is reported, so that the client ends the batch rather than wait on.
    if (msg == MSG_GET) {
        const BatchState batch = Batch();
        if (m_state >= 5 && DeviceSilent(batch, m_firstPageSilence)) {
            // Given up now: the batch's call into the worker returns at once.
            m_worker->Kill();
            return Failed(TWCC_CHECKDEVICEONLINE);
        }
        // In state 4 there is no batch to report on, so the count is 0.
        pending.Count = m_state >= 5 ? PendingCount(batch, m_hasCurrent) : 0;
        return Succeeded();
    }
    return Failed(TWCC_BADPROTOCOL);
}

TwainResult SaneSource::EventDescriptor(TW_INT32& fd) const
{
    fd = m_batch.EventDescriptor();
    return Succeeded();
}

TwainResult SaneSource::StatusText(TW_STATUSUTF8& status) const
{
    const BatchState batch = Batch();
    const TW_UINT16 condition = DeviceCondition(batch);
    // These conditions do not come from a SANE status, so there are no words of the device for
    // them.
    const bool saneSaidIt = condition != TWCC_SUCCESS && condition != TWCC_CHECKDEVICEONLINE
        && condition != TWCC_BUMMER && condition != TWCC_CANCELLEDATDEVICE;
    // The client must also name the condition the device has now, or the text would explain a
    // different failure.
    if (!saneSaidIt || status.Status.ConditionCode != condition)
        return Failed(TWCC_BADVALUE);
    const std::string text = m_worker->StatusText(batch.endStatus);
    // The size includes the terminating null: a text of 10 bytes takes 11.
    const auto size = static_cast<TW_UINT32>(text.size() + 1);
    TW_HANDLE handle = DSM_MemAllocate(size);
    auto* bytes = static_cast<char*>(DSM_MemLock(handle));
    if (!bytes) {
        DSM_MemFree(handle);
        return Failed(TWCC_LOWMEMORY);
    }
    std::memcpy(bytes, text.c_str(), size);
    DSM_MemUnlock(handle);
    status.Size = size;
    status.UTF8string = handle;
    return Succeeded();
}

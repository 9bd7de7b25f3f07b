/*
 * Turns one BatchState snapshot into what a source tells its application: the next event, the
 * condition of its device, the pending count and whether the device counts as silent. The
 * functions keep no state, so the order of the tests in each one decides which fact wins when
 * several hold.
 */
#include "SourceEvent.h"

namespace {
bool NormalEnd(const BatchState& batch)
{
    const SANE_Status status = batch.endStatus;
    return status == SANE_STATUS_GOOD || status == SANE_STATUS_NO_DOCS
        || (status == SANE_STATUS_CANCELLED && !batch.cutAtDevice);
}
}

TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested)
{
    if (batch.readyPages > 0)
        return MSG_XFERREADY;
    // Waiting pages were announced above even after a close request; from here on the request
    // silences the close events.
    if (closeRequested)
        return MSG_NULL;
    if (batch.givenUp || batch.crashed)
        return MSG_CLOSEDSREQ;
    if (!batch.finished)
        return MSG_NULL;
    // An empty feeder (NO_DOCS) after 3 pages gives MSG_NULL, but after 0 pages MSG_CLOSEDSREQ.
    return !NormalEnd(batch) || batch.pagesRead == 0 ? MSG_CLOSEDSREQ : MSG_NULL;
}

TW_UINT16 DeviceCondition(const BatchState& batch)
{
    if (batch.crashed)
        return TWCC_BUMMER;
    if (batch.givenUp)
        return TWCC_CHECKDEVICEONLINE;
    if (!batch.finished || NormalEnd(batch))
        return TWCC_SUCCESS;
    switch (batch.endStatus) {
    case SANE_STATUS_CANCELLED:
        return TWCC_CANCELLEDATDEVICE;
    case SANE_STATUS_JAMMED:
        return TWCC_PAPERJAM;
    case SANE_STATUS_COVER_OPEN:
        return TWCC_INTERLOCK;
    case SANE_STATUS_NO_MEM:
        return TWCC_LOWMEMORY;
    default:
        return TWCC_OPERATIONERROR;
    }
}

TW_UINT16 PendingCount(const BatchState& batch, bool hasCurrent)
{
    // With 2 pages ready and one current, the count is 3.
    const size_t waiting = batch.readyPages + (hasCurrent ? 1 : 0);
    if (waiting > 0)
        return static_cast<TW_UINT16>(waiting);
    return batch.finished || batch.givenUp || batch.crashed ? 0 : static_cast<TW_UINT16>(-1);
}

bool DeviceSilent(const BatchState& batch, std::chrono::milliseconds firstPageBound)
{
    if (batch.givenUp)
        return true;
    const std::chrono::milliseconds bound = batch.dataSeen ? std::chrono::milliseconds(kDeviceSilenceBound) : firstPageBound;
    return !batch.finished && batch.silence >= bound;
}

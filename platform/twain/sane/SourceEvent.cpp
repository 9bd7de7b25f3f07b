#include "SourceEvent.h"

namespace {
bool NormalEnd(SANE_Status status)
{
    return status == SANE_STATUS_GOOD || status == SANE_STATUS_NO_DOCS || status == SANE_STATUS_CANCELLED;
}
}

TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested)
{
    if (batch.readyPages > 0)
        return MSG_XFERREADY;
    if (closeRequested)
        return MSG_NULL;
    if (batch.givenUp)
        return MSG_CLOSEDSREQ;
    if (!batch.finished)
        return MSG_NULL;
    return !NormalEnd(batch.endStatus) || batch.pagesRead == 0 ? MSG_CLOSEDSREQ : MSG_NULL;
}

TW_UINT16 DeviceCondition(const BatchState& batch)
{
    if (batch.givenUp)
        return TWCC_CHECKDEVICEONLINE;
    if (!batch.finished || NormalEnd(batch.endStatus))
        return TWCC_SUCCESS;
    switch (batch.endStatus) {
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
    const size_t waiting = batch.readyPages + (hasCurrent ? 1 : 0);
    if (waiting > 0)
        return static_cast<TW_UINT16>(waiting);
    return batch.finished || batch.givenUp ? 0 : static_cast<TW_UINT16>(-1);
}

bool DeviceSilent(const BatchState& batch)
{
    return batch.givenUp || (!batch.finished && batch.silence >= kDeviceSilenceBound);
}

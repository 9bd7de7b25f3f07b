#include "SourceEvent.h"

TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested)
{
    if (batch.readyPages > 0)
        return MSG_XFERREADY;
    if (closeRequested || !batch.finished)
        return MSG_NULL;
    const SANE_Status end = batch.endStatus;
    const bool normalEnd = end == SANE_STATUS_GOOD || end == SANE_STATUS_NO_DOCS || end == SANE_STATUS_CANCELLED;
    return !normalEnd || batch.pagesRead == 0 ? MSG_CLOSEDSREQ : MSG_NULL;
}

#pragma once

#include "TwainTypes.h"

#include <sane/sane.h>

#include <cstddef>

// Where a batch stands, read at one moment.
struct BatchState {
    size_t readyPages = 0;
    bool finished = false;
    SANE_Status endStatus = SANE_STATUS_GOOD;
    int pagesRead = 0;
};

// What an enabled source has to tell the application: MSG_XFERREADY while pages wait;
// MSG_CLOSEDSREQ once, when the batch stopped on an error or found the feeder empty before its
// first page, since no page will come to end it otherwise; MSG_NULL when nothing.
TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested);

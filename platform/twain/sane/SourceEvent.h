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
    // The device did not let go of its thread in time and was given up.
    bool givenUp = false;
};

// What an enabled source has to tell the application: MSG_XFERREADY while pages wait;
// MSG_CLOSEDSREQ once, when the batch stopped on an error, found the feeder empty before its
// first page or lost its device, since no page will come to end it otherwise; MSG_NULL when
// nothing.
TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested);

// The condition a source reports about its device: TWCC_SUCCESS while the batch runs or after a
// normal end (feeder empty, page limit, cancel), TWCC_CHECKDEVICEONLINE for a device given up,
// else the condition nearest to the device's failure.
TW_UINT16 DeviceCondition(const BatchState& batch);

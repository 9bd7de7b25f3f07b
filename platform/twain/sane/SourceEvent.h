#pragma once

#include "TwainTypes.h"

#include <sane/sane.h>

#include <chrono>
#include <cstddef>

// Where a batch stands, read at one moment.
struct BatchState {
    size_t readyPages = 0;
    bool finished = false;
    SANE_Status endStatus = SANE_STATUS_GOOD;
    int pagesRead = 0;
    // The device did not answer in time and was given up (its worker ended).
    bool givenUp = false;
    // How long the device of a running batch has said nothing; zero once the batch has ended.
    std::chrono::milliseconds silence {0};
    // Data of a page came since the batch started.
    bool dataSeen = false;
    // The scanner cancelled a page it had started: the batch ended as CANCELLED with it cut.
    bool cutAtDevice = false;
    // The device's worker died on its own: its SANE backend crashed.
    bool crashed = false;
};

// A device that says nothing for this long in the middle of a batch (no page started, no data)
// is a scanner that does not respond: a slow one keeps sending.
inline constexpr std::chrono::seconds kDeviceSilenceBound {30};
// Before its first data a scanner may warm its lamp: it gets this long (a manager setting may
// say otherwise).
inline constexpr std::chrono::seconds kFirstPageSilenceBound {120};

// What an enabled source has to tell the application: MSG_XFERREADY while pages wait;
// MSG_CLOSEDSREQ once, when the batch stopped on an error or a page cut by the scanner, found
// the feeder empty before its first page or lost its device, since no page will come to end it
// otherwise; MSG_NULL when nothing.
TW_UINT16 NextSourceEvent(const BatchState& batch, bool closeRequested);

// The condition a source reports about its device: TWCC_SUCCESS while the batch runs or after a
// normal end (feeder empty, page limit, a cancel that cut no page), TWCC_CHECKDEVICEONLINE for a
// device given up, TWCC_BUMMER for a backend that crashed, TWCC_CANCELLEDATDEVICE for a page the
// scanner cut, else the condition nearest to the device's failure.
TW_UINT16 DeviceCondition(const BatchState& batch);

// The pending count an enabled source reports: the pages waiting, else 0xFFFF (TWAIN's -1: more
// to come, number unknown) while its batch still runs, since a page may be under way; 0 once
// the batch has ended.
TW_UINT16 PendingCount(const BatchState& batch, bool hasCurrent);

// The device was given up, or its batch runs and it has been silent for kDeviceSilenceBound,
// or for firstPageBound while no data has come yet.
bool DeviceSilent(const BatchState& batch, std::chrono::milliseconds firstPageBound);
